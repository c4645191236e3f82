// SCSI pass-through to the drive's virtual CD unit.
#include "scsi/ScsiTransport.h"

#include "sdk/SdkResult.h"

#include "platform/SystemErrors.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

namespace
{

using platform::kInvalidScsiHandle;
using platform::ScsiHandle;
namespace scsi = platform::scsi;

// Process-wide, like the HID sessions.
std::array<ScsiHandle, ScsiTransport::kHandleCount> scsiHandles = {kInvalidScsiHandle, kInvalidScsiHandle,
                                                                   kInvalidScsiHandle};

constexpr std::uint8_t kIdentifyOpcode = 0xE5;
constexpr std::uint8_t kEnableOpcode = 0xE8;
constexpr std::uint8_t kBlockOpcode = 0xDD;
constexpr std::uint8_t kBlockRead = 1;
constexpr std::uint8_t kBlockWrite = 2;
constexpr std::uint32_t kIdentifyMinimumReturned = 196;
constexpr std::uint32_t kTimeoutSeconds = 2;

// Little-endian whatever the host's byte order: 0x1234 is stored as 34 12. The header fields use
// this order, the block numbers in the command block do not.
void put16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Block numbers in the command block go most significant byte first: 0x00000102 is stored as 00 00
// 01 02.
void putBigEndian32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t get32(const std::uint8_t* at)
{
    // Each byte is widened before its shift; a plain byte would be promoted to signed int, where a
    // shift by 24 can reach the sign bit.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

// Answers 0 to 127, leaving the top bit for identifyTags to set.
std::uint8_t nextTagSeed()
{
    // Seeded from the clock once, on the first call; later calls only step it. Being atomic, it
    // hands each caller its own step.
    static std::atomic<unsigned> counter{
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return static_cast<std::uint8_t>((counter.fetch_add(0x9E3779B9u) >> 13) & 0x7F);
}

// "\\\\?\\Volume{...}\\" -> the unit's device path, as the identify scan
// forms it; empty for a name of another form.
bool unitPathOfVolume(const std::string& volumeName, std::string& path)
{
    const std::string prefix = "\\\\?\\";
    // Requires at least one character between the prefix and the closing backslash, so the
    // substrings below are not empty.
    if (volumeName.size() <= prefix.size() + 1 || volumeName.compare(0, prefix.size(), prefix) != 0 ||
        volumeName.back() != '\\')
        return false;
    const std::string bare = volumeName.substr(0, volumeName.size() - 1);
    std::string dosDevice;
    const std::string devicePrefix = "\\Device\\";
    if (platform::Volumes::instance().queryDosDevice(bare.substr(prefix.size()), dosDevice) &&
        dosDevice.compare(0, devicePrefix.size(), devicePrefix) == 0)
        path = "\\\\.\\" + dosDevice.substr(devicePrefix.size());
    else
        path = bare;
    return true;
}

} // namespace

// An index out of range answers the same value as a free entry, so callers need a single test.
ScsiHandle ScsiTransport::handle(int index)
{
    return index >= 0 && index < kHandleCount ? scsiHandles[index] : kInvalidScsiHandle;
}

// Takes the lowest free entry and answers its index. Finding the entry and filling it are separate
// steps without a lock, so calls must not overlap.
int ScsiTransport::open(const std::string& path)
{
    int entry = -1;
    for (int i = 0; i < kHandleCount && entry < 0; ++i)
        if (scsiHandles[i] == kInvalidScsiHandle)
            entry = i;
    if (entry < 0)
    {
        // No system call failed here, so the last error is set by hand for callers that report it.
        platform::setLastError(kTableFullError);
        return TOV_INSUFFICIENT_SPACE;
    }
    const ScsiHandle unit = platform::ScsiPassThrough::instance().open(path);
    if (unit == kInvalidScsiHandle)
        return TOV_ERROR;
    // Stored only after a successful open; a failed one leaves the entry free.
    scsiHandles[entry] = unit;
    return entry;
}

bool ScsiTransport::close(int index)
{
    const ScsiHandle unit = handle(index);
    if (unit == kInvalidScsiHandle)
        return false;
    platform::ScsiPassThrough::instance().close(unit);
    // Frees the entry for the next open and makes a second close of the same index answer false.
    scsiHandles[index] = kInvalidScsiHandle;
    return true;
}

// dataArea is the room really allocated, dataLength what the header announces. send refuses a
// buffer whose area is smaller than the announced length.
std::vector<std::uint8_t> ScsiTransport::request(std::uint8_t cdbLength, bool dataIn,
                                                 std::uint32_t dataLength, std::size_t dataArea)
{
    std::vector<std::uint8_t> buffer(kHeaderAndSense + dataArea, 0);
    prepare(buffer, cdbLength, dataIn, dataLength);
    return buffer;
}

// The buffer must hold at least kHeaderAndSense bytes. The command block is cleared too, so
// callers fill it after this call, not before.
void ScsiTransport::prepare(std::vector<std::uint8_t>& buffer, std::uint8_t cdbLength, bool dataIn,
                            std::uint32_t dataLength)
{
    // The unit answers into the header and the sense area: a buffer used
    // again starts from zeros there, as a new one does.
    std::fill(buffer.begin(), buffer.begin() + kHeaderAndSense, std::uint8_t(0));
    put16(&buffer[scsi::kLength], scsi::kHeaderSize);
    buffer[scsi::kPathId] = 0;
    buffer[scsi::kTargetId] = 1;
    buffer[scsi::kLun] = 0;
    buffer[scsi::kCdbLength] = cdbLength;
    buffer[scsi::kSenseInfoLength] = kSenseLength;
    buffer[scsi::kDataIn] = dataIn ? 1 : 0;
    put32(&buffer[scsi::kDataTransferLength], dataLength);
    put32(&buffer[scsi::kTimeOutValue], kTimeoutSeconds);
    // Counted from the start of the buffer. identify and blockRead fetch their data at this same
    // offset, so the three must change together.
    put32(&buffer[scsi::kDataBufferOffset], kHeaderAndSense);
    put32(&buffer[scsi::kSenseInfoOffset], kSenseOffset);
}

// Tells two failures apart: TOV_ERROR when the call itself fails, kRefused when it went through
// but the unit answered a non-zero SCSI status. *returned is set in the second case as well, but
// not in the first.
int ScsiTransport::send(ScsiHandle unit, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                        std::uint32_t* returned)
{
    // The answer may fill the whole data area the request names, never more
    // than the buffer holds.
    const std::uint32_t outputLength =
        static_cast<std::uint32_t>(kHeaderAndSense) + get32(&buffer[scsi::kDataTransferLength]);
    if (outputLength > buffer.size())
        return TOV_INVALID_ARG;
    std::uint32_t bytesReturned = 0;
    if (!platform::ScsiPassThrough::instance().send(unit, buffer, inputLength, outputLength, bytesReturned))
        return TOV_ERROR;
    if (returned)
        *returned = bytesReturned;
    return buffer[scsi::kScsiStatus] == 0 ? TOV_OK : kRefused;
}

// The two tags always differ. Seeds 5 and 6 give 0x85 and 0x86; seeds 5 and 5 give 0 and 0x85,
// because the second always has its top bit set and cannot be 0.
std::pair<std::uint8_t, std::uint8_t> ScsiTransport::identifyTags(std::uint8_t first, std::uint8_t second)
{
    const std::uint8_t a = static_cast<std::uint8_t>(0x80 | first);
    const std::uint8_t b = static_cast<std::uint8_t>(0x80 | second);
    return {a == b ? std::uint8_t(0) : a, b};
}

// Sends two fresh tags and accepts the unit only if its answer repeats them, so leftover or fixed
// data does not pass for a reply.
bool ScsiTransport::identify(ScsiHandle unit)
{
    const auto tags = identifyTags(nextTagSeed(), nextTagSeed());
    // The answer area holds the whole answer the request asks for.
    std::vector<std::uint8_t> buffer = request(10, true, kIdentifyLength, kIdentifyLength);
    buffer[scsi::kCdb + 0] = kIdentifyOpcode;
    buffer[scsi::kCdb + 3] = tags.first;
    buffer[scsi::kCdb + 4] = tags.second;
    buffer[scsi::kCdb + 8] = 0x80;
    std::uint32_t returned = 0;
    // A short answer is rejected before its fields are looked at.
    if (send(unit, buffer, scsi::kHeaderSize, &returned) != TOV_OK || returned < kIdentifyMinimumReturned)
        return false;
    const std::uint8_t* data = buffer.data() + kHeaderAndSense;
    const unsigned size = data[14] | data[15] << 8;
    // Eleven bytes compare the ten characters and their terminating zero. The size is
    // little-endian: bytes 00 02 mean 512, which is within the limits.
    return std::memcmp(data, "eSATA-AAPT", 11) == 0 && data[12] == tags.first && data[13] == tags.second &&
           size >= 100 && size <= 4096;
}

// Fills out with zero-terminated paths, closed by one more zero, and answers their count.
// *inOutLen comes back as the bytes used without that last zero. With no match it becomes 0 and
// out is left untouched.
int ScsiTransport::identifyScan(char* out, unsigned* inOutLen)
{
    if (!out || !inOutLen)
        return TOV_INVALID_ARG;
    std::vector<std::string> volumes;
    if (!platform::Volumes::instance().listVolumes(volumes))
        return TOV_ERROR;
    const unsigned capacity = *inOutLen;
    unsigned used = 0;
    int count = 0;
    for (const std::string& volumeName : volumes)
    {
        std::string path;
        if (!unitPathOfVolume(volumeName, path))
        {
            // A volume name of unknown form ends the whole scan, whereas a unit that cannot be
            // opened or does not identify itself is merely skipped.
            platform::setLastError(platform::error::kInvalidParameter);
            *inOutLen = used;
            return TOV_ERROR;
        }
        const ScsiHandle unit = platform::ScsiPassThrough::instance().open(path);
        if (unit == kInvalidScsiHandle)
            continue;
        const bool answered = identify(unit);
        platform::ScsiPassThrough::instance().close(unit);
        if (!answered)
            continue;
        // The 2 covers the path's own zero and the closing one. A path of 10 characters needs 12
        // bytes but advances used by 11, so the next path overwrites the closing zero. used
        // therefore stays below capacity after each path, and the subtraction cannot wrap.
        if (capacity - used < path.size() + 2)
        {
            *inOutLen = used;
            return TOV_INSUFFICIENT_SPACE;
        }
        std::memcpy(out + used, path.c_str(), path.size() + 1);
        used += static_cast<unsigned>(path.size()) + 1;
        out[used] = 0;
        ++count;
    }
    *inOutLen = used;
    return count;
}

int ScsiTransport::writeEnable(int index, int flag)
{
    const ScsiHandle unit = handle(index);
    if (unit == kInvalidScsiHandle)
        return TOV_INVALID_ARG;
    std::vector<std::uint8_t> buffer = request(16, true, kEnableLength, kEnableLength);
    buffer[scsi::kCdb + 0] = kEnableOpcode;
    // The sense is inverted on the wire: a non-zero flag sends 0, a zero flag sends 1.
    buffer[scsi::kCdb + 1] = flag ? 0 : 1;
    return send(unit, buffer, scsi::kHeaderSize);
}

// Reads one block. out must have room for kBlockSize bytes and is written only on success.
int ScsiTransport::blockRead(int index, std::uint32_t block, std::uint8_t* out)
{
    const ScsiHandle unit = handle(index);
    if (unit == kInvalidScsiHandle || !out)
        return TOV_INVALID_ARG;
    if (block >= kBlockCount)
        return TOV_INSUFFICIENT_SPACE;
    std::vector<std::uint8_t> buffer = request(16, true, kBlockSize, kBlockSize);
    buffer[scsi::kCdb + 0] = kBlockOpcode;
    buffer[scsi::kCdb + 1] = kBlockRead;
    putBigEndian32(&buffer[scsi::kCdb + 2], block);
    // Low byte of the block count, which blockWrite spreads over bytes 7 and 8.
    buffer[scsi::kCdb + 8] = 1;
    const int result = send(unit, buffer, scsi::kHeaderSize);
    if (result == TOV_OK)
        std::memcpy(out, buffer.data() + kHeaderAndSense, kBlockSize);
    return result;
}

int ScsiTransport::blockWrite(int index, std::uint32_t first, std::uint32_t count, const std::uint8_t* buffer)
{
    constexpr std::uint32_t kAll = 0xFFFFFFFFu;
    // All three marks must match, and buffer is tested before get32 reads it. count is ignored in
    // this form.
    if (index == -1 && first == kAll && buffer && get32(buffer) == kAll)
    {
        // The read request form: index and block in the buffer, the block
        // read behind its first 16 bytes.
        std::uint8_t* request = const_cast<std::uint8_t*>(buffer);
        // Both numbers are little-endian. The reply is written into the caller's buffer despite
        // its const type, so that memory must be writable and hold 16 + kBlockSize bytes.
        return blockRead(static_cast<int>(get32(request + 4)), get32(request + 8), request + 16);
    }
    if (!buffer || count == 0)
        return TOV_INVALID_ARG;
    // The last block of a full image (first + count == kBlockCount) is valid.
    if (first >= kBlockCount || count > kBlockCount || std::uint64_t(first) + count > kBlockCount)
        return TOV_INSUFFICIENT_SPACE;
    // Looked up after the range test, so a bad range on a closed index answers
    // TOV_INSUFFICIENT_SPACE.
    const ScsiHandle unit = handle(index);
    if (unit == kInvalidScsiHandle)
        return TOV_INVALID_ARG;
    // The port driver's direct form: each piece goes from the caller's image
    // as it lies, and one buffer holds the header and sense of every request.
    std::vector<std::uint8_t> req(kHeaderAndSense, 0);
    // Sends pieces of at most kBlocksPerRequest blocks; one block more than that limit takes two
    // requests. The first failure ends the loop, and the pieces sent before it are not undone.
    while (count > 0)
    {
        const std::uint32_t blocks = count > kBlocksPerRequest ? kBlocksPerRequest : count;
        const std::uint32_t bytes = blocks * kBlockSize;
        // Repeated for each piece, since it clears the previous status and command block.
        prepare(req, 16, false, bytes);
        req[scsi::kCdb + 0] = kBlockOpcode;
        req[scsi::kCdb + 1] = kBlockWrite;
        putBigEndian32(&req[scsi::kCdb + 2], first);
        // The count travels as 16 bits, high byte first: 0x0120 goes as 01 20. kBlocksPerRequest
        // must not exceed 65535.
        req[scsi::kCdb + 7] = static_cast<std::uint8_t>(blocks >> 8);
        req[scsi::kCdb + 8] = static_cast<std::uint8_t>(blocks);
        std::uint32_t returned = 0;
        if (!platform::ScsiPassThrough::instance().sendDataOut(
                unit, req, static_cast<std::uint32_t>(kHeaderAndSense), buffer, returned))
            return TOV_ERROR;
        const int result = req[scsi::kScsiStatus] == 0 ? TOV_OK : kRefused;
        if (result != TOV_OK)
            return result;
        first += blocks;
        count -= blocks;
        buffer += bytes;
    }
    return TOV_OK;
}
