// Reading the antivirus settings from the drive's store.
#include "AvFeatureContext.h"

#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"

namespace
{
// A null bag or a failed read gives the same empty text as an empty setting. Load then takes the
// antivirus as enabled, real-time scanning as on but not forced, and updates as allowed.
std::wstring ReadText(PropertyBagHddV2* bag, int index)
{
    std::wstring text;
    if (!bag || FAILED(bag->GetStringProperty(index, text)))
        text.clear();
    return text;
}
} // namespace

AvFeatureContext::Status AvFeatureContext::StatusFromText(const QString& text)
{
    if (text == QLatin1String("false"))
        return StatusDisabled;
    if (text == QLatin1String("user-disabled"))
        return StatusUserDisabled;
    if (text == QLatin1String("not-yet-enabled"))
        return StatusNotYetEnabled;
    if (text == QLatin1String("user-skipped"))
        return StatusUserSkipped;
    // Unknown, empty or differently capitalised text ends here: "False" means enabled.
    return StatusEnabled;
}

void AvFeatureContext::Load(PropertyBagHddV2* bag)
{
    // ToggleRealTime writes through this pointer later, so the bag must outlive its use here.
    bag_ = bag;
    ErrorLogging* log = ErrorLogging::GetInstance();

    const std::wstring status = ReadText(bag, ANTIVIRUS_STATUS);
    ErrorLogging::Log(log, L"AvUiManager::GetAvProps PropertyBag.App::ANTIVIRUS_STATUS = %s", status);
    status_ = StatusFromText(QString::fromStdWString(status));
    disabled_ = status_ == StatusDisabled || status_ == StatusUserDisabled;
    userSkipped_ = status_ == StatusUserSkipped;

    // Both are cleared first so that a repeated Load does not keep an earlier "force" or "false".
    realTimeDisabled_ = false;
    realTimeForced_ = false;
    const std::wstring realTime = ReadText(bag, AV_RTS_ENABLED);
    ErrorLogging::Log(log, L"AvUiManager::GetAvProps PropertyBag.App::AV_RTS_ENABLED = %s", realTime);
    if (realTime == L"false")
        realTimeDisabled_ = true;
    else if (realTime == L"force")
        realTimeForced_ = true;

    disabledAtStart_ = disabled_;

    updatesDisabled_ = false;
    const std::wstring updates = ReadText(bag, AVUPDATE_DISABLED);
    ErrorLogging::Log(log, L"AvParams PropertyBag.App::AVUPDATE_DISABLED = %s", updates);
    updatesDisabled_ = updates == L"true";

    // The engine over libclamav takes no licence text and the update service
    // no key: both stay empty, and are handed on as such.
    engineInitText_.clear();
    keyText_.clear();
}

bool AvFeatureContext::ToggleRealTime()
{
    if (realTimeForced_)
        return false;
    // The flag has the opposite sense of the stored text: from "false" the flag goes from true to
    // false and "true" is written. The new choice holds in memory even without a bag or when
    // storing fails.
    realTimeDisabled_ = !realTimeDisabled_;
    if (bag_)
    {
        const HRESULT hr = bag_->SetStringProperty(AV_RTS_ENABLED, realTimeDisabled_ ? L"false" : L"true");
        if (FAILED(hr))
            ErrorLogging::Log(ErrorLogging::GetInstance(),
                              L"AvFeatureContext::ToggleRealTime Setting App::AV_RTS_ENABLED failed: 0x%08X",
                              static_cast<std::uint32_t>(hr));
    }
    return true;
}
