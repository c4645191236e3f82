// The server's actions on the state of the whole drive: reported stolen,
// erased, disabled and enabled again, re-provisioned with new password and
// login rules, reset for a new user, and its diagnostic log switched.
#include "AppFunctions.h"
#include "AppRemoteActions.h"
#include "AppUtil.h"
#include "CMainFrame.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/PingAction.h"
#include "ui/AppUtilMessageBox.h"

#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

using RemoteAction::Param;
using RemoteAction::ParamInt;
using RemoteAction::SetFromServer;

namespace
{
// Carries out the server's orders that concern the drive as a whole. A handler reads the
// parameters of a PingAction, logs them, changes settings in propertyBag_ or has the drive wiped
// or reset, and shows the server's message. The HRESULT it returns matters beyond the call,
// because an action that failed is not acknowledged and comes again. After a wipe or reset,
// partitionSession_ is brought in line with what is mounted, and exitAfterAction_ marks the
// application to end. Re-provisioning gathers its many writes into one flush and reports the first
// failure among them.
template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

// Passes the code on as unsigned for the %08X of the log lines; E_FAIL, a negative number, then
// prints as 80004005.
std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

constexpr int kInformationIcon = 1;
constexpr HRESULT E_DELETE_PROPERTY = static_cast<HRESULT>(0x8004030Eu);
constexpr std::int64_t kSecondsPerDay = 86400;

// Keeps the first failure of a run of steps.
void Keep(HRESULT& first, HRESULT step)
{
    if (SUCCEEDED(first) && FAILED(step))
        first = step;
}

// Turns the bag's yes or no into an HRESULT, so that a deletion can be passed to Keep like a
// write.
HRESULT Delete(PropertyBagHddV2& bag, int index)
{
    return bag.DeleteProperty(index) ? S_OK : E_DELETE_PROPERTY;
}

void ShowAttention(const QString& text)
{
    AppUtil::ShowMessageBox(nullptr, TranslateTextQ("Attention!"), text, true, AppUtil::MbOk,
                            kInformationIcon);
}

// The password rules' five numbers, "capitals|small|symbols|numerals|history".
struct Strength
{
    // These defaults, one capital and one numeral, apply when the text cannot be split into five
    // numbers.
    int values[5] = {1, 0, 0, 1, 0};
};

// Reads five numbers parted by bars: "2|1|0|3|4" gives 2 capitals, 1 small letter, 0 symbols, 3
// numerals and a history of 4. A text with fewer than four bars is not read in part but gives the
// defaults as a whole.
Strength ParseStrength(const std::string& text)
{
    Strength strength;
    std::size_t bars = 0;
    for (char c : text)
        bars += c == '|';
    if (text.empty() || bars < 4)
        return strength;
    const char* at = text.c_str();
    for (int i = 0; i < 5; ++i)
    {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(at, &end, 10);
        // An empty field or a number too large for long counts as 0, so "2||0|3|4" asks for no
        // small letters.
        strength.values[i] = end == at || errno == ERANGE ? 0 : static_cast<int>(value);
        // Stops at the end of the text; stepping on to end + 1 would read past the terminator.
        if (*end == '\0')
            break;
        at = end + 1;
    }
    return strength;
}
} // namespace

