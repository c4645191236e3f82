// Discovery, checks and update of the connected drives.
#include "UpdaterManager.h"

#include "AppUtilMessageBox.h"
#include "BurningProcess.h"
#include "DWResult.h"
#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "IProgressDlg.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "Quor.h"
#include "StoreResults.h"
#include "UpdaterText.h"
#include "UpgradeToPropertyBagHddV2.h"
#include "VersionInfo.h"
#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>

namespace
{

ErrorLogging* Log()
{
    return ErrorLogging::GetInstance();
}

bool Ok(const DWStatusPtr& status)
{
    return DeviceCallSucceeded(status);
}

int StatusCode(const DWStatusPtr& status)
{
    // A missing status object is logged as -1, since there is no code to read.
    return status ? status->GetCode() : -1;
}

// A failed device status as the result a drive fails with.
HRESULT DeviceResult(DWStatusPtr& status)
{
    // Hands the status object over to DWResult, which leaves the caller's pointer empty. Anything
    // that still needs the status code, such as a log line, has to read it before this call.
    return status ? DWResult(status.release()).GetHResult() : E_FAIL;
}

constexpr int kQuestionIcon = 4;
constexpr int kInformationIcon = 1;
constexpr int kWarningIcon = 2;
constexpr int kCriticalIcon = 3;

// The line that tells the user which settings of a drive were reset; empty
// when none were.
QString ResetSettingsText(const QString& mount, const std::vector<int>& reset)
{
    if (reset.empty())
        return QString();
    return FormatText(
        "Some settings on Bastyn device %s were lost when the device was removed during an earlier "
        "save,\nand were reset:\n%s",
        {mount, QString::fromLatin1(PropertyIndexTable::NameLines(reset).c_str())});
}

// Working copies of the configuration's values, wiped on every way out.
struct WipedValues
{
    std::vector<std::uint8_t> a, b, c;
    ~WipedValues()
    {
        for (auto* v : {&a, &b, &c})
        {
            std::fill(v->begin(), v->end(), 0);
            v->clear();
        }
    }
};

} // namespace

UpdaterManager::UpdaterManager(const std::wstring& appDir) : config_(appDir)
{
    // The arguments must be in place before the repair switches are judged, because AllowedRepair
    // asks IsLiveUpdate, which searches them. Without an application object the list stays empty
    // and the run does not count as live.
    if (QCoreApplication::instance())
        arguments_ = QCoreApplication::arguments();
    repair_ = AllowedRepair(UpdaterSettings::RepairFromEnvironment());
}

UpdaterManager::~UpdaterManager() = default;

// ---- Repair mode ----

bool UpdaterManager::IsLiveUpdate() const
{
    // The whole argument must match, in this exact case; -liveupdate or -LiveUpdate=1 does not
    // count.
    return arguments_.contains(QStringLiteral("-LiveUpdate"), Qt::CaseSensitive);
}

void UpdaterManager::SetArguments(const QStringList& arguments)
{
    arguments_ = arguments;
    // New arguments can turn the run into a live update, so the switches in force are judged
    // again. This can only take switches away: ones refused earlier are not brought back by
    // arguments without -LiveUpdate.
    repair_ = AllowedRepair(repair_);
}

void UpdaterManager::SetRepairSwitches(const RepairSwitches& switches)
{
    repair_ = AllowedRepair(switches);
}

// A live update runs unattended in the environment of the program that
// started it: a repair switch found there would erase a drive's settings or
// skip its image on pages nobody sees.
RepairSwitches UpdaterManager::AllowedRepair(const RepairSwitches& requested) const
{
    if (!requested.IsOn() || !IsLiveUpdate())
        return requested;
    ErrorLogging::Log(Log(), L"UpdaterManager - repair switches refused in a live update:%s%s%s",
                      std::wstring(requested.eraseSecurity ? L" erase-security" : L""),
                      std::wstring(requested.eraseHidden ? L" erase-hidden" : L""),
                      std::wstring(requested.noImageWrite ? L" no-image" : L""));
    // All switches are dropped together, not just the ones that erase.
    return RepairSwitches();
}

// ---- Discovery ----

HRESULT UpdaterManager::LoadDeviceLibrary()
{
    const std::wstring folder = tempFolder_;
    return DeviceWrapper::Instance()->Initialize(folder.empty() ? nullptr : folder.c_str(), nullptr) ? S_OK
                                                                                                     : E_FAIL;
}

