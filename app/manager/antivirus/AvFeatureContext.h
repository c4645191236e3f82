// The drive's antivirus settings that decide whether and how the antivirus
// starts: its status, the real-time choice, the updates switch and the
// application's network-disabled flag. Read once per start.
#pragma once

#include <QString>

class PropertyBagHddV2;

class AvFeatureContext
{
public:
    enum Status
    {
        StatusEnabled = 0,
        StatusDisabled = 1,
        StatusUserDisabled = 2,
        StatusNotYetEnabled = 3,
        StatusUserSkipped = 4,
    };

    // The status a stored ANTIVIRUS_STATUS text stands for (exact words).
    static Status StatusFromText(const QString& text);

    void SetNetworkDisabled(bool disabled) { networkDisabled_ = disabled; }
    void Load(PropertyBagHddV2* bag);
    // False when the drive forces real-time scanning; else flips the choice,
    // stores it as AV_RTS_ENABLED and answers true.
    bool ToggleRealTime();

    bool IsDisabled() const { return disabled_; }
    bool IsUserSkipped() const { return userSkipped_; }
    bool IsRealTimeForced() const { return realTimeForced_; }
    int GetStatus() const { return status_; }
    bool IsRealTimeDisabled() const { return realTimeDisabled_; }
    bool IsDisabledAtStart() const { return disabledAtStart_; }
    bool IsUpdatesDisabled() const { return updatesDisabled_; }
    bool IsNetworkDisabled() const { return networkDisabled_; }
    const QString& GetEngineInitText() const { return engineInitText_; }
    const QString& GetKeyText() const { return keyText_; }

private:
    bool disabled_ = true;
    bool userSkipped_ = false;
    bool realTimeForced_ = false;
    int status_ = StatusNotYetEnabled;
    bool realTimeDisabled_ = true;
    bool disabledAtStart_ = true;
    bool updatesDisabled_ = true;
    QString engineInitText_;
    QString keyText_;
    bool networkDisabled_ = true;
    PropertyBagHddV2* bag_ = nullptr;
};
