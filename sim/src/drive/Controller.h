// The drive controller's vendor commands: authentication, lock state,
// passwords, and the hidden area as flash (erase to 0xFF, writes clear bits).
#pragma once

#include "LockedDrive.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::drive
{

namespace client
{
constexpr std::uint8_t kIdentification = 0x00;
constexpr std::uint8_t kAuth = 0x30;
constexpr std::uint8_t kStorage = 0x40;
} // namespace client

struct CommandSpec
{
    std::uint8_t client = 0;
    std::uint8_t index = 0;
    bool read = false;            // data comes from the drive
    std::uint16_t n = 0;          // data length of the command
    std::uint16_t replyBytes = 0; // bytes of data reports a read answers with
};

constexpr std::size_t kStreamHeaderSize = 16;

// The 16-byte header that opens a data stream: "eSATA-AA", the direction
// ('U' 'P' from the host, 'D' 'N' from the drive), client, 0, index, value,
// and the command's length n + 16 big-endian.
std::array<std::uint8_t, kStreamHeaderSize> streamHeader(bool fromHost, std::uint8_t client,
                                                         std::uint8_t index, std::uint8_t value,
                                                         std::uint16_t length);

// The command a client and index name; null for an unknown one.
const CommandSpec* findCommand(std::uint8_t client, std::uint8_t index);

// Chunk addresses of one connection.
struct ChunkAddresses
{
    std::uint32_t read = 0;
    std::uint32_t write = 0;
};

struct CommandResult
{
    bool passed = false;
    std::vector<std::uint8_t> reply; // read commands: whole data reports' payloads
};

class Controller
{
public:
    Controller(LockedDrive& drive, ChunkAddresses& addresses);

    // Runs a command whose framing was checked; `data` holds the n data
    // bytes of a write command.
    CommandResult run(const CommandSpec& command, std::uint8_t value, const std::vector<std::uint8_t>& data);

private:
    bool authInit(const std::vector<std::uint8_t>& data);
    bool authAdmin(const std::vector<std::uint8_t>& data);
    bool authUser(const std::vector<std::uint8_t>& data);
    bool changeAdmin(const std::vector<std::uint8_t>& data);
    bool changeUser(const std::vector<std::uint8_t>& data);
    bool addUser(const std::vector<std::uint8_t>& data);
    bool setAddress(const std::vector<std::uint8_t>& data, std::uint32_t& address);
    bool eraseSector(const std::vector<std::uint8_t>& data);
    bool readChunk(std::vector<std::uint8_t>& reply);
    bool writeChunk(const std::vector<std::uint8_t>& data);
    void identify(std::vector<std::uint8_t>& reply);

    LockedDrive& drive_;
    ChunkAddresses& addresses_;
};

} // namespace sim::drive
