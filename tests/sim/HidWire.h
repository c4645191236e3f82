// The host's half of the HID transport, written out by hand for the drive's
// tests: command reports, data phases and whole commands over the platform
// HID bus, with every report kept for byte checks.
#pragma once

#include "platform/HidBus.h"

#include <cryptopp/sha.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tbmtest
{

using Report = platform::HidBus::Report;
using Bytes = std::vector<std::uint8_t>;

// Builds the reports of the USB mass-storage style protocol byte by byte, sends them over the one
// HidBus instance and gathers the answer in an Exchange. A DriveCommands method calls
// writeCommand() or readCommand(); these send the command report, for a write also the data
// reports, and then let collect() read up to the status. That order is fixed, as the drive answers
// a write only once its data is complete. Byte 0 of each report stays zero and the 64 bytes of
// content follow, so every offset into a Report is one higher than in the content.
constexpr std::uint8_t kAuth = 0x30;
constexpr std::uint8_t kStorage = 0x40;
constexpr std::uint32_t kReadTag = 0x1B1B1B1B;
// Sent low byte first, so on the wire this is 10 10 9E 93.
constexpr std::uint32_t kWriteTag = 0x939E1010;

inline Bytes sha256(const std::string& text)
{
    Bytes digest(CryptoPP::SHA256::DIGESTSIZE);
    CryptoPP::SHA256().CalculateDigest(digest.data(), reinterpret_cast<const CryptoPP::byte*>(text.data()),
                                       text.size());
    return digest;
}

inline Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// High byte first: 0x0100 becomes 00 00 01 00.
inline Bytes offsetBytes(std::uint32_t offset)
{
    return {std::uint8_t(offset >> 24), std::uint8_t(offset >> 16), std::uint8_t(offset >> 8),
            std::uint8_t(offset)};
}

inline Report commandReport(bool write, std::uint8_t client, std::uint8_t index, std::uint16_t n,
                            std::uint8_t value = 0)
{
    Report r{};
    // Four bytes only, leaving out the string's terminating zero; the tag follows directly.
    std::memcpy(r.data() + 1, "USBC", 4);
    const std::uint32_t tag = write ? kWriteTag : kReadTag;
    // A write counts the 16-byte header and the 16 zero bytes around the data: 4 bytes make 36,
    // 256 make 288. A read asks for 512 whatever n is, and the status reports the part not used.
    const std::uint32_t length = write ? n + 32u : 512u;
    for (int i = 0; i < 4; ++i)
    {
        r[5 + i] = std::uint8_t(tag >> (8 * i));
        r[9 + i] = std::uint8_t(length >> (8 * i));
    }
    r[13] = write ? 0x00 : 0x80;
    // The command block is 10 bytes long and begins with the opcode in byte 16. Byte 14, the
    // logical unit, stays zero.
    r[15] = 10;
    r[16] = 0xE5;
    r[18] = client;
    r[19] = index;
    r[20] = value;
    // High byte first, unlike the tag and length above, and without the trailing zero bytes: n =
    // 256 gives 272, sent as 01 10.
    r[23] = std::uint8_t((n + 16) >> 8);
    r[24] = std::uint8_t((n + 16) & 0xFF);
    return r;
}

// The data reports of a write: header, data, 16 zero bytes, cut in 64s.
inline std::vector<Report> dataReports(std::uint8_t client, std::uint8_t index, const Bytes& data,
                                       std::uint8_t value = 0)
{
    const std::uint16_t n16 = std::uint16_t(data.size() + 16);
    Bytes stream = {'e',
                    'S',
                    'A',
                    'T',
                    'A',
                    '-',
                    'A',
                    'A',
                    'U',
                    'P',
                    client,
                    0,
                    index,
                    value,
                    std::uint8_t(n16 >> 8),
                    std::uint8_t(n16 & 0xFF)};
    stream.insert(stream.end(), data.begin(), data.end());
    stream.resize(stream.size() + 16, 0);
    std::vector<Report> reports;
    for (std::size_t at = 0; at < stream.size(); at += 64)
    {
        Report r{};
        // The last piece may be short: 288 bytes make four full reports and one of 32, whose rest
        // stays zero.
        std::memcpy(r.data() + 1, stream.data() + at, std::min<std::size_t>(64, stream.size() - at));
        reports.push_back(r);
    }
    return reports;
}

inline bool isStatus(const Report& r)
{
    // Compares five bytes, the string's terminating zero included. The fields behind it therefore
    // start at byte 6: tag, then residue at 10 and the code at 14.
    return std::memcmp(r.data() + 1, "USBS", 5) == 0;
}
inline std::uint8_t statusCode(const Report& r)
{
    // 0 is passed, 1 a refused command, 2 a phase error.
    return r[14];
}
inline std::uint32_t statusResidue(const Report& r)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more does not run into the
    // sign of an int.
    return std::uint32_t(r[10]) | std::uint32_t(r[11]) << 8 | std::uint32_t(r[12]) << 16 |
           std::uint32_t(r[13]) << 24;
}

