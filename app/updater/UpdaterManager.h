// The update engine: finds the connected drives, reads and judges their
// installed versions and kinds, asks the user where a drive needs an answer,
// brings each drive's settings store up to date and writes the new CD image.
#pragma once

#include "HResult.h"
#include "UpdateDeviceRecord.h"
#include "UpdaterConfig.h"
#include "UpdaterSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class IProgressDlg;
class PropertyBagHddV2;

class UpdaterManager
{
public:
    // What the payload's image carries in its version file.
    static constexpr const wchar_t* kTargetVersion = L"" TBM_PAYLOAD_VERSION;
    static constexpr int kTargetKind = TBM_PAYLOAD_KIND;

    // appDir: the updater's own folder, where Config.enc may lie.
    explicit UpdaterManager(const std::wstring& appDir);
    ~UpdaterManager();

    // Discovery (on the search thread).
    HRESULT GetConnectedDevices(std::wstring& mountPoints, IProgressDlg* progress);
    HRESULT LoadDeviceLibrary();
    HRESULT BuildDeviceList(IProgressDlg* progress);

    // Checks (on the update thread).
    HRESULT ReadInstalledVersions();
    bool ReadVersionAndKind(const QString& path, UpdateDeviceRecord& record);
    bool ReadCCVersion(const QString& path, std::wstring& ccVersion);
    bool EvaluateDevice(UpdateDeviceRecord& record);
    static int CompareVersions(const std::wstring& a, const std::wstring& b);
    static int KindCompatibility(int driveKind, int targetKind);
    static const char* KindName(int kind);
    void FilterDevices(IProgressDlg* progress);
    void CheckApplicationKind(UpdateDeviceRecord& record);
    void CheckVersion(UpdateDeviceRecord& record);
    // The host path of a drive's version file: "version.ini" in the root of
    // its CD volume, whatever the case of its name; empty when none.
    static QString VersionFilePath(const std::string& cdMountPoint);

    // Update (on the update thread).
    HRESULT UpdateDevices(IProgressDlg* progress, int& updatedCount);
    HRESULT Detail_Burn(IProgressDlg* progress, int& updatedCount);
    // Opens the drive's store and converts an older one. On success `store`
    // holds the open store with the live-update mark and the kind reset
    // staged but not written: CommitDeviceProperties writes them, after the
    // image for a drive that gets one.
    // `resetSettings`, when given, names the settings the drive lost: cut
    // off by a save, or with a conversion that was cut off.
    HRESULT UpdateDeviceProperties(UpdateDeviceRecord& record, bool keepKindSettings,
                                   std::unique_ptr<PropertyBagHddV2>& store,
                                   std::vector<int>* resetSettings = nullptr);
    static HRESULT CommitDeviceProperties(PropertyBagHddV2& store);
    void MarkLiveUpdateApplied(PropertyBagHddV2& store, const UpdateDeviceRecord& record);
    void ResetKindProperties(PropertyBagHddV2& store, const UpdateDeviceRecord& record);
    HRESULT EraseSecurity();
    void EraseHidden();
    HRESULT UpgradeToPropertyBagHddV2(PropertyBagHddV2& store);

    UpdaterConfig& GetConfig() { return config_; }
    std::vector<UpdateDeviceRecord>& Devices() { return devices_; }
    // The folder the payload was unpacked to: the library and the image.
    void SetTempFolder(const std::wstring& folder) { tempFolder_ = folder; }
    std::wstring GetTempFolder() const { return tempFolder_; }
    // Refused, and logged, in a run a live update started (see AllowedRepair).
    void SetRepairSwitches(const RepairSwitches& switches);
    const RepairSwitches& GetRepairSwitches() const { return repair_; }
    bool IsRepairMode() const { return repair_.IsOn(); }
    // The process's arguments; "-LiveUpdate" among them marks the live update
    // applied, and turns repair mode off.
    void SetArguments(const QStringList& arguments);
    bool IsLiveUpdate() const;
    // The version the Review page and the success message name: the
    // configuration's target version where it gives a usable one, else the
    // payload image's own.
    std::wstring DisplayTargetVersion() const;
    // The configuration's target version; empty when there is no valid
    // configuration or it names no version.
    std::wstring ConfiguredTargetVersion() const;

private:
    RepairSwitches AllowedRepair(const RepairSwitches& requested) const;
    std::wstring TargetVersionFor(const UpdateDeviceRecord& record) const;
    int TargetKindFor(const UpdateDeviceRecord& record) const;
    int Ask(const QString& text, int buttons, int icon);

    std::vector<UpdateDeviceRecord> devices_;
    // Per record: declined at the same-version question, so still due for
    // its settings (conversion and live-update mark) without a write.
    std::vector<bool> declinedSameVersion_;
    UpdaterConfig config_;
    RepairSwitches repair_;
    std::wstring tempFolder_;
    QStringList arguments_;
};