HRESULT UpdaterManager::BuildDeviceList(IProgressDlg* progress)
{
    // Both lists start empty, so a repeated search replaces the former drives and does not append
    // to them.
    devices_.clear();
    declinedSameVersion_.clear();
    if (progress)
        progress->SetText(TranslateText("Building devices list...").c_str());
    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    std::vector<std::string> names;
    // Without the list of names nothing can be searched, so this is the one failure that ends the
    // search; trouble with a single drive below merely skips it.
    if (!Ok(wrapper->GetDeviceNames(names)))
        return E_FAIL;
    const int total = static_cast<int>(names.size());
    for (int i = 0; i < total; ++i)
    {
        const std::string& letters = names[static_cast<std::size_t>(i)];
        if (progress)
            progress->SetText(FormatText("Finding CD mount point for device %d of %d",
                                         {QString::number(i + 1), QString::number(total)})
                                  .toStdWString()
                                  .c_str());
        // One drive that cannot be reached is left out; the others are still listed.
        if (letters.empty() || !Ok(wrapper->SetActiveDevice(letters[0])))
        {
            ErrorLogging::Log(
                Log(), L"UpdaterManager::BuildDeviceList - device %s cannot be activated; left out", letters);
            continue;
        }
        // The mount point call works on the active drive, which is why activation comes first.
        // length goes in as the buffer's size of 100 bytes.
        char mountPoint[100] = {};
        int length = sizeof(mountPoint);
        if (!Ok(wrapper->GetPublicMountPoint(mountPoint, &length)))
        {
            ErrorLogging::Log(Log(),
                              L"UpdaterManager::BuildDeviceList - device %s has no CD mount point; left out",
                              letters);
            continue;
        }
        // Forces a terminator, so that the copy into the record stops inside the buffer whatever
        // the call wrote.
        mountPoint[sizeof(mountPoint) - 1] = '\0';
        UpdateDeviceRecord record;
        record.driveLetters = letters;
        record.cdMountPoint = mountPoint;
        devices_.push_back(record);
    }
    // Runs parallel to devices_, one flag per drive at the same index, so the two must keep the
    // same length.
    declinedSameVersion_.assign(devices_.size(), false);
    return S_OK;
}

HRESULT UpdaterManager::GetConnectedDevices(std::wstring& mountPoints, IProgressDlg* progress)
{
    // Emptied before anything can fail: UpdatePageConfirm takes an empty string to mean that there
    // is nothing to update.
    mountPoints.clear();
    HRESULT hr = LoadDeviceLibrary();
    if (FAILED(hr))
        return hr;
    hr = BuildDeviceList(progress);
    if (FAILED(hr))
        return hr;
    for (const UpdateDeviceRecord& record : devices_)
    {
        // The separator goes in front of each entry but the first, so two drives at E: and F: give
        // "E:, F:".
        if (!mountPoints.empty())
            mountPoints += L", ";
        // The library delivers 8-bit text in the system's local encoding, so it is converted from
        // that and not from UTF-8.
        mountPoints += QString::fromLocal8Bit(record.cdMountPoint.c_str()).toStdWString();
    }
    return S_OK;
}

// ---- Checks ----

