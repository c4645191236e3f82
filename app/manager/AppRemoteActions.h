// The course every handler of a server action follows: its parameters read
// safely, the count check, the log block with secrets masked, settings taken
// from the server, a batch of writes flushed to the drive in one pass, and
// the bytes of a password the server sends.
#pragma once

#include "HResult.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class PingAction;
class PropertyBagHddV2;

namespace RemoteAction
{

unsigned ParamCount(const PingAction* action);
// Parameter `index` as the server sent it; empty when the action has none there.
std::string Param(const PingAction* action, unsigned index);
// The parameter as a number (C atoi); 0 when the action has none there.
int ParamInt(const PingAction* action, unsigned index);
// A parameter of the server (UTF-8) as wide text.
std::wstring WideText(const std::string& utf8);

// True when the count lies in [minimum, maximum]; otherwise logs
// "<handler> has a wrong number of params: <count>".
bool CheckParamCount(const PingAction* action, const wchar_t* handler, unsigned minimum, unsigned maximum);

// As many "*" as the text has bytes.
std::string MaskText(const std::string& text);

// One line of a handler's log block: the label and parameter `index` of the
// action, written as stars when `secret`.
struct Field
{
    const char* label;
    unsigned index;
    bool secret = false;
};
// "<name> {", a line "\t<label>=<value>" per field, "}" (each line ended).
std::string FormatLogBlock(const char* name, const std::vector<std::pair<std::string, std::string>>& lines);
// Writes the block of `fields` read from the action, at the log's level 2.
void WriteLogBlock(const char* name, const PingAction* action, std::initializer_list<Field> fields);
void WriteLogBlock(const char* name, const std::vector<std::pair<std::string, std::string>>& lines);

// Switches the store's auto-flush off for a batch of writes; Close (or the
// destructor) switches it on again when it was on, which writes the batch to
// the drive. Close answers `result`, or the flush's failure when `result` was
// a success.
class AutoFlushBracket
{
public:
    explicit AutoFlushBracket(PropertyBagHddV2& bag);
    ~AutoFlushBracket();
    AutoFlushBracket(const AutoFlushBracket&) = delete;
    AutoFlushBracket& operator=(const AutoFlushBracket&) = delete;

    HRESULT Close(HRESULT result);

private:
    PropertyBagHddV2& bag_;
    bool wasOn_ = false;
    bool open_ = true;
};

// A setting whose value came from the server: written, and its changed flag
// cleared at once, so that the next report does not send it back.
HRESULT SetFromServer(PropertyBagHddV2& bag, int index, const std::wstring& value);
HRESULT SetFromServer(PropertyBagHddV2& bag, int index, int value);

// The bytes the drive receives for a password parameter: UTF-8, then the
// fixed code page of passwords. Every copy on the way, and the bytes
// themselves, are zero-filled when they are let go.
class PasswordBytes
{
public:
    PasswordBytes() = default;
    ~PasswordBytes();
    PasswordBytes(const PasswordBytes&) = delete;
    PasswordBytes& operator=(const PasswordBytes&) = delete;

    // E_INVALIDARG when the text holds a character the code page has not.
    HRESULT Assign(const std::string& utf8);
    void Wipe();

    const char* Data() const { return reinterpret_cast<const char*>(bytes_.data()); }
    int Length() const { return static_cast<int>(bytes_.size()); }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Overwrites a text's characters with zeros (a copy of a secret).
void WipeText(std::string& text);
void WipeText(std::wstring& text);

} // namespace RemoteAction
