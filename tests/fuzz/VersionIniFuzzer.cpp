// The version file on a drive's CD volume (VERSION.INI), as the updater reads
// it, and the judgement of what it says against the update's target.
#include "UpdaterManager.h"
#include "VersionInfo.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VersionInfo info;
    info.Parse(
        QString::fromLocal8Bit(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))));
    const std::wstring version = info.GetVersionNumber();
    const int kind = info.GetSpecialBuildNo();
    info.GetCCVersion();

    // The comparison is an order: antisymmetric and reflexive whatever the text.
    const std::wstring target = UpdaterManager::kTargetVersion;
    const int forward = UpdaterManager::CompareVersions(version, target);
    const int backward = UpdaterManager::CompareVersions(target, version);
    if ((forward > 0) != (backward < 0) || (forward == 0) != (backward == 0))
        std::abort();
    if (UpdaterManager::CompareVersions(version, version) != 0)
        std::abort();
    const int relation = UpdaterManager::KindCompatibility(kind, UpdaterManager::kTargetKind);
    if (relation < 0 || relation > 3)
        std::abort();
    UpdaterManager::KindName(kind);
    return 0;
}