QString UpdaterManager::VersionFilePath(const std::string& cdMountPoint)
{
    const std::string root = platform::Volumes::instance().hostPath(cdMountPoint);
    if (root.empty())
        return QString();
    // The folder is listed and its names compared without regard to case, because the host's file
    // system may tell VERSION.INI and version.ini apart. The name is returned as the drive spells
    // it.
    const QDir folder(QString::fromStdString(root));
    // The image's file system spells it VERSION.INI; older drives version.ini.
    const QStringList names = folder.entryList(QDir::Files);
    for (const QString& name : names)
        if (name.compare(QLatin1String("version.ini"), Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    return QString();
}

HRESULT UpdaterManager::ReadInstalledVersions()
{
    for (UpdateDeviceRecord& record : devices_)
    {
        const QString path = VersionFilePath(record.cdMountPoint);
        // A drive without a version file keeps an empty version and kind 0. It is still evaluated:
        // kind 0 has no row in KindCompatibility, so kindRelation becomes 0 and
        // CheckApplicationKind deselects the drive with a message.
        if (!path.isEmpty())
        {
            ReadVersionAndKind(path, record);
            ReadCCVersion(path, record.ccVersion);
        }
        EvaluateDevice(record);
    }
    return S_OK;
}

bool UpdaterManager::ReadVersionAndKind(const QString& path, UpdateDeviceRecord& record)
{
    VersionInfo info;
    // On failure the record is left as it was, so a new record keeps its empty version and kind 0.
    if (!info.Load(path))
        return false;
    record.installedVersion = info.GetVersionNumber();
    record.applicationKind = info.GetSpecialBuildNo();
    return true;
}

bool UpdaterManager::ReadCCVersion(const QString& path, std::wstring& ccVersion)
{
    VersionInfo info;
    if (!info.Load(path))
        return false;
    ccVersion = info.GetCCVersion();
    return true;
}

// A drive is never judged against "no version": that would call every drive
// up to date, whatever it runs.
std::wstring UpdaterManager::ConfiguredTargetVersion() const
{
    if (!config_.IsPresent() || !config_.IsValid())
        return std::wstring();
    const QString text = QString::fromStdWString(config_.GetTargetVersion()).trimmed();
    // A text that does not start with a digit, such as "v2.0", counts as no version at all, and
    // the callers fall back to their own choice.
    if (text.isEmpty() || !text.at(0).isDigit())
        return std::wstring();
    return text.toStdWString();
}

std::wstring UpdaterManager::TargetVersionFor(const UpdateDeviceRecord& record) const
{
    // The configuration comes first. Without its version a repair aims at the version the drive
    // already has, so the comparison finds them equal and the drive is not turned away as newer; a
    // normal run uses the built-in target.
    const std::wstring configured = ConfiguredTargetVersion();
    if (!configured.empty())
        return configured;
    return repair_.IsOn() ? record.installedVersion : std::wstring(kTargetVersion);
}

int UpdaterManager::TargetKindFor(const UpdateDeviceRecord& record) const
{
    int kind = kTargetKind;
    if (repair_.IsOn())
        kind = record.applicationKind;
    if (config_.IsPresent())
    {
        // A present configuration overrides the repair choice as well. Its 0 means that no kind
        // was set, and the drive then keeps its own kind.
        kind = config_.GetTargetKind();
        if (kind == 0)
            kind = record.applicationKind;
    }
    return kind;
}

std::wstring UpdaterManager::DisplayTargetVersion() const
{
    // One text for all drives together, so no single drive's version can enter it, unlike
    // TargetVersionFor.
    const std::wstring configured = ConfiguredTargetVersion();
    return configured.empty() ? std::wstring(kTargetVersion) : configured;
}

bool UpdaterManager::EvaluateDevice(UpdateDeviceRecord& record)
{
    const int compared = CompareVersions(record.installedVersion, TargetVersionFor(record));
    record.versionRelation = compared < 0 ? 2 : compared == 0 ? 3 : 4;
    // The Common Criteria question stands in only for an update the version
    // check would make anyway; a newer drive is never downgraded by it.
    if (record.ccVersion == L"Yes" && record.versionRelation == 2)
        record.versionRelation = 5;
    record.kindRelation = KindCompatibility(record.applicationKind, TargetKindFor(record));
    return true;
}

int UpdaterManager::CompareVersions(const std::wstring& a, const std::wstring& b)
{
    auto number = [](std::wstring text)
    {
        std::replace(text.begin(), text.end(), L'.', L' ');
        std::wistringstream stream(text);
        std::uint64_t value = 0;
        for (int part = 0; part < 4; ++part)
        {
            long long n = 0;
            // The first part that is not a number ends the reading. An empty text gives 0, which
            // is below any version that has a part other than zero.
            if (!(stream >> n))
                break;
            value = (value << 16) + (static_cast<std::uint64_t>(n) & 0xFFFF);
        }
        return value;
    };
    const std::uint64_t x = number(a);
    const std::uint64_t y = number(b);
    return x < y ? -1 : x == y ? 0 : 1;
}

int UpdaterManager::KindCompatibility(int driveKind, int targetKind)
{
    struct Row
    {
        int kind;
        std::array<int, 5> allowed;
        int count;
    };
    // One row per drive kind: first the kind itself, then the other targets it may move to. The
    // rows are not symmetric: kind 2 may go to 3, but the row of 3 does not allow 2. count must
    // match the filled entries, since the rest of each array is zero.
    static const Row kRows[] = {
        {1, {1}, 1},    {4, {4}, 1}, {2, {2, 3, 5, 12, 13}, 5}, {3, {3, 5, 13}, 3},
        {5, {5, 3}, 2}, {6, {6}, 1}, {12, {12, 13}, 2},         {13, {13}, 1},
    };
    for (const Row& row : kRows)
    {
        if (row.kind != driveKind)
            continue;
        for (int i = 0; i < row.count; ++i)
        {
            if (row.allowed[static_cast<std::size_t>(i)] != targetKind)
                continue;
            // The first entry is the drive's own kind, and a target exactly 10 above it counts as
            // the same kind too. Drive 2 with target 12 gives 1, as does 3 with 13, while drive 2
            // with target 3 gives 2 and leads to a question.
            if (i == 0 || targetKind - driveKind == 10)
                return 1;
            return 2;
        }
        // The drive's kind is known but the target is not in its row: drive 2 with target 6 ends
        // here. A drive kind with no row at all falls through to the 0 below.
        return 3;
    }
    return 0;
}

const char* UpdaterManager::KindName(int kind)
{
    // Used for the wording of messages only; whether an update is allowed is decided by
    // KindCompatibility from the numbers.
    switch (kind)
    {
    case 1:
        return "standard";
    case 2:
        return "cloud";
    case 3:
        return "enterprise";
    case 7:
        return "basic";
    default:
        return "unknown customization";
    }
}

int UpdaterManager::Ask(const QString& text, int buttons, int icon)
{
    return AppUtil::ShowMessageBox(nullptr, TranslateQ("Attention!"), text, true, buttons, icon);
}

void UpdaterManager::FilterDevices(IProgressDlg*)
{
    // From here the checks run from the configuration's filters over the kind to the version, and
    // each looks only at drives still selected. The user is thus not asked about a drive that an
    // earlier check has already ruled out.
    declinedSameVersion_.assign(devices_.size(), false);
    for (std::size_t i = 0; i < devices_.size(); ++i)
    {
        UpdateDeviceRecord& record = devices_[i];
        // MatchDevice sets the selection both ways, so it has to run before the questions; run
        // later it could select a drive again that the user had declined.
        if (config_.IsPresent())
            config_.MatchDevice(record);
        if (record.selected)
            CheckApplicationKind(record);
        if (record.selected)
        {
            CheckVersion(record);
            // Declined at the same-version question: its settings are still due.
            declinedSameVersion_[i] = record.versionRelation == 3 && !record.selected;
        }
    }
}

void UpdaterManager::CheckApplicationKind(UpdateDeviceRecord& record)
{
    const QString mount = QString::fromLocal8Bit(record.cdMountPoint.c_str());
    const QString driveKind = QString::fromLatin1(KindName(record.applicationKind));
    const QString targetKind = QString::fromLatin1(KindName(TargetKindFor(record)));
    // Reads the relation that EvaluateDevice stored, so ReadInstalledVersions must have run on the
    // record. Only relations 1 and 2 can leave the drive selected.
    switch (record.kindRelation)
    {
    case 1:
        break;
    case 2:
        // Changing kind drops the drive's enrolment: only an explicit Yes goes on.
        record.selected =
            Ask(FormatText(
                    "The application on Bastyn device %s is compatible, but of a different kind.\nDo you "
                    "want to upgrade from %s to %s?",
                    {mount, driveKind, targetKind}),
                AppUtil::MbYes | AppUtil::MbNo, kQuestionIcon) == AppUtil::MbYes;
        break;
    case 3:
        Ask(FormatText(
                "The application on the device %s is of a different kind. Will not upgrade from %s to %s.",
                {mount, driveKind, targetKind}),
            AppUtil::MbOk, kInformationIcon);
        record.selected = false;
        break;
    // The drive's kind has no row in the table, which includes kind 0 of a drive whose version
    // file was not found or could not be read.
    default:
        Ask(FormatText("Can not determine the application type on Bastyn device %s .\nWill not upgrade.",
                       {mount}),
            AppUtil::MbOk, kInformationIcon);
        record.selected = false;
        break;
    }
}

void UpdaterManager::CheckVersion(UpdateDeviceRecord& record)
{
    const QString mount = QString::fromLocal8Bit(record.cdMountPoint.c_str());
    // Shared by the two ways to this question: relation 5, and a drive of the same version that
    // the user wants to write again.
    auto askCommonCriteria = [this]()
    {
        return Ask(TranslateQ(
                       "You are attempting to update to a version which has not been evaluated by Common "
                       "Criteria.  Do you wish to continue?"),
                   AppUtil::MbYes | AppUtil::MbNo, kWarningIcon) == AppUtil::MbYes;
    };
    switch (record.versionRelation)
    {
    case 2:
        break;
    case 3:
        record.selected =
            Ask(FormatText("The application on Bastyn device %s, is up to date.\nDo you still want "
                           "to update it anyway?",
                           {mount}),
                AppUtil::MbYes | AppUtil::MbNo, kQuestionIcon) == AppUtil::MbYes;
        // EvaluateDevice puts relation 5 only in place of 2, so a drive of the same version
        // arrives here as 3 even when its Common Criteria text says Yes. The question is therefore
        // asked here, and only after the first one got a Yes.
        if (record.selected && record.ccVersion == L"Yes")
            record.selected = askCommonCriteria();
        break;
    case 4:
        Ask(FormatText("The application on Bastyn device %s, has version %s, newer than the update "
                       "version.\nUpgrade "
                       "will not be performed for this device.",
                       {mount, QString::fromStdWString(record.installedVersion)}),
            AppUtil::MbOk, kInformationIcon);
        record.selected = false;
        break;
    case 5:
        record.selected = askCommonCriteria();
        break;
    // Relation 0: the drive has not been judged, so it is left out without a message.
    default:
        record.selected = false;
        break;
    }
}

// ---- Update ----

HRESULT UpdaterManager::UpdateDevices(IProgressDlg* progress, int& updatedCount)
{
    updatedCount = 0;
    if (progress)
        progress->JobIoBegin(100);
    // Works on the list that the last search left in devices_. The versions must be read before
    // FilterDevices, whose questions rest on the relations computed here, and the selection must
    // be final before Detail_Burn counts the drives.
    HRESULT hr = ReadInstalledVersions();
    if (SUCCEEDED(hr))
    {
        FilterDevices(progress);
        hr = Detail_Burn(progress, updatedCount);
    }
    if (progress)
        progress->JobIoEnd(hr);
    return hr;
}

HRESULT UpdaterManager::Detail_Burn(IProgressDlg* progress, int& updatedCount)
{
    updatedCount = 0;
    // Fixed before the loop: it sizes the progress range and later tells whether the drive just
    // finished completes the whole selection.
    const int selectedCount = static_cast<int>(
        std::count_if(devices_.begin(), devices_.end(), [](const auto& r) { return r.selected; }));
    auto steps = [progress](int n)
    {
        if (progress)
            progress->JobIoCompletedSteps(n);
    };
    auto text = [progress](const QString& line)
    {
        if (progress)
            progress->SetText(line.toStdWString().c_str());
    };
    if (progress)
    {
        // A selected drive counts 100 steps, each drive in the list one more, and the end of the
        // run one. Three drives with two selected give 204.
        progress->JobIoBegin(100 * selectedCount + static_cast<int>(devices_.size()) + 1);
        progress->SetTitle(TranslateText("Updating applications ...").c_str());
    }
    WipedValues values;
    std::wstring imagePath = tempFolder_ + L"/TBMH_updater.iso";
    if (config_.IsPresent())
    {
        imagePath = config_.GetIsoPath();
        config_.GetExtraValues(values.a, values.b, values.c);
    }
    // Tested before any drive is touched, so a missing image leaves all of them unchanged,
    // including those that would have had only their settings updated.
    if (!quor::FileExists(imagePath))
        return E_FAIL;
    // Stays empty without a configuration. Otherwise it captures this, so the manager must outlive
    // the BurningProcess objects that receive it.
    BurningProcess::ImageCheck check;
    if (config_.IsPresent())
        check = [this](const std::uint8_t* data, std::size_t size)
        { return config_.VerifyIsoBytes(data, size); };

    // Created once outside the loop and handed to each drive's BurningProcess, so all the drives
    // of this run work with the same image object.
    const auto image = std::make_shared<BurningProcess::LoadedImage>();

    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    // Holds the result of the selected drive handled last and stays S_OK when none is selected.
    // How many drives succeeded is told by updatedCount, not by this value.
    HRESULT last = S_OK;
    int successCount = 0;
    QStringList updatedMounts;
    // Per updated drive that lost settings, the line that names them.
    QStringList lostSettings;
    // Guards the index below for the case that the flags were not set up for the present list; new
    // entries count as not declined.
    declinedSameVersion_.resize(devices_.size(), false);
    for (std::size_t i = 0; i < devices_.size(); ++i)
    {
        UpdateDeviceRecord& record = devices_[i];
        const QString mount = QString::fromLocal8Bit(record.cdMountPoint.c_str());
        std::vector<int> reset;
        // Captures reset by reference, so the box names the settings lost up to the moment of
        // failure, although the list is still empty where this is defined.
        auto failure = [&](HRESULT hr)
        {
            QString text =
                FormatText("Failed to update application on Bastyn device %s.\nError code returned: 0x%X",
                           {mount, HexText(hr)});
            const QString lost = ResetSettingsText(mount, reset);
            if (!lost.isEmpty())
                text += QLatin1Char('\n') + lost;
            AppUtil::ShowMessageBox(nullptr, TranslateQ("Error"), text, true, AppUtil::MbOk, kCriticalIcon);
        };
        std::unique_ptr<PropertyBagHddV2> store;
        if (!record.selected)
        {
            // The user kept the application but the settings still need bringing up to date. Kind
            // settings are kept, and the commit follows at once because no image has to be written
            // first.
            if (declinedSameVersion_[i])
            {
                HRESULT hr = UpdateDeviceProperties(record, true, store, &reset);
                if (SUCCEEDED(hr))
                    hr = CommitDeviceProperties(*store);
                if (FAILED(hr))
                {
                    // UpdateDeviceProperties fills store only when it succeeds, so a store found
                    // here means that the commit failed. Its pending changes are dropped.
                    if (store)
                        store->AbandonChanges();
                    failure(hr);
                }
                else if (!reset.empty())
                {
                    // No box says this drive is done, so its loss gets one of its own.
                    AppUtil::ShowMessageBox(nullptr, TranslateQ("Attention!"),
                                            ResetSettingsText(mount, reset), true, AppUtil::MbOk,
                                            kWarningIcon);
                }
            }
            steps(1);
            continue;
        }
        const QString updating =
            wrapper->IsAdminUser()
                ? FormatText("Updating application on the device %s", {mount})
                : FormatText("Updating application on the device %s\nThis may take 15 minutes or more.",
                             {mount});
        text(updating);
        steps(5);
        HRESULT hr = S_OK;
        const char letter = record.driveLetters.empty() ? '\0' : record.driveLetters[0];
        // An erasing repair skips the settings update altogether. store then stays empty, and the
        // commit and AbandonChanges further down do not apply.
        if (repair_.eraseSecurity || repair_.eraseHidden)
        {
            // After a failed activation every step would hit the drive active before.
            if (!Ok(wrapper->SetActiveDevice(letter)))
                hr = E_FAIL;
            else
            {
                if (repair_.eraseSecurity)
                    hr = EraseSecurity();
                // Runs only after the security step succeeded or was not asked for. EraseHidden
                // returns nothing: its failures go to the log and do not fail the drive.
                if (SUCCEEDED(hr) && repair_.eraseHidden)
                    EraseHidden();
            }
        }
        else
        {
            ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - updating device props", 2);
            steps(2);
            text(updating);
            // Prepares the changes in memory and hands back the store that holds them; the
            // live-update mark and the kind reset wait in it until the image is written.
            hr = UpdateDeviceProperties(record, false, store, &reset);
        }
        // With the image switched off but no erasing asked for, hr is still that of the settings
        // update, and the commit below goes ahead without an image.
        if (SUCCEEDED(hr) && !repair_.noImageWrite)
        {
            steps(3);
            ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - start burn", 2);
            BurningProcess burning;
            burning.Init(imagePath, letter, progress, check, image);
            const int written = burning.Run();
            // Any outcome other than Written fails the drive, so the pending settings are
            // abandoned and not committed.
            hr = written == BurningProcess::Written ? S_OK : E_FAIL;
            ErrorLogging::Log(Log(), L"UpdaterManager::Detail_Burn - end burn:  0x%08X", written);
        }
        // The live-update mark and the kind reset reach the drive only after its image.
        if (SUCCEEDED(hr) && store)
            hr = CommitDeviceProperties(*store);
        if (FAILED(hr) && store)
            store->AbandonChanges();
        // The store is released before a message box opens, so it is not held while the box waits
        // for the user.
        store.reset();
        last = hr;
        if (SUCCEEDED(hr))
        {
            ++successCount;
            ++updatedCount;
            updatedMounts << mount;
            const QString lost = ResetSettingsText(mount, reset);
            if (!lost.isEmpty())
                lostSettings << lost;
            // True only once the last selected drive has succeeded with no failure before it, so
            // one box speaks for all drives. If one of three fails, the count stops at 2 and this
            // box never appears.
            if (successCount == selectedCount)
            {
                QString text = FormatText(
                    "Successfully updated application on Bastyn device(s) %s to version %s.\nYou need to "
                    "replug the device(s) for the changes to take effect.",
                    {updatedMounts.join(QLatin1Char(',')), QString::fromStdWString(DisplayTargetVersion())});
                // A drive that lost settings is never reported as a success alone.
                const bool anyLost = !lostSettings.isEmpty();
                for (const QString& line : lostSettings)
                    text += QLatin1Char('\n') + line;
                // Emptied because this box has just told the losses; otherwise the box after the
                // loop would repeat them.
                lostSettings.clear();
                AppUtil::ShowMessageBox(nullptr, TranslateQ("Success"), text, true, AppUtil::MbOk,
                                        anyLost ? kWarningIcon : kInformationIcon);
            }
        }
        else
        {
            failure(hr);
        }
        steps(5);
    }
    // Drives updated in a run that ends without the success box still tell their loss.
    if (!lostSettings.isEmpty())
        AppUtil::ShowMessageBox(nullptr, TranslateQ("Attention!"), lostSettings.join(QLatin1Char('\n')), true,
                                AppUtil::MbOk, kWarningIcon);
    steps(1);
    return last;
}

HRESULT UpdaterManager::UpdateDeviceProperties(UpdateDeviceRecord& record, bool keepKindSettings,
                                               std::unique_ptr<PropertyBagHddV2>& store,
                                               std::vector<int>* resetSettings)
{
    // Emptied first, so that on every failure below the caller finds no store and cannot commit an
    // earlier one.
    store.reset();
    if (resetSettings)
        resetSettings->clear();
    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    // The settings store works on whichever drive is active, so the right drive has to be
    // activated before the bag is opened.
    if (record.driveLetters.empty() || !Ok(wrapper->SetActiveDevice(record.driveLetters[0])))
        return E_FAIL;
    auto bag = std::make_unique<PropertyBagHddV2>();
    // Nothing reaches the drive until the conversion (or the commit) writes.
    bag->SetAutoFlush(false);
    std::vector<int> reset;
    const HRESULT hr =
        OpenDriveSettings(*bag, wrapper, CompareVersions(record.installedVersion, L"1.0.8.8") < 0, reset);
    if (FAILED(hr))
    {
        bag->AbandonChanges();
        return hr;
    }
    // Reported only when opening succeeded; after a failure the caller's list stays empty.
    if (resetSettings)
        *resetSettings = reset;
    // Opening may have left automatic writing on. It is switched off again so that the changes
    // made next stay pending until CommitDeviceProperties.
    if (bag->IsAutoFlush())
        bag->SetAutoFlush(false);
    MarkLiveUpdateApplied(*bag, record);
    // A drive whose user declined the new application keeps the old one, and so keeps the settings
    // that belong to its kind.
    if (!keepKindSettings)
        ResetKindProperties(*bag, record);
    // Handed over last, so a filled store tells the caller that every step before it succeeded.
    store = std::move(bag);
    return hr;
}

HRESULT UpdaterManager::CommitDeviceProperties(PropertyBagHddV2& store)
{
    // Switching automatic writing back on is what sends the pending changes to the drive, and its
    // result is the result of the commit.
    return store.SetAutoFlush(true);
}

void UpdaterManager::MarkLiveUpdateApplied(PropertyBagHddV2& store, const UpdateDeviceRecord&)
{
    if (!IsLiveUpdate())
        return;
    std::wstring value;
    // Only a value that begins with these 12 characters is changed. A shorter or different value,
    // or one that cannot be read, is left alone, so running this again does not mark a drive
    // twice.
    if (FAILED(store.GetStringProperty(LIVE_UPDATE_STATE, value)) ||
        value.compare(0, 12, L"pak_received") != 0)
        return;
    // Replaces the prefix and keeps what follows it: "pak_received 7" becomes "live_update_applied
    // 7".
    value.replace(0, 12, L"live_update_applied");
    store.SetStringProperty(LIVE_UPDATE_STATE, value);
}

void UpdaterManager::ResetKindProperties(PropertyBagHddV2& store, const UpdateDeviceRecord& record)
{
    // Relation 2 is a move to a compatible other kind. A target 10 above the drive's kind has
    // relation 1, so its settings are kept.
    if (record.kindRelation != 2)
        return;
    store.DeletePropertyEx(3, 10);
    store.DeleteProperty(13);
    store.DeleteProperty(OSS_SOURCE);
    store.DeleteProperty(OSS_ENABLED);
    store.DeleteProperty(TRMC_URL);
}

// The drive gets the factory-new password and is then reset. The result is
// the drive's: a step that fails fails the drive with its device code.
HRESULT UpdaterManager::EraseSecurity()
{
    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - set pwd for factory new device", 2);
    // The steps below act on the active drive, which Detail_Burn has to select before calling
    // this.
    QByteArray password = UpdaterSettings::FactoryNewPassword();
    DWStatusPtr set = wrapper->SetPassword(password.constData(), password.size());
    if (!Ok(set))
    {
        ErrorLogging::Log(Log(),
                          L"UpdaterManager::Detail_Burn - set pwd for factory new device failed: 0x%08X",
                          StatusCode(set));
        // A locked drive refuses the password step before it tries a
        // password. The change from the factory user password (the empty old
        // password) unlocks the drive for the change itself and locks it
        // again; a drive that holds a password of its user refuses it.
        ErrorLogging::Write(
            Log(), L"UpdaterManager::Detail_Burn - set pwd for factory new device from the factory user pwd",
            2);
        set = wrapper->ChangePassword("", 0, password.constData(), password.size());
    }
    // Both attempts need the password, so it is overwritten only after the second one, and before
    // the result is looked at, which covers the failing path as well.
    password.fill('\0');
    if (!Ok(set))
    {
        ErrorLogging::Log(Log(),
                          L"UpdaterManager::Detail_Burn - set pwd for factory new device failed: 0x%08X",
                          StatusCode(set));
        // The code was logged first because DeviceResult takes the status object away.
        return DeviceResult(set);
    }
    ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - resetting disk pwd", 2);
    // Reached only when one of the two ways of setting the password worked.
    DWStatusPtr reset = wrapper->Reset();
    // Logged before the return for the same reason as above: DeviceResult empties the pointer.
    ErrorLogging::Log(Log(), L"UpdaterManager::Detail_Burn - resetting disk pwd finished: 0x%08X",
                      Ok(reset) ? 0 : StatusCode(reset));
    return Ok(reset) ? S_OK : DeviceResult(reset);
}

void UpdaterManager::EraseHidden()
{
    DeviceWrapper* wrapper = DeviceWrapper::Instance();
    ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - clean hidden pwd", 2);
    const DWStatusPtr clean = wrapper->CleanHiddenPassword(0, 250, 1);
    // If cleaning fails, no new hidden password is set; the drive's update goes on, with the
    // failure in the log only.
    if (!Ok(clean))
    {
        ErrorLogging::Log(Log(), L"UpdaterManager::Detail_Burn - clean hidden pwd failed: 0x%08X",
                          StatusCode(clean));
        return;
    }
    ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - set hidden pwd fast", 2);
    // The fast way is tried first and ends the work when it succeeds. The slow way differs only in
    // its last argument, 0 in place of 1, and is the last attempt.
    if (Ok(wrapper->SetHiddenPassword(0, 250, 1)))
        return;
    ErrorLogging::Write(Log(), L"UpdaterManager::Detail_Burn - set hidden pwd slow", 2);
    const DWStatusPtr slow = wrapper->SetHiddenPassword(0, 250, 0);
    if (!Ok(slow))
        ErrorLogging::Log(Log(), L"UpdaterManager::Detail_Burn - set hidden pwd slow failed: 0x%08X",
                          StatusCode(slow));
}

HRESULT UpdaterManager::UpgradeToPropertyBagHddV2(PropertyBagHddV2& store)
{
    // The leading :: is needed: inside the class the plain name finds this method, which takes one
    // argument, and hides the free function that does the work.
    return ::UpgradeToPropertyBagHddV2(store, DeviceWrapper::Instance());
}