// What a command brought back.
struct Exchange
{
    bool carried = true;      // every write and read went through
    std::vector<Report> data; // data reports, in order
    bool gotStatus = false;
    Report status{};
    // Joins the reports without their byte 0, 64 bytes each. The 16-byte header and the zero fill
    // are still in it.
    Bytes payload() const
    {
        Bytes out;
        for (const auto& r : data)
            out.insert(out.end(), r.begin() + 1, r.end());
        return out;
    }
    bool passed() const { return carried && gotStatus && statusCode(status) == 0; }
};

// Reads until the status report; at most `limit` data reports are taken.
inline Exchange collect(platform::HidHandle h, Exchange ex = {}, std::size_t limit = 64)
{
    auto& bus = platform::HidBus::instance();
    for (std::size_t i = 0; i <= limit; ++i)
    {
        Report r{};
        const auto st = bus.read(h, r, 30000);
        if (st != platform::IoStatus::Ok)
        {
            // A timeout means the drive has nothing to say and leaves carried as it was; another
            // failure clears it. Either way gotStatus stays false, so passed() fails.
            ex.carried = st == platform::IoStatus::TimedOut && ex.carried;
            return ex;
        }
        if (isStatus(r))
        {
            ex.gotStatus = true;
            ex.status = r;
            return ex;
        }
        ex.data.push_back(r);
    }
    return ex;
}

inline Exchange writeCommand(platform::HidHandle h, std::uint8_t client, std::uint8_t index,
                             const Bytes& data)
{
    auto& bus = platform::HidBus::instance();
    Exchange ex;
    if (bus.write(h, commandReport(true, client, index, std::uint16_t(data.size()))) !=
        platform::IoStatus::Ok)
    {
        ex.carried = false;
        return ex;
    }
    // Stops at the first report that fails and then reads nothing, so gotStatus stays false too.
    for (const auto& r : dataReports(client, index, data))
        if (bus.write(h, r) != platform::IoStatus::Ok)
        {
            ex.carried = false;
            return ex;
        }
    return collect(h, ex);
}

inline Exchange readCommand(platform::HidHandle h, std::uint8_t client, std::uint8_t index, std::uint16_t n)
{
    auto& bus = platform::HidBus::instance();
    Exchange ex;
    if (bus.write(h, commandReport(false, client, index, n)) != platform::IoStatus::Ok)
    {
        ex.carried = false;
        return ex;
    }
    return collect(h, ex);
}

// The drive's commands as the device library sends them.
struct DriveCommands
{
    platform::HidHandle h;

    bool authInit(const std::string& hashed) { return writeCommand(h, kAuth, 0x01, sha256(hashed)).passed(); }
    bool authAdmin(const std::string& hashed)
    {
        return writeCommand(h, kAuth, 0x54, sha256(hashed)).passed();
    }
    bool authUser(const std::string& pw) { return writeCommand(h, kAuth, 0x55, sha256(pw)).passed(); }
    // Has nothing to send, so it goes out as a read, and the drive answers with data and a status.
    bool unAuth() { return readCommand(h, kAuth, 0x20, 128).passed(); }
    // 1 unlocked, 0 locked, -1 anything else or a failed transfer.
    int isUnlocked()
    {
        const Exchange ex = readCommand(h, kAuth, 0x40, 64);
        // The count is checked first because byte 20 of the payload exists only if a report came.
        if (!ex.passed() || ex.data.size() != 1)
            return -1;
        const std::uint8_t state = ex.payload()[20];
        return state == 3 ? 1 : state == 4 ? 0 : -1;
    }
    bool changeAdmin(const std::string& oldSent, const std::string& newSent)
    {
        // The old digest goes first, then the new: 64 bytes, which with header and zero bytes take
        // two data reports.
        return writeCommand(h, kAuth, 0x56, concat(sha256(oldSent), sha256(newSent))).passed();
    }
    bool changeUser(const std::string& oldPw, const std::string& newPw)
    {
        return writeCommand(h, kAuth, 0x57, concat(sha256(oldPw), sha256(newPw))).passed();
    }
    bool addUser(const std::string& adminSent, const std::string& userPw)
    {
        return writeCommand(h, kAuth, 0x52, concat(sha256(adminSent), sha256(userPw))).passed();
    }
    bool removeUser() { return readCommand(h, kAuth, 0x53, 128).passed(); }
    bool setReadAddress(std::uint32_t a) { return writeCommand(h, kStorage, 0xA4, offsetBytes(a)).passed(); }
    bool setWriteAddress(std::uint32_t a) { return writeCommand(h, kStorage, 0xA6, offsetBytes(a)).passed(); }
    bool eraseSector(std::uint32_t a) { return writeCommand(h, kStorage, 0xA7, offsetBytes(a)).passed(); }
    bool writeChunk(const Bytes& chunk) { return writeCommand(h, kStorage, 0xA3, chunk).passed(); }
    // The chunk, or empty when the read failed.
    Bytes readChunk()
    {
        const Exchange ex = readCommand(h, kStorage, 0xA1, 256);
        // The 16-byte header and 256 bytes of data need five reports, 320 bytes of payload; the
        // last 48 are no part of the chunk.
        if (!ex.passed() || ex.data.size() != 5)
            return {};
        const Bytes payload = ex.payload();
        return Bytes(payload.begin() + 16, payload.begin() + 272);
    }
};

} // namespace tbmtest
