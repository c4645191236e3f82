// The drive controller's vendor commands.
#include "Controller.h"

#include "DriveFiles.h"
#include "sim/Drive.h"

#include <algorithm>
#include <cstring>

namespace sim::drive
{

namespace
{

// The auth client's reads report one of these two values in the byte at kLockStateOffset of the
// reply. That offset counts from the start of the whole reply, header included.
constexpr std::uint8_t kLockStateUnlocked = 3;
constexpr std::uint8_t kLockStateLocked = 4;
constexpr std::size_t kLockStateOffset = 20;
constexpr std::size_t kReplyHeaderSize = kStreamHeaderSize;
// The highest address at which a full chunk still fits. setAddress, readChunk and writeChunk all
// test against it, which keeps their copies inside the hidden area.
constexpr std::uint32_t kLastChunkAddress = kHiddenAreaSize - kHiddenChunkSize;

// findCommand takes the first row that matches, so a client and index pair must appear once. A new
// row also needs its own case in run, or the command falls through to the default branch and does
// nothing.
const CommandSpec kCommands[] = {
    {client::kAuth, 0x01, false, 32, 0},      // AuthInit
    {client::kAuth, 0x54, false, 32, 0},      // AuthAdmin
    {client::kAuth, 0x55, false, 32, 0},      // AuthUser
    {client::kAuth, 0x20, true, 128, 128},    // UnAuth
    {client::kAuth, 0x40, true, 64, 64},      // isUnlocked
    {client::kAuth, 0x56, false, 64, 0},      // ChangePasswordAdmin
    {client::kAuth, 0x57, false, 64, 0},      // ChangePasswordUser
    {client::kAuth, 0x52, false, 64, 0},      // AddUserPassword
    {client::kAuth, 0x53, true, 128, 128},    // RemoveUserPassword
    {client::kStorage, 0xA4, false, 4, 0},    // setReadAddress
    {client::kStorage, 0xA6, false, 4, 0},    // setWriteAddress
    {client::kStorage, 0xA7, false, 4, 0},    // eraseSector
    {client::kStorage, 0xA1, true, 256, 320}, // readChunk: header, chunk, padding
    {client::kStorage, 0xA3, false, 256, 0},  // writeChunk
};

// The identification client answers whatever index it is asked with.
const CommandSpec kIdentify = {client::kIdentification, 0x00, true, 255, 256};

// Only a pointer reaches digestHex, so the caller must supply enough data after the offset. The
// commands that change or add a password carry two digests, one at 0 that proves the right to do
// it and the new one at 32.
std::string hashAt(const std::vector<std::uint8_t>& data, std::size_t offset)
{
    return files::digestHex(data.data() + offset);
}

// Needs at least four bytes. The bytes 00 01 02 00 give 0x00010200, or 66048. Each byte is widened
// to unsigned before the shift, since shifting a top byte of 0x80 or more as a plain int would
// reach the sign bit.
std::uint32_t bigEndian32(const std::vector<std::uint8_t>& data)
{
    return (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) | (std::uint32_t(data[2]) << 8) |
           std::uint32_t(data[3]);
}

bool loadHidden(const std::string& serial, std::string& area)
{
    if (!files::readFile(files::hiddenBin(serial), area))
        return false;
    // A short file is padded with 0xFF, the erased value, and a long one is cut, so callers can
    // index the whole area without checking its size.
    if (area.size() != kHiddenAreaSize)
        area.resize(kHiddenAreaSize, '\xFF');
    return true;
}

} // namespace

const CommandSpec* findCommand(std::uint8_t clientId, std::uint8_t index)
{
    if (clientId == client::kIdentification)
        return &kIdentify;
    for (const auto& command : kCommands)
        if (command.client == clientId && command.index == index)
            return &command;
    // Null means the pair is unknown. run takes its command by reference, so the caller has to
    // test for this first.
    return nullptr;
}

Controller::Controller(LockedDrive& drive, ChunkAddresses& addresses) : drive_(drive), addresses_(addresses)
{
}

// The length goes in high byte first: 272 is 0x0110, stored as 01 then 10. Byte 11 is never set
// and stays zero from the initialiser.
std::array<std::uint8_t, kStreamHeaderSize>
streamHeader(bool fromHost, std::uint8_t client, std::uint8_t index, std::uint8_t value, std::uint16_t length)
{
    std::array<std::uint8_t, kStreamHeaderSize> header{};
    std::memcpy(header.data(), "eSATA-AA", 8);
    header[8] = fromHost ? 'U' : 'D';
    header[9] = fromHost ? 'P' : 'N';
    header[10] = client;
    header[12] = index;
    header[13] = value;
    header[14] = std::uint8_t(length >> 8);
    header[15] = std::uint8_t(length & 0xFF);
    return header;
}

// Builds the reply's frame first, then dispatches to the method that does the work. A read refused
// for its value therefore still returns a reply of full size with a valid header, but its lock
// state byte stays zero, which is neither of the two states.
CommandResult Controller::run(const CommandSpec& command, std::uint8_t value,
                              const std::vector<std::uint8_t>& data)
{
    CommandResult result;
    if (command.read)
    {
        result.reply.assign(command.replyBytes, 0);
        // Every reply starts with the header a write's data phase carries,
        // marked as coming down.
        const auto header = streamHeader(false, command.client, command.index, value, command.n + 16);
        std::memcpy(result.reply.data(), header.data(), header.size());
    }
    // Every command of the auth and storage clients is sent with value 0;
    // another value names nothing this controller knows.
    if (value != 0 && command.client != client::kIdentification)
        return result;

    auto& state = drive_.state();
    // Client and index are packed into one number, client in the high byte: index 0xA4 of client 2
    // would be 0x2A4. The case labels are built the same way.
    switch (command.client << 8 | command.index)
    {
    case client::kAuth << 8 | 0x01:
        result.passed = authInit(data);
        break;
    case client::kAuth << 8 | 0x54:
        result.passed = authAdmin(data);
        break;
    case client::kAuth << 8 | 0x55:
        result.passed = authUser(data);
        break;
    case client::kAuth << 8 | 0x20:
        drive_.setUnlocked(false);
        result.passed = true;
        break;
    // Nothing to do here: the answer is the lock state byte filled in after the switch.
    case client::kAuth << 8 | 0x40:
        result.passed = true;
        break;
    case client::kAuth << 8 | 0x56:
        result.passed = changeAdmin(data);
        break;
    case client::kAuth << 8 | 0x57:
        result.passed = changeUser(data);
        break;
    case client::kAuth << 8 | 0x52:
        result.passed = addUser(data);
        break;
    case client::kAuth << 8 | 0x53:
        // Only arms the replacement: the user password stays valid until an
        // AddUserPassword proves the administrator password, so nobody can
        // take a user's password away without it.
        if (!state.userHash.empty())
            state.userRemovalArmed = true;
        result.passed = true;
        break;
    // setAddress leaves the address alone when it refuses, so the drive state is updated only on
    // success and the two copies stay equal.
    case client::kStorage << 8 | 0xA4:
        result.passed = setAddress(data, addresses_.read);
        if (result.passed)
            state.readAddress = addresses_.read;
        break;
    case client::kStorage << 8 | 0xA6:
        result.passed = setAddress(data, addresses_.write);
        if (result.passed)
            state.writeAddress = addresses_.write;
        break;
    case client::kStorage << 8 | 0xA7:
        result.passed = eraseSector(data);
        break;
    case client::kStorage << 8 | 0xA1:
        result.passed = readChunk(result.reply);
        break;
    case client::kStorage << 8 | 0xA3:
        result.passed = writeChunk(data);
        break;
    default:
        if (command.client == client::kIdentification)
        {
            identify(result.reply);
            result.passed = true;
        }
        break;
    }
    // Filled in after the command has run, so the host sees the lock state the command left
    // behind, not the one it found.
    if (command.client == client::kAuth && command.read)
        result.reply[kLockStateOffset] = state.unlocked ? kLockStateUnlocked : kLockStateLocked;
    return result;
}

bool Controller::authInit(const std::vector<std::uint8_t>& data)
{
    // A new administrator password re-initialises the drive: the user
    // password goes, the secure partition's key is replaced (its contents
    // are gone), and the drive locks. The hidden area stays.
    auto& state = drive_.state();
    state.adminHash = hashAt(data, 0);
    state.userHash.clear();
    state.userRemovalArmed = false;
    state.secureLabel.clear();
    drive_.setUnlocked(false);
    // The result tells only whether the secure folder was emptied; the changes to the state above
    // stand either way.
    return files::emptyFolder(files::secureFolder(drive_.serial()));
}

// A wrong password is a well-formed command the controller carries out: it
// answers "passed" and simply stays locked. The host learns the outcome from
// the lock state, and tells a wrong password apart from a refused command.
bool Controller::authAdmin(const std::vector<std::uint8_t>& data)
{
    if (hashAt(data, 0) == drive_.state().adminHash)
        drive_.setUnlocked(true);
    return true;
}

bool Controller::authUser(const std::vector<std::uint8_t>& data)
{
    const auto& state = drive_.state();
    // An empty hash means no user password is set, and then nothing unlocks here. A password whose
    // removal is armed still works.
    if (!state.userHash.empty() && hashAt(data, 0) == state.userHash)
        drive_.setUnlocked(true);
    return true;
}

bool Controller::changeAdmin(const std::vector<std::uint8_t>& data)
{
    auto& state = drive_.state();
    // Unlike authAdmin, a wrong current password is reported as a failed command, and so is a
    // locked drive.
    if (!state.unlocked || hashAt(data, 0) != state.adminHash)
        return false;
    state.adminHash = hashAt(data, 32);
    return true;
}

bool Controller::changeUser(const std::vector<std::uint8_t>& data)
{
    auto& state = drive_.state();
    if (!state.unlocked || state.userHash.empty() || hashAt(data, 0) != state.userHash)
        return false;
    state.userHash = hashAt(data, 32);
    // A changed password cancels an earlier RemoveUserPassword, so addUser cannot replace the new
    // one until removal is armed again.
    state.userRemovalArmed = false;
    return true;
}

bool Controller::addUser(const std::vector<std::uint8_t>& data)
{
    auto& state = drive_.state();
    const bool armed = state.userRemovalArmed;
    // Arming is good for one attempt. It is cleared before the administrator password is checked,
    // so a wrong password uses it up and RemoveUserPassword must be sent again.
    state.userRemovalArmed = false;
    if (hashAt(data, 0) != state.adminHash)
        return false;
    // With no user password set, no arming is needed; an existing one is replaced only if it was
    // armed.
    if (!state.userHash.empty() && !armed)
        return false;
    state.userHash = hashAt(data, 32);
    return true;
}

bool Controller::setAddress(const std::vector<std::uint8_t>& data, std::uint32_t& address)
{
    const std::uint32_t offset = bigEndian32(data);
    // The address must be the start of a chunk. kHiddenAreaSize itself is refused, being one chunk
    // beyond the last valid address.
    if (offset % kHiddenChunkSize != 0 || offset > kLastChunkAddress)
        return false;
    address = offset;
    return true;
}

bool Controller::eraseSector(const std::vector<std::uint8_t>& data)
{
    const std::uint32_t offset = bigEndian32(data);
    if (offset % kHiddenSectorSize != 0 || offset >= kHiddenAreaSize)
        return false;
    std::string area;
    if (!loadHidden(drive_.serial(), area))
        return false;
    // Sets every bit of the sector, after which writeChunk can store any value there. The bound
    // above checks only the start, so the area must be a whole number of sectors.
    std::fill(area.begin() + offset, area.begin() + offset + kHiddenSectorSize, '\xFF');
    return files::writeFileAtomic(files::hiddenBin(drive_.serial()), area);
}

bool Controller::readChunk(std::vector<std::uint8_t>& reply)
{
    // After the last chunk the address equals kHiddenAreaSize, so a further read fails instead of
    // wrapping round, until setReadAddress moves it back.
    if (addresses_.read > kLastChunkAddress)
        return false;
    std::string area;
    if (!loadHidden(drive_.serial(), area))
        return false;
    std::memcpy(reply.data() + kReplyHeaderSize, area.data() + addresses_.read, kHiddenChunkSize);
    // Moves on only after a successful copy, so consecutive reads walk through the area and a
    // failed one can be repeated at the same address.
    addresses_.read += kHiddenChunkSize;
    drive_.state().readAddress = addresses_.read;
    return true;
}

bool Controller::writeChunk(const std::vector<std::uint8_t>& data)
{
    if (addresses_.write > kLastChunkAddress)
        return false;
    // The whole area is loaded, changed and written back. Old and new bytes are combined with AND:
    // 0xF0 stored and 0x3C sent leave 0x30.
    std::string area;
    if (!loadHidden(drive_.serial(), area))
        return false;
    // Flash: a write can only clear bits; setting one back takes an erase.
    for (std::size_t i = 0; i < kHiddenChunkSize; ++i)
        area[addresses_.write + i] = static_cast<char>(std::uint8_t(area[addresses_.write + i]) & data[i]);
    if (!files::writeFileAtomic(files::hiddenBin(drive_.serial()), area))
        return false;
    // Reached only once the file is written, so a failed write leaves the address where it was for
    // another try.
    addresses_.write += kHiddenChunkSize;
    drive_.state().writeAddress = addresses_.write;
    return true;
}

// The two ids go in low byte first, unlike the length in the header. Bytes not set here keep the
// zeros run filled the reply with.
void Controller::identify(std::vector<std::uint8_t>& reply)
{
    std::uint8_t* out = reply.data() + kReplyHeaderSize;
    out[0] = kVendorId & 0xFF;
    out[1] = kVendorId >> 8;
    out[2] = kProductId & 0xFF;
    out[3] = kProductId >> 8;
    out[4] = 0x00; // firmware 1.00, BCD, little-endian
    out[5] = 0x01;
    const std::string& serial = drive_.serial();
    // At most 64 bytes are copied and no terminator is added; a shorter serial is followed by
    // zeros.
    std::memcpy(out + 16, serial.data(), std::min<std::size_t>(serial.size(), 64));
}

} // namespace sim::drive