// Handles four orders by action id: 1 reports the drive stolen and erases it, 7 erases and
// disables, 8 only disables, and 11 enables again. Enabling returns early and leaves the
// application running; the other orders go on to mark it for exit.
HRESULT CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable(PingAction* action)
{
    const int id = action ? action->GetActionId() : 0;
    const bool stolen = id == 1;
    const bool erase = id == 1 || id == 7;
    // Not const, since a stolen drive is disabled as well when OSS_DISABLE_STOLEN is "true".
    bool disable = id == 7 || id == 8;
    const bool enable = id == 11;
    RemoteAction::WriteLogBlock(
        "OSS_ProcessStolenOrDisable", action,
        {{"sod_action_id", 0}, {"sod_unique_id", 1}, {"sod_message", 2}, {"sod_ivMP", 3, true}});
    // The master password is the fourth parameter only when there is one.
    const std::string masterPassword =
        RemoteAction::ParamCount(action) > 3 ? Param(action, 3) : std::string();
    const std::string message = Param(action, 2);

    if (enable)
    {
        RemoteAction::AutoFlushBracket bracket(propertyBag_);
        HRESULT result = propertyBag_.SetStringProperty(OSS_DEVICE_DISABLED, L"false");
        if (SUCCEEDED(result))
            result = propertyBag_.SetIntProperty(PASSWORD_RETRIES_COUNT, 0);
        // Closed explicitly so that the cleared lock and retry count are on the drive, and a
        // failed flush is known, before the master password is set.
        result = bracket.Close(result);
        if (SUCCEEDED(result) && !masterPassword.empty())
            result = SetMasterPasswordFromServer(masterPassword);
        if (FAILED(result))
        {
            Log(L"CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable - enabling failed: 0x%08X",
                Hex(result));
            return result;
        }
        // A message of blanks only counts as none, and a standard text is shown in its place.
        if (QString::fromUtf8(message.data(), static_cast<int>(message.size())).trimmed().isEmpty())
            ShowAttention(TranslateTextQ("Your device was enabled from the server. You may use it again."));
        else
            ShowServerMessage(message);
        return result;
    }

    stolenReported_ = stolen;
    if (stolen)
    {
        // A flag that could not be stored is only logged; it must not keep the erase below from
        // running.
        if (FAILED(propertyBag_.SetStringProperty(OSS_IS_STOLEN, L"true")))
            Log(L"CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable - OSS_IS_STOLEN was not stored");
        std::wstring disableStolen;
        if (SUCCEEDED(propertyBag_.GetStringProperty(OSS_DISABLE_STOLEN, disableStolen)))
        {
            PropertyBagHddV2::LogProperty(L"CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable",
                                          OSS_DISABLE_STOLEN, disableStolen);
            if (disableStolen == L"true")
                disable = true;
        }
    }
    if (disable && FAILED(propertyBag_.SetStringProperty(OSS_DEVICE_DISABLED, L"true")))
        Log(L"CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable - OSS_DEVICE_DISABLED was not stored");
    if (mainFrame_)
        mainFrame_->HideTrayIcon();

    HRESULT result = S_OK;
    if (erase)
    {
        // Background tasks are stopped before the wipe, so that they do not run while the drive is
        // being erased.
        if (mainFrame_)
            mainFrame_->StopBackgroundTasks();
        result = DeleteAllInfo(nullptr, true);
        // The wipe locks the drive: the session holds nothing any more.
        partitionSession_->FollowDrive(IsSecurePartitionMounted());
        if (FAILED(result))
            Log(L"CTovarelBastynManagerApp::OSS_ProcessStolenOrDisable - the wipe failed: 0x%08X",
                Hex(result));
        else if (!disable && !masterPassword.empty())
            SetMasterPasswordFromServer(masterPassword);
    }

    // Without a message from the server the text is put together from what was ordered: id 7 gives
    // the lines on deletion and on disabling, id 1 the lines on theft and deletion, plus the one
    // on disabling if OSS_DISABLE_STOLEN asked for it.
    if (QString::fromUtf8(message.data(), static_cast<int>(message.size())).trimmed().isEmpty())
    {
        QString text;
        if (stolen)
            text += TranslateTextQ("This device was reported as stolen!\n");
        if (erase)
            text += TranslateTextQ("All password information, and data have all been deleted.\n");
        if (disable)
            text += TranslateTextQ("Your device is currently disabled.\n");
        ShowAttention(text);
    }
    else
        ShowServerMessage(message);

    // Reached after a failed wipe too, so the application ends in either case and only the
    // returned result tells them apart.
    SetClosedGracefully(true);
    exitAfterAction_ = true;
    // A wipe that failed is not acknowledged: the server sends the action
    // again at the next start.
    return result;
}

