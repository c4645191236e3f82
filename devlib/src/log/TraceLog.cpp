// Building and writing the library's trace texts.
#include "log/TraceLog.h"

#include "log/DWLogger.h"

#include "platform/SystemErrors.h"

#include <cstdio>

namespace tracelog
{

namespace
{
constexpr std::uint32_t kResourceLangNotFound = 1815;
constexpr std::uint32_t kMuiFileNotFound = 15100;
constexpr std::uint16_t kNeutralLanguage = 0x0409;

// A fixed ASCII range, so the dumps do not vary with the locale and control bytes cannot break
// their columns.
char printable(std::uint8_t byte)
{
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
}
} // namespace

std::string TraceInt(const char* name, std::int64_t value)
{
    // Keeps the low 32 bits: -1 shows as 0xffffffff (4294967295). That longest text is 24
    // characters and fits the buffer.
    const auto v = static_cast<std::uint32_t>(value);
    char text[48];
    std::snprintf(text, sizeof text, "=0x%02x (%u)", v, v);
    return std::string(name) + text;
}

// The password is only tested for null; its bytes are not read. A zero or negative length gives no
// stars, since a negative one cast to size_t would ask for a huge string.
std::string TracePassword(const char* name, const void* password, int length)
{
    if (!password)
        return std::string(name) + "=NULL";
    return std::string(name) + "= " + std::string(length > 0 ? static_cast<std::size_t>(length) : 0, '*');
}

std::string TraceString(const char* name, const char* text)
{
    // Must come before the empty test, which dereferences text.
    if (!text)
        return std::string(name) + "=NULL";
    if (!*text)
        return std::string(name) + "=<empty_string>";
    return std::string(name) + "=" + text;
}

// Reads 256 bytes whatever the caller's data length is, so a non-null buffer must hold at least
// that many.
std::string TraceBuffer(const void* buffer)
{
    if (!buffer)
        return "outbuf=NULL";
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::string out = "outbuf= ";
    for (int line = 0; line < 16; ++line)
    {
        out += "\nDW2\t \t";
        // Two digits, the comma and the terminating zero.
        char hex[4];
        for (int i = 0; i < 16; ++i)
        {
            std::snprintf(hex, sizeof hex, "%02x,", bytes[line * 16 + i]);
            out += hex;
        }
        out += "    ";
        for (int i = 0; i < 16; ++i)
            out += printable(bytes[line * 16 + i]);
    }
    return out;
}

std::string TraceBlock(int ret, const char* name, std::initializer_list<std::string> params)
{
    std::string block = "ret=" + std::to_string(ret) + " " + name;
    if (params.size() == 0)
        block += "()";
    else
    {
        block += " params:";
        for (const std::string& param : params)
            block += "\n" + param;
    }
    block += "\n";
    block += kDashes;
    return block;
}

void TraceCall(int ret, const char* name, std::initializer_list<std::string> params)
{
    DWLogger::Instance().Write(TraceBlock(ret, name, params));
}

// Asks with language 0 first and repeats with kNeutralLanguage only when the failure was a missing
// language. Other failures leave the text empty.
std::string OsErrorText(std::uint32_t code)
{
    auto& messages = platform::SystemMessages::instance();
    std::string text = messages.message(code, 0);
    if (text.empty())
    {
        // Read straight after the failed lookup, before another call can replace it.
        const std::uint32_t why = platform::lastError();
        if (why == kResourceLangNotFound || why == kMuiFileNotFound)
            text = messages.message(code, kNeutralLanguage);
    }
    return text;
}

// Only -1 and results without a name here carry the system error; for -2 and -3 osError is
// ignored.
std::string sdkFailureLine(const char* name, int result, std::uint32_t osError)
{
    std::string line = std::string("Vega SDK function ") + name + " failed.";
    switch (result)
    {
    case -3:
        line += " sdkErrCode: TOV_INVALID_ARG";
        break;
    case -2:
        line += " sdkErrCode: TOV_INSUFFICIENT_SPACE";
        break;
    case -1:
        line += " sdkErrCode: TOV_ERROR; osErrCode: " + std::to_string(osError) +
                "; osErrMsg: " + OsErrorText(osError);
        break;
    default:
        line += " sdkErrCode: undocumented: " + std::to_string(result) +
                "; osErrCode: " + std::to_string(osError) + "; osErrMsg: " + OsErrorText(osError);
        break;
    }
    return line;
}

void logSdkFailure(const char* name, int result)
{
    if (result == 0)
        return;
    // Taken before anything else, because the message lookup and the host's callback may both
    // change the thread's last error. It is put back after the write, so the caller still sees the
    // SDK's own code.
    const std::uint32_t osError = platform::lastError();
    DWLogger::Instance().Write(sdkFailureLine(name, result, osError));
    platform::setLastError(osError);
}

// The payload must hold 64 bytes and start behind the report ID, or the columns shift by one.
std::string statusReportDump(const std::uint8_t* payload)
{
    std::string out;
    char hex[4];
    for (int line = 0; line < 4; ++line)
    {
        for (int i = 0; i < 16; ++i)
        {
            std::snprintf(hex, sizeof hex, "%02X ", payload[line * 16 + i]);
            out += hex;
        }
        out += "; ";
        for (int i = 0; i < 16; ++i)
            out += printable(payload[line * 16 + i]);
        out += "\n";
    }
    out += "\n";
    return out;
}

void dumpStatusReport(const std::uint8_t* payload)
{
    // Written in one piece, and without touching the stream's number format.
    const std::string text = statusReportDump(payload);
    // Takes the length from the string, so the text is not treated as a format.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace tracelog
