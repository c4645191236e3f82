// The shared course of the server actions' handlers.
#include "AppRemoteActions.h"

#include "CTovarelBastynManagerApp.h"

#include "AppUtil.h"
#include "ErrorLogging.h"
#include "Quor.h"
#include "device/PropertyBagHddV2.h"
#include "remote/PingAction.h"

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace RemoteAction
{

// Gives the handlers of server actions one common way to read parameters, log them and store
// settings. Parameter reads accept a null action or an index past the end and yield an empty text
// or 0, so a handler can read first and judge later. Logged values pass through the masking when
// marked secret. Writes go to the property bag, with AutoFlushBracket gathering them into one
// flush, and copies of passwords are zeroed before they are released.
unsigned ParamCount(const PingAction* action)
{
    return action ? action->GetParamCount() : 0u;
}

std::string Param(const PingAction* action, unsigned index)
{
    if (!action || index >= action->GetParamCount())
        return std::string();
    return action->GetParam(index);
}

// A missing parameter, a text without a leading number and a sent "0" all give 0; a handler that
// must tell them apart has to look at the count or the text.
int ParamInt(const PingAction* action, unsigned index)
{
    return std::atoi(Param(action, index).c_str());
}

std::wstring WideText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())).toStdWString();
}

// Both limits are included, and a null action counts as 0 parameters.
bool CheckParamCount(const PingAction* action, const wchar_t* handler, unsigned minimum, unsigned maximum)
{
    const unsigned count = ParamCount(action);
    if (count >= minimum && count <= maximum)
        return true;
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"%s has a wrong number of params: %d", handler,
                      static_cast<int>(count));
    return false;
}

std::string MaskText(const std::string& text)
{
    return std::string(text.size(), '*');
}

std::string FormatLogBlock(const char* name, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string block = std::string(name) + " {";
    for (const auto& line : lines)
        block += "\n\t" + line.first + "=" + line.second;
    block += "\n}\n";
    return block;
}

void WriteLogBlock(const char* name, const std::vector<std::pair<std::string, std::string>>& lines)
{
    ErrorLogging::Write(ErrorLogging::GetInstance(), WideText(FormatLogBlock(name, lines)), 2);
}

void WriteLogBlock(const char* name, const PingAction* action, std::initializer_list<Field> fields)
{
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(fields.size());
    for (const Field& field : fields)
    {
        std::string value = Param(action, field.index);
        if (field.secret)
        {
            // The stars are made before the wipe, which also empties the text and with it the
            // length they need: "abc" is logged as "***".
            const std::string stars = MaskText(value);
            WipeText(value);
            value = stars;
        }
        lines.emplace_back(field.label, value);
    }
    WriteLogBlock(name, lines);
}

// If auto-flush was already off, the bracket changes nothing, so one opened inside another does
// not flush the outer batch early.
AutoFlushBracket::AutoFlushBracket(PropertyBagHddV2& bag) : bag_(bag), wasOn_(bag.IsAutoFlush())
{
    if (wasOn_)
        bag_.SetAutoFlush(false);
}

// The flush's result is lost here; a caller that must know whether the batch reached the drive
// calls Close itself.
AutoFlushBracket::~AutoFlushBracket()
{
    Close(S_OK);
}

HRESULT AutoFlushBracket::Close(HRESULT result)
{
    if (!open_)
        return result;
    // Marked closed before the flush, so that the destructor does not flush a second time after an
    // explicit Close.
    open_ = false;
    if (!wasOn_)
        return result;
    const HRESULT flushed = bag_.SetAutoFlush(true);
    return SUCCEEDED(result) && FAILED(flushed) ? flushed : result;
}

HRESULT SetFromServer(PropertyBagHddV2& bag, int index, const std::wstring& value)
{
    const HRESULT written = bag.SetStringProperty(index, value);
    // A failed write leaves the changed flag as it was.
    if (SUCCEEDED(written))
        bag.ClearChangedFlag(index);
    return written;
}

HRESULT SetFromServer(PropertyBagHddV2& bag, int index, int value)
{
    const HRESULT written = bag.SetIntProperty(index, value);
    if (SUCCEEDED(written))
        bag.ClearChangedFlag(index);
    return written;
}

PasswordBytes::~PasswordBytes()
{
    Wipe();
}

void PasswordBytes::Wipe()
{
    // Zeroed before clear, which by itself only sets the size to 0 and leaves the old bytes in
    // memory.
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0});
    bytes_.clear();
}

// Drops the earlier bytes first, so after E_INVALIDARG the object is empty and does not still hold
// the previous password. The intermediate texts are zeroed on the failing path as well.
HRESULT PasswordBytes::Assign(const std::string& utf8)
{
    Wipe();
    QString text = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    std::wstring wide = text.toStdWString();
    std::fill(text.begin(), text.end(), QChar(0));
    HRESULT result = S_OK;
    try
    {
        bytes_ = AppUtil::WStringToBytes(wide);
    }
    catch (const std::exception&)
    {
        result = E_INVALIDARG;
    }
    WipeText(wide);
    return result;
}

void WipeText(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

void WipeText(std::wstring& text)
{
    std::fill(text.begin(), text.end(), L'\0');
    text.clear();
}

} // namespace RemoteAction

std::string CTovarelBastynManagerApp::MaskText(const std::string& text)
{
    return RemoteAction::MaskText(text);
}