// Replaces the password and login rules with those the server sent. The writes form four groups,
// each with its own result, so a failure in one does not keep the others from being stored. The
// server's message is shown only if all of it succeeded, flush included.
HRESULT CTovarelBastynManagerApp::OSS_OnDeviceReProvision(PingAction* action)
{
    const unsigned count = RemoteAction::ParamCount(action);
    const int minLength = ParamInt(action, 3);
    const int interval = ParamInt(action, 4);
    const std::string strengthText = Param(action, 5);
    const int offlineProfile = ParamInt(action, 6);
    const int retries = ParamInt(action, 7);
    const int exceedAction = ParamInt(action, 8);
    const int retryMinutes = ParamInt(action, 9);
    const std::string changeAtNextLogin = Param(action, 10);
    // Parameters 11 and 14 are optional and count as 0 when the action is shorter.
    const int maxOfflineLogins = count > 11 ? ParamInt(action, 11) : 0;
    const int offlineByAccessControl = count > 14 ? ParamInt(action, 14) : 0;
    RemoteAction::WriteLogBlock("OSS_OnDeviceReProvision",
                                {{"rep_actionId", Param(action, 0)},
                                 {"rep_uniqueId", Param(action, 1)},
                                 {"rep_message", Param(action, 2)},
                                 {"rep_min_length", std::to_string(minLength)},
                                 {"rep_frequency", std::to_string(interval)},
                                 {"rep_password_strength", strengthText},
                                 {"rep_offline_profile", std::to_string(offlineProfile)},
                                 {"rep_retries", std::to_string(retries)},
                                 {"rep_after_retries_expire", std::to_string(exceedAction)},
                                 {"rep_timeout", std::to_string(retryMinutes)},
                                 {"rep_change_pass_at_next_login", changeAtNextLogin},
                                 {"rep_max_offline_logins", std::to_string(maxOfflineLogins)},
                                 {"rep_offline_allowed_by_ac", std::to_string(offlineByAccessControl)}});

    // Opened before the first write and closed after the last, so that the new rules go to the
    // drive in one flush.
    RemoteAction::AutoFlushBracket bracket(propertyBag_);
    PropertyBagHddV2& bag = propertyBag_;

    // A length below 7, which includes the 0 of a missing parameter, is stored as 8; 7 and above
    // are kept as sent.
    HRESULT first = SetFromServer(bag, PASSWORD_MIN_LENGTH, minLength < 7 ? 8 : minLength);
    // A negative interval becomes 30 days and 0 becomes 2555, about seven years; a positive one is
    // kept.
    const int days = interval < 0 ? 30 : interval == 0 ? 2555 : interval;
    if (SUCCEEDED(first))
        first = SetFromServer(bag, PASSWORD_CHANGE_DAYS, days);
    if (SUCCEEDED(first))
    {
        int type = 0;
        // The fixed far date stands unless the stored type is 2 or 4; a type that cannot be read
        // keeps it as well. For those two types an interval of 30 gives the date 30 days from now.
        std::wstring due = L"2037.01.01";
        if (SUCCEEDED(GetStoredPasswordType(&type)) && (type == 2 || type == 4))
            due = AppUtil::FormatDate(static_cast<std::int64_t>(std::time(nullptr)) + days * kSecondsPerDay);
        first = SetFromServer(bag, PASSWORD_CHANGE_DUE_DATE, due);
    }
    // Only a negative count is replaced, by 7; a 0 is stored as sent.
    if (SUCCEEDED(first))
        first = SetFromServer(bag, PASSWORD_MAX_RETRIES, retries < 0 ? 7 : retries);

    const Strength strength = ParseStrength(strengthText);
    // The indexes follow the order in the server's text, capitals first, and not the order of the
    // writes here: index 1 is small letters, index 0 capitals.
    HRESULT second = SetFromServer(bag, PASSWORD_MIN_SMALL_LETTERS, strength.values[1]);
    if (SUCCEEDED(second))
        second = SetFromServer(bag, PASSWORD_MIN_CAPITAL_LETTERS, strength.values[0]);
    if (SUCCEEDED(second))
        second = SetFromServer(bag, PASSWORD_MIN_SYMBOLS, strength.values[2]);
    if (SUCCEEDED(second))
        second = SetFromServer(bag, PASSWORD_MIN_NUMERALS, strength.values[3]);
    if (SUCCEEDED(second))
        second = SetFromServer(bag, NR_PASS_ITERATIONS, strength.values[4]);
    // Profile 0 demands a connection. A missing or non-numeric parameter also reads as 0 and so
    // gives "true".
    if (SUCCEEDED(second))
        second = SetFromServer(bag, RUN_ONLY_IF_CONNECTED, offlineProfile == 0 ? L"true" : L"false");

    // Only the three actions the login knows are stored; any other value
    // takes the setting away, which the login reads as no action: an empty
    // text would be refused, and the refusal would bring the whole action
    // back at every ping.
    HRESULT third = S_OK;
    switch (exceedAction)
    {
    case 1:
        third = SetFromServer(bag, EXCEED_PASS_ACTION, L"format_device");
        break;
    case 2:
        third = SetFromServer(bag, EXCEED_PASS_ACTION, L"activate_timeout");
        break;
    case 3:
        third = SetFromServer(bag, EXCEED_PASS_ACTION, L"disable_device");
        break;
    default:
        third = Delete(bag, EXCEED_PASS_ACTION);
        break;
    }
    // The stored interval is the sent number times 60, so 15 becomes 900.
    if (SUCCEEDED(third))
        third = SetFromServer(bag, LOGIN_RETRY_INTERVAL, retryMinutes * 60);

    HRESULT rest = S_OK;
    // Only the exact text "1" demands a change at the next login; any other value leaves the
    // stored flag untouched.
    if (changeAtNextLogin == "1")
        rest = SetFromServer(bag, PASSWORD_CHANGE_NEXT_LOGIN, L"true");
    // From here each step runs even if one before it failed, and Keep remembers the first failure.
    // The count of offline logins is deleted together with the new limit, so that counting starts
    // afresh.
    Keep(rest, SetFromServer(bag, MAX_OFFLINE_LOGINS, maxOfflineLogins));
    Keep(rest, Delete(bag, OFFLINE_LOGIN_SUCCESS_COUNT));
    if (offlineByAccessControl == 1)
        Keep(rest, SetFromServer(bag, OFFLINE_LOGIN_ENABLED_BY_AC, L"true"));
    else
        Keep(rest, Delete(bag, OFFLINE_LOGIN_ENABLED_BY_AC));

    // Merged in the order of the groups: if the second and the fourth failed, the second's code is
    // returned.
    HRESULT result = first;
    Keep(result, second);
    Keep(result, third);
    Keep(result, rest);
    // Closed before the result is judged, so that a failed flush also withholds the message and is
    // returned.
    result = bracket.Close(result);
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    else
        Log(L"CTovarelBastynManagerApp::OSS_OnDeviceReProvision - a setting was not stored: 0x%08X",
            Hex(result));
    return result;
}

