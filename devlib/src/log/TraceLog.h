// The texts of the library trace: trace blocks of SDK calls and notes, their
// parameter lines, the SDK failure line, system error texts and the console
// dump of a status report. Passwords appear as stars only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tracelog
{

constexpr const char* kDashes = "-----------------------------------------------";

// name=0x2f00 (12032): the value shown as an unsigned 32-bit number.
std::string TraceInt(const char* name, std::int64_t value);
// name= ******** (one star per byte), or name=NULL.
std::string TracePassword(const char* name, const void* password, int length);
// name=text, name=NULL or name=<empty_string>.
std::string TraceString(const char* name, const char* text);
// "outbuf= " and 16 lines of the first 256 bytes, or "outbuf=NULL".
std::string TraceBuffer(const void* buffer);

// Builds a trace block ("ret=..." line, the parameter lines, dashes).
std::string TraceBlock(int ret, const char* name, std::initializer_list<std::string> params);
// Builds a trace block and writes it to the library log.
void TraceCall(int ret, const char* name, std::initializer_list<std::string> params = {});

// The system's text for an error code, empty when it has none.
std::string OsErrorText(std::uint32_t code);
// "Vega SDK function NAME failed. sdkErrCode: ..." for a non-zero result.
// Leaves the thread's last error code as it found it.
void logSdkFailure(const char* name, int result);
std::string sdkFailureLine(const char* name, int result, std::uint32_t osError);

// The 64 payload bytes of a report, in 4 lines of 16, then an empty line.
std::string statusReportDump(const std::uint8_t* payload);
void dumpStatusReport(const std::uint8_t* payload);

} // namespace tracelog
