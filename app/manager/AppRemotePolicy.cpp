// The server's policy and information actions: host access control (one list
// or several), the program started from the drive, the owner's contact
// information and plain messages. The access-control and autolaunch groups
// are checked whole before the first write: a value the drive cannot hold
// refuses the action and leaves the stored policy as it was.
#include "CTovarelBastynManagerApp.h"

#include "AppRemoteActions.h"
#include "ErrorLogging.h"
#include "device/PropertyIndex.h"
#include "device/SlotTable.h"
#include "device/StoreResults.h"
#include "remote/PingAction.h"

#include <algorithm>
#include <cwctype>

namespace
{
using RemoteAction::Param;
using RemoteAction::ParamCount;
using RemoteAction::ParamInt;

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

std::uint32_t Hex(HRESULT code)
{
    return static_cast<std::uint32_t>(code);
}

// The properties that form one access-control policy. When a write fails part of the way, all of
// them are deleted together, so that no mixture of old and new settings stays behind. A property
// added to the policy belongs here too.
constexpr int kAccessControlGroup[] = {OSS_USE_ACCESS_CONTROL,     ACCESS_CONTROL_BASED_TYPE,
                                       ACCESS_CONTROL_LIST_TYPE,   ACCESS_CONTROL_IP_LIST,
                                       ACCESS_CONTROL_DOMAIN_LIST, ACCESS_CONTROL_MAC_ADDR_LIST};
// The autolaunch settings that are deleted together after a failed write.
constexpr int kAutolaunchGroup[] = {AUTOLAUNCH_ENABLED, AUTOLAUNCH_PATH_WIN, AUTOLAUNCH_PATH_MAC,
                                    AUTOLAUNCH_PATH_LNX};

// Ties the server's number for a list type to the word stored in ACCESS_CONTROL_BASED_TYPE and to
// the property that holds the list.
struct ListKind
{
    int type;
    const wchar_t* word;
    int index;
};
// No word may be contained in another, because the stored type text is searched for them with
// find, here and in GetAccessControlPairs. Type 1 gives "ip range" and the IP list property, for
// example.
constexpr ListKind kListKinds[] = {{1, L"ip range", ACCESS_CONTROL_IP_LIST},
                                   {2, L"domain", ACCESS_CONTROL_DOMAIN_LIST},
                                   {3, L"mac", ACCESS_CONTROL_MAC_ADDR_LIST}};

// Returns a pointer into the constant table, or null for a number the table lacks. Callers must
// test it unless they pass 1, 2 or 3.
const ListKind* KindOf(int type)
{
    for (const ListKind& kind : kListKinds)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

// MAC lists are stored as the server's reports show them: "-" between the
// bytes, letters upper case.
std::wstring NormaliseMacList(std::wstring values)
{
    // For example "0a:1b:2c" becomes "0A-1B-2C". The whole text is treated alike, and its length
    // stays the same.
    std::replace(values.begin(), values.end(), L':', L'-');
    for (wchar_t& c : values)
        c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return values;
}

// Whether the drive can hold the text in the property's slot: one byte per
// character (nothing beyond Latin-1) and no more characters than the slot
// takes. The store's own code for the refusal, S_OK when it fits.
HRESULT CheckStorable(int index, const std::wstring& text)
{
    for (wchar_t c : text)
        if (static_cast<std::uint32_t>(c) > 0xFF)
        {
            Log(L"CTovarelBastynManagerApp - %s: character U+%04X cannot be stored",
                PropertyIndexTable::LogName(index), static_cast<std::uint32_t>(c));
            return E_INVALIDARG;
        }
    // The length matters for slots of kind String, where three units of the size are not available
    // for text: a slot of size 64 takes 61 characters, as 61 + 3 = 64 is not above 64, while 62
    // are refused. Adding on the left avoids a subtraction that could wrap below zero for a tiny
    // slot.
    const SlotDescriptor& slot = SlotTable().Find(index);
    if (slot.kind == SlotKind::String && text.size() + 3u > slot.size)
    {
        Log(L"CTovarelBastynManagerApp - %s: %d characters do not fit its %d",
            PropertyIndexTable::LogName(index), static_cast<int>(text.size()),
            static_cast<int>(slot.size) - 3);
        return E_PROP_OVERFLOW;
    }
    return S_OK;
}

// Clears a group after a failed write. The results of the deletions are ignored, so the caller
// still reports the error that led here.
void DeleteGroup(PropertyBagHddV2& bag, const int* indexes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bag.DeletePropertyEx(indexes[i], 0);
}

// An empty type text has no value in the store: it is deleted.
HRESULT SetBasedType(PropertyBagHddV2& bag, const std::wstring& typeText)
{
    // The text is empty when a multi-list action brought no lists at all. DeleteProperty answers
    // with a bool, which is turned into a result code here.
    if (!typeText.empty())
        return RemoteAction::SetFromServer(bag, ACCESS_CONTROL_BASED_TYPE, typeText);
    return bag.DeleteProperty(ACCESS_CONTROL_BASED_TYPE) ? S_OK : E_HIDDENSTREAM_WRITE;
}
} // namespace

HRESULT CTovarelBastynManagerApp::OSS_OnUserMessage(PingAction* action)
{
    RemoteAction::WriteLogBlock("OSS_OnUserMessage", action,
                                {{"um_actionId", 0}, {"um_uniqueId", 1}, {"um_message", 2}});
    // With fewer than three parameters there is no message to show, and the action still counts as
    // done.
    if (ParamCount(action) > 2)
        ShowServerMessage(Param(action, 2));
    return S_OK;
}

// Applies a policy with a single list. Parameter 3 switches it on, 4 chooses black (1) or white
// (other numbers), 5 names the list type and 6 holds the values. Lists of the other two types are
// not touched, but the stored type word then names just this one.
HRESULT CTovarelBastynManagerApp::OSS_OnAccessControl(PingAction* action)
{
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnAccessControl", 7, 7))
        return E_FAIL;
    RemoteAction::WriteLogBlock("OSS_OnAccessControl", action,
                                {{"ac_actionId", 0},
                                 {"ac_uniqueId", 1},
                                 {"ac_message", 2},
                                 {"ac_enabled", 3},
                                 {"ac_rule", 4},
                                 {"ac_type", 5},
                                 {"ac_values", 6}});
    const bool enabled = ParamInt(action, 3) == 1;
    const bool black = ParamInt(action, 4) == 1;
    const ListKind* kind = KindOf(ParamInt(action, 5));
    if (!kind)
    {
        // Values of no known list are stored nowhere; the server learns that
        // nothing was applied.
        Log(L"CTovarelBastynManagerApp::OSS_OnAccessControl - unknown list type %d, nothing stored",
            ParamInt(action, 5));
        return S_FALSE;
    }
    std::wstring values = RemoteAction::WideText(Param(action, 6));
    // The MAC form is settled before the check, so that the text checked is exactly the text
    // written.
    if (kind->index == ACCESS_CONTROL_MAC_ADDR_LIST)
        values = NormaliseMacList(values);
    // Refused before anything is written: the drive keeps its policy.
    HRESULT result = CheckStorable(kind->index, values);
    if (FAILED(result))
    {
        Log(L"CTovarelBastynManagerApp::OSS_OnAccessControl - the list was refused, the stored policy stays: "
            L"0x%08X",
            Hex(result));
        return result;
    }

    // The bracket opens after the checks, so a refused action returns without having touched the
    // store's flush mode.
    RemoteAction::AutoFlushBracket bracket(propertyBag_);
    result = RemoteAction::SetFromServer(propertyBag_, OSS_USE_ACCESS_CONTROL, enabled ? L"true" : L"false");
    if (SUCCEEDED(result))
        result = RemoteAction::SetFromServer(propertyBag_, ACCESS_CONTROL_BASED_TYPE, kind->word);
    if (SUCCEEDED(result))
        result = RemoteAction::SetFromServer(propertyBag_, ACCESS_CONTROL_LIST_TYPE,
                                             black ? L"black list" : L"white list");
    if (SUCCEEDED(result))
        result = RemoteAction::SetFromServer(propertyBag_, kind->index, values);
    // The old policy is already partly overwritten at this point and cannot be restored, so the
    // group is emptied. This happens before Close, within the same bracket.
    if (FAILED(result))
        DeleteGroup(propertyBag_, kAccessControlGroup, std::size(kAccessControlGroup));
    result = bracket.Close(result);
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    return result;
}

// Applies a policy with up to three lists, given as pairs of type and values from parameter 5 on.
// Properties of list types that were not sent are deleted, so the stored policy matches the action
// as a whole.
HRESULT CTovarelBastynManagerApp::OSS_OnMultiAccessControl(PingAction* action)
{
    RemoteAction::WriteLogBlock(
        "OSS_OnMultiAccessControl", action,
        {{"mac_actionId", 0}, {"mac_uniqueId", 1}, {"mac_message", 2}, {"mac_enabled", 3}});
    const unsigned count = ParamCount(action);
    const bool enabled = ParamInt(action, 3) == 1;

    // The pairs in order; a type other than 1 and 2 stands for MAC addresses.
    std::wstring typeText;
    std::vector<std::pair<int, std::wstring>> lists;
    // Pairs start at indexes 5, 7 and 9. A count of 9 makes the loop run for 5 and 7, with values
    // at 6 and 8, and stop at 9.
    for (unsigned at = 5; at <= 9 && count > at; at += 2)
    {
        const int type = ParamInt(action, at);
        // KindOf is given 1, 2 or 3 in every case, so the pointer can be dereferenced without a
        // null test.
        const ListKind& kind = type == 1 || type == 2 ? *KindOf(type) : *KindOf(3);
        std::wstring values = RemoteAction::WideText(Param(action, at + 1));
        if (kind.index == ACCESS_CONTROL_MAC_ADDR_LIST)
            values = NormaliseMacList(values);
        // Types 1 and 3 build "ip range|mac|". The report code later searches this text for each
        // word.
        typeText += std::wstring(kind.word) + L"|";
        // A type sent twice is kept twice. Both entries go to the same property in order, so the
        // later values replace the earlier ones.
        lists.emplace_back(kind.index, values);
    }
    HRESULT result = S_OK;
    // All lists are checked before the first is written; otherwise a bad third list would be
    // noticed after two had replaced the old ones.
    for (const auto& list : lists)
        if (FAILED(result = CheckStorable(list.first, list.second)))
        {
            Log(L"CTovarelBastynManagerApp::OSS_OnMultiAccessControl - the lists were refused, the stored "
                L"policy stays: 0x%08X",
                Hex(result));
            return result;
        }

    RemoteAction::AutoFlushBracket bracket(propertyBag_);
    result = RemoteAction::SetFromServer(propertyBag_, OSS_USE_ACCESS_CONTROL, enabled ? L"true" : L"false");
    // Without a fifth parameter the action says nothing about black or white, and the stored list
    // type stays as it is.
    if (SUCCEEDED(result) && count > 4)
        result = RemoteAction::SetFromServer(propertyBag_, ACCESS_CONTROL_LIST_TYPE,
                                             ParamInt(action, 4) == 1 ? L"black list" : L"white list");
    for (const auto& list : lists)
        if (SUCCEEDED(result))
            result = RemoteAction::SetFromServer(propertyBag_, list.first, list.second);
    if (SUCCEEDED(result))
        result = SetBasedType(propertyBag_, typeText);
    // With "ip range|mac|" the domain list is the one deleted. The loop goes on after a failed
    // deletion, and the failure then leads to the clearing of the whole group.
    if (SUCCEEDED(result))
        for (const ListKind& kind : kListKinds)
            if (typeText.find(kind.word) == std::wstring::npos && !propertyBag_.DeleteProperty(kind.index))
                result = E_HIDDENSTREAM_WRITE;
    if (FAILED(result))
        DeleteGroup(propertyBag_, kAccessControlGroup, std::size(kAccessControlGroup));
    result = bracket.Close(result);
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    return result;
}

HRESULT CTovarelBastynManagerApp::OSS_OnAutolaunch(PingAction* action)
{
    // Eight parameters are expected, but seven are enough: the eighth is the description, which is
    // logged and not stored. The action is refused when the count check fails and fewer than seven
    // are there.
    if (!RemoteAction::CheckParamCount(action, L"OSS_OnAutolaunch", 8, 8) && ParamCount(action) < 7)
        return E_FAIL;
    RemoteAction::WriteLogBlock("OSS_OnAutolaunch", action,
                                {{"al_actionId", 0},
                                 {"al_uniqueId", 1},
                                 {"al_message", 2},
                                 {"al_enabled", 3},
                                 {"al_win32_exe", 4},
                                 {"al_linux_exe", 5},
                                 {"al_mac_exe", 6},
                                 {"al_description", 7}});
    // The server sends the Linux path at 5 and the Mac path at 6, while the pairs here run
    // Windows, Mac, Linux. Each index must stay with its own property.
    const std::pair<int, std::wstring> paths[] = {
        {AUTOLAUNCH_PATH_WIN, RemoteAction::WideText(Param(action, 4))},
        {AUTOLAUNCH_PATH_MAC, RemoteAction::WideText(Param(action, 6))},
        {AUTOLAUNCH_PATH_LNX, RemoteAction::WideText(Param(action, 5))}};
    HRESULT result = S_OK;
    // One path that does not fit refuses the whole action, including the switch in parameter 3,
    // while the old settings are still complete.
    for (const auto& path : paths)
        if (FAILED(result = CheckStorable(path.first, path.second)))
        {
            Log(L"CTovarelBastynManagerApp::OSS_OnAutolaunch - refused, the stored settings stay: 0x%08X",
                Hex(result));
            return result;
        }

    RemoteAction::AutoFlushBracket bracket(propertyBag_);
    result = RemoteAction::SetFromServer(propertyBag_, AUTOLAUNCH_ENABLED,
                                         ParamInt(action, 3) == 1 ? L"true" : L"false");
    for (const auto& path : paths)
        if (SUCCEEDED(result))
            result = RemoteAction::SetFromServer(propertyBag_, path.first, path.second);
    if (FAILED(result))
        DeleteGroup(propertyBag_, kAutolaunchGroup, std::size(kAutolaunchGroup));
    result = bracket.Close(result);
    if (SUCCEEDED(result))
        ShowServerMessage(Param(action, 2));
    return result;
}

// Stores six contact texts. Unlike the access-control and autolaunch handlers it opens no bracket
// and deletes nothing after a failure. The check made beforehand concerns characters alone, so
// lengths are left to the write itself.
HRESULT CTovarelBastynManagerApp::OSS_OnContactInfo(PingAction* action)
{
    const std::pair<int, std::wstring> fields[] = {
        {DEVICE_ADMINISTRATOR, RemoteAction::WideText(Param(action, 3))},
        {USER_EMAIL, RemoteAction::WideText(Param(action, 5))},
        {USER_NUMBER, RemoteAction::WideText(Param(action, 6))},
        {EMPLOYEE_ID_NAME, RemoteAction::WideText(Param(action, 7))},
        {USER_DEPARTMENT, RemoteAction::WideText(Param(action, 8))},
        {USER_COMMENTS, RemoteAction::WideText(Param(action, 9))}};
    // Parameter 4 is a flag the drive does not keep.
    Log(L"CTovarelBastynManagerApp::OSS_OnContactInfo - flag: %hs", Param(action, 4));
    // A character the drive cannot hold would be stored as another one: such
    // an action is refused whole, before anything is written.
    for (const auto& field : fields)
        if (std::any_of(field.second.begin(), field.second.end(),
                        [](wchar_t c) { return static_cast<std::uint32_t>(c) > 0xFF; }))
            return CheckStorable(field.first, field.second);

    // Each write is flushed by itself; what was written before a failure stays.
    HRESULT result = S_OK;
    // The loop stops at the first failure. If the third field fails, the first two are already
    // stored, the last three keep their old texts and the message is not shown.
    for (const auto& field : fields)
        if (FAILED(result = RemoteAction::SetFromServer(propertyBag_, field.first, field.second)))
        {
            Log(L"CTovarelBastynManagerApp::OSS_OnContactInfo - %s was not stored: 0x%08X",
                PropertyIndexTable::LogName(field.first), Hex(result));
            return result;
        }
    ShowServerMessage(Param(action, 2));
    return result;
}