// Resets the drive for another user, then acknowledges the action itself and marks the application
// to end. A wrong parameter count returns E_FAIL before anything on the drive is touched.
HRESULT CTovarelBastynManagerApp::OSS_OnResetForNewUser(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnResetForNewUser", 3, 3))
        return E_FAIL;
    RemoteAction::WriteLogBlock("OSS_OnResetForNewUser", action,
                                {{"ac_actionId", 0}, {"ac_uniqueId", 1}, {"ac_message", 2}});
    if (mainFrame_)
    {
        mainFrame_->StopBackgroundTasks();
        mainFrame_->HideTrayIcon();
    }
    HRESULT result = ResetForNewUser(true);
    // Done after a failed reset as well, so that the session matches what is really mounted.
    partitionSession_->FollowDrive(IsSecurePartitionMounted());
    // The id stays the server's text: "007" is not "7".
    const std::string uniqueId = Param(action, 1);
    // A unique id of "0" is neither acknowledged nor followed by a message. For any other id a
    // missing ossWorker_ counts as a failure, and the message is shown only once the
    // acknowledgement has succeeded.
    if (SUCCEEDED(result) && uniqueId != "0")
    {
        // Acknowledged at once: the application ends after this action, and
        // the reset must not come back at the next start.
        result = ossWorker_ ? ossWorker_->AcknowledgeAction(RemoteAction::WideText(uniqueId)) : E_FAIL;
        if (SUCCEEDED(result))
            ShowServerMessage(Param(action, 2));
    }
    if (FAILED(result))
        Log(L"CTovarelBastynManagerApp::OSS_OnResetForNewUser - returning 0x%08X", Hex(result));
    SetClosedGracefully(true);
    exitAfterAction_ = true;
    return result;
}

// Stores the fourth parameter as the logging setting in the server's own words, without checking
// it against a list of known values.
HRESULT CTovarelBastynManagerApp::OSS_OnDisableLogging(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnDisableLogging", 4, 4))
        return E_FAIL;
    RemoteAction::WriteLogBlock("OSS_OnDisableLogging", action,
                                {{"ac_actionId", 0}, {"ac_uniqueId", 1}, {"ac_message", 2}, {"ac_state", 3}});
    const HRESULT result =
        propertyBag_.SetStringProperty(ENABLE_TBM_LOGGING, RemoteAction::WideText(Param(action, 3)));
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    else
        Log(L"CTovarelBastynManagerApp::OSS_OnDisableLogging - ENABLE_TBM_LOGGING refused: 0x%08X",
            Hex(result));
    // Called whether or not the new value was stored; the result returned is still that of the
    // write.
    ApplyLoggingSetting();
    return result;
}
