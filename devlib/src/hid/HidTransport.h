// The HID transport of the drive's vendor commands: command reports, write
// and read data phases, the status report, the process-wide table of three
// sessions and the two-pass enumeration of the family's drives. Runs on an
// SDK worker thread only.
#pragma once

#include "hid/ReportWriter.h"

#include "platform/HidBus.h"

#include <cstdint>
#include <string>

class HidTransport
{
public:
    static constexpr unsigned kReportTimeoutMs = 30000;
    static constexpr int kSessionCount = 3;

    // One command on a session. A write passes writeLen -> n (left at n + 16)
    // and data; otherwise it is a read of *readLen bytes into data.
    int transact(int session, std::uint8_t client, std::uint8_t index, std::uint8_t value, std::uint8_t* data,
                 int* readLen, int* writeLen);
    // The write transfer; *len is n + 16.
    int TOV_FL_WRITE(platform::HidHandle handle, const std::uint8_t* block, const std::uint8_t* data,
                     int* len);
    // The read transfer into out (*capacity bytes). received, when given, is
    // the count of bytes of out that data reports filled.
    int TOV_FL_READ(platform::HidHandle handle, const std::uint8_t* block, std::uint8_t* out, int* capacity,
                    int* received = nullptr);

    // Count mode (out null, *inOutLen 0) or fill mode; answers the number of
    // drives or a negative code.
    int TOV_FL_enumerateDevices(char16_t* out, unsigned* inOutLen);
    // Count pass, then fill pass; *capacity in bytes, in and out.
    int listDevicePaths(char16_t* out, unsigned* capacity);

    static platform::HidHandle TOV_FL_openSession(const std::u16string& path);
    // The lowest free session number, -2 when none is free, -1 when the path
    // cannot be opened.
    int openSession(const char* path);
    // Always 0.
    int closeSession(int session);
    // 1 unlocked, 0 locked, -1 unknown; a failed transfer answers its code.
    int isUnlocked(int session);
    int sendPasswordHash(int session, const std::uint8_t* password, int length, std::uint8_t index);
    int sendPasswordHashPair(int session, const std::uint8_t* first, int firstLength,
                             const std::uint8_t* second, int secondLength, std::uint8_t index);
    int sendStoreOffset(int session, int offset, std::uint8_t index);
    // A read whose reply is dropped (log-out, removal of the user password).
    int readAndDrop(int session, std::uint8_t client, std::uint8_t index, int n);
    int readChunk(int session, std::uint8_t* chunk);
    int writeChunk(int session, const std::uint8_t* chunk);
    // The identification read; *inOutLen bytes of the reply (at most 255).
    int identify(int session, std::uint8_t* out, unsigned* inOutLen);

    // The open handle of a session, or kInvalidHidHandle.
    static platform::HidHandle sessionHandle(int session);

private:
    int receiveReport(platform::HidHandle handle, platform::HidBus::Report& report);
    int sendReport(platform::HidHandle handle, const platform::HidBus::Report& report);

    ReportWriter writer_;
};
