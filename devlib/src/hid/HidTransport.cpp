// The HID transport of the drive's vendor commands.
#include "hid/HidTransport.h"

#include "hid/TextCodec.h"
#include "hid/VendorCommand.h"
#include "log/TraceLog.h"
#include "sdk/SdkResult.h"

#include "platform/Clock.h"
#include "platform/SystemErrors.h"

#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

using platform::HidBus;
using platform::HidHandle;
using platform::kInvalidHidHandle;
using Report = HidBus::Report;

// Process-wide: every wrapper's worker shares the three sessions.
std::array<HidHandle, HidTransport::kSessionCount> sessionHandles = {kInvalidHidHandle, kInvalidHidHandle,
                                                                     kInvalidHidHandle};

// Stores the low byte first whatever the byte order of the host: 0x00000110 becomes 10 01 00 00.
// The caller provides room for four bytes.
void putLittleEndian32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A whole report with a zero report ID, wiped when it goes: data reports
// carry password hashes.
struct WipedReport
{
    Report bytes{};
    // A plain fill of an object about to be destroyed may be optimised away; SecureWipeArray is
    // not.
    ~WipedReport() { CryptoPP::SecureWipeArray(bytes.data(), bytes.size()); }
};

// Builds the report that opens an exchange in either direction. transferLength is the length of
// the data stage that follows, not of this report, and block must hold kBlockSize bytes.
void buildCommandReport(Report& report, bool write, std::uint32_t transferLength, const std::uint8_t* block)
{
    // Bytes not set below must be zero, among them the report ID in byte 0.
    report.fill(0);
    std::memcpy(report.data() + vendor::kSignatureAt, "USBC", 4);
    putLittleEndian32(report.data() + vendor::kTagAt, write ? vendor::kWriteTag : vendor::kReadTag);
    putLittleEndian32(report.data() + vendor::kTransferLengthAt, transferLength);
    report[vendor::kFlagsAt] = write ? vendor::kWriteFlags : vendor::kReadFlags;
    report[vendor::kLunAt] = 0;
    report[vendor::kBlockLengthAt] = static_cast<std::uint8_t>(vendor::kBlockSize);
    std::memcpy(report.data() + vendor::kBlockAt, block, vendor::kBlockSize);
}

// "USBS" followed by a zero byte.
bool isStatusReport(const Report& report)
{
    // Offset 1 skips the report ID, and the fifth byte compared is the literal's own terminating
    // zero.
    return std::memcmp(report.data() + 1, "USBS", 5) == 0;
}

// A status report that says the drive refused the command.
bool refused(const Report& report)
{
    return report[vendor::kStatusCodeAt] != 0;
}

// Call it straight after the failed close, because it reads the last system error, which a later
// call may replace.
void printCloseFailure(HidHandle handle)
{
    std::printf("TOV_FL_closeSession CloseHandle for %ldfailed with GetLastError = %u\n",
                static_cast<long>(handle), platform::lastError());
}

void yieldProcessor()
{
    platform::Clock::instance().sleepMs(0);
}

// digest needs 32 bytes of room. A negative length would turn into a huge size here, so callers
// run validPassword first.
void sha256(const std::uint8_t* bytes, int length, std::uint8_t* digest)
{
    CryptoPP::SHA256 hash;
    hash.CalculateDigest(digest, bytes, static_cast<std::size_t>(length));
}

// A null pointer passes only together with length 0, so an empty password is accepted and hashed
// as empty input.
bool validPassword(const std::uint8_t* password, int length)
{
    return length >= 0 && (password || length == 0);
}

} // namespace

// Numbers out of range, such as -1 or 3, give the same invalid handle as a free entry, so callers
// need just one test.
HidHandle HidTransport::sessionHandle(int session)
{
    return session >= 0 && session < kSessionCount ? sessionHandles[session] : kInvalidHidHandle;
}

int HidTransport::sendReport(HidHandle handle, const Report& report)
{
    const platform::IoStatus status = writer_.write(handle, report, kReportTimeoutMs);
    if (status == platform::IoStatus::Ok)
        return TOV_OK;
    if (status == platform::IoStatus::Failed)
    {
        // The cancel may overwrite the last error, so the cause of the failure is saved before it
        // and restored after it.
        const std::uint32_t error = platform::lastError();
        HidBus::instance().cancel(handle);
        platform::setLastError(error);
    }
    return TOV_ERROR;
}

// Waits for one report. Any outcome but Ok cancels the pending read, and the last error then tells
// the caller why.
int HidTransport::receiveReport(HidHandle handle, Report& report)
{
    const platform::IoStatus status = HidBus::instance().read(handle, report, kReportTimeoutMs);
    if (status == platform::IoStatus::Ok)
        return TOV_OK;
    // A timeout is given an error code of its own here; for other outcomes the system's code must
    // be fetched before the cancel.
    const std::uint32_t error =
        status == platform::IoStatus::TimedOut ? platform::error::kWaitTimeout : platform::lastError();
    HidBus::instance().cancel(handle);
    platform::setLastError(error);
    return TOV_ERROR;
}

// Runs a write exchange: command report, data stream, then one status report. TOV_REFUSED means
// the drive answered with a nonzero status code, TOV_ERROR that the exchange broke down or the
// answer was no status report.
int HidTransport::TOV_FL_WRITE(HidHandle handle, const std::uint8_t* block, const std::uint8_t* data,
                               int* len)
{
    // *len counts 16 bytes more than data holds, as transact sets it: 48 for a 32-byte hash. A
    // value below 16 would wrap around.
    const std::size_t n = static_cast<std::size_t>(*len) - 16;
    const std::size_t streamLength = n + vendor::kStreamHeaderSize + vendor::kStreamTrailerSize;

    WipedReport report;
    buildCommandReport(report.bytes, true, static_cast<std::uint32_t>(streamLength), block);
    if (sendReport(handle, report.bytes) != TOV_OK)
        return TOV_ERROR;

    // Rounds up, so a partly filled last payload still gets a report. The command report announces
    // the length without this padding.
    const std::size_t reports = (streamLength + vendor::kPayloadSize - 1) / vendor::kPayloadSize;
    // Zeroed: the trailer and the tail of the last report are zeros.
    CryptoPP::SecByteBlock stream(nullptr, reports * vendor::kPayloadSize);
    std::memcpy(stream.data(), "eSATA-AA", 8);
    stream[8] = 'U';
    stream[9] = 'P';
    // From here the header repeats fields of the command block: client, index, value and the two
    // length bytes, high byte first. A 32-byte hash gives 0x00 and 0x30, which is 48.
    stream[10] = block[2];
    stream[11] = 0;
    stream[12] = block[3];
    stream[13] = block[4];
    stream[14] = block[7];
    stream[15] = block[8];
    std::memcpy(stream.data() + vendor::kStreamHeaderSize, data, n);
    for (std::size_t i = 0; i < reports; ++i)
    {
        report.bytes.fill(0);
        std::memcpy(report.bytes.data() + 1, stream.data() + i * vendor::kPayloadSize, vendor::kPayloadSize);
        if (sendReport(handle, report.bytes) != TOV_OK)
            return TOV_ERROR;
    }

    Report answer{};
    if (receiveReport(handle, answer) != TOV_OK)
        return TOV_ERROR;
    // Dumped before the check, so an unexpected answer reaches the trace as well.
    tracelog::dumpStatusReport(answer.data() + 1);
    if (!isStatusReport(answer))
        return TOV_ERROR;
    return refused(answer) ? TOV_REFUSED : TOV_OK;
}

// Runs a read exchange: one command report, then data reports until a status report ends it.
// *capacity must not exceed the receive buffer, since that many bytes are copied on success;
// received, if given, gets the count the drive really sent.
int HidTransport::TOV_FL_READ(HidHandle handle, const std::uint8_t* block, std::uint8_t* out, int* capacity,
                              int* received)
{
    Report report{};
    buildCommandReport(report, false, vendor::kReadTransferLength, block);
    if (sendReport(handle, report) != TOV_OK)
        return TOV_ERROR;

    // Zeroed, so that a short reply shows nothing but zeros past its end.
    std::vector<std::uint8_t> receiveBuffer(vendor::kReceiveBufferSize, 0);
    std::size_t dataReports = 0;
    for (;;)
    {
        if (receiveReport(handle, report) != TOV_OK)
            return TOV_ERROR;
        if (isStatusReport(report))
            break;
        // Reports beyond the buffer are counted but not stored. The loop still runs on to the
        // status report, and the size below shows the full amount.
        if (dataReports < vendor::kReceiveReports)
            std::memcpy(receiveBuffer.data() + dataReports * vendor::kPayloadSize, report.data() + 1,
                        vendor::kPayloadSize);
        ++dataReports;
    }
    const std::size_t size = dataReports * vendor::kPayloadSize;
    // Tested before the refusal, so an oversized reply gives TOV_INSUFFICIENT_SPACE whatever the
    // status code, with the needed size in *capacity.
    if (size > static_cast<std::size_t>(*capacity))
    {
        *capacity = static_cast<int>(size);
        return TOV_INSUFFICIENT_SPACE;
    }
    if (refused(report))
        return TOV_REFUSED;
    std::memcpy(out, receiveBuffer.data(), static_cast<std::size_t>(*capacity));
    if (received)
        *received = static_cast<int>(size);
    return TOV_OK;
}

// The common path of the vendor commands. It writes when writeLen is nonzero and data is given,
// and otherwise reads *readLen bytes into data. The session must be open. A write leaves *writeLen
// raised by 16, so callers pass a local variable.
int HidTransport::transact(int session, std::uint8_t client, std::uint8_t index, std::uint8_t value,
                           std::uint8_t* data, int* readLen, int* writeLen)
{
    const HidHandle handle = sessionHandle(session);
    if (handle == kInvalidHidHandle)
        return TOV_INVALID_ARG;
    const bool write = writeLen && *writeLen != 0 && data;
    const int n = write ? *writeLen : (readLen ? *readLen : 0);
    // n + 16 has to fit the block's two length bytes: the largest n is 65519, which gives 65535. A
    // read of no bytes may have a null buffer.
    if (n < 0 || n > 0xFFFF - 16 || (!write && n > 0 && !data))
        return TOV_INVALID_ARG;

    std::uint8_t block[vendor::kBlockSize] = {vendor::kOpcode, 0, client, index, value, 0, 0, 0, 0, 0};
    // High byte first: n = 256 makes 272, or 0x0110, so block[7] is 0x01 and block[8] is 0x10.
    block[7] = static_cast<std::uint8_t>((n + 16) >> 8);
    block[8] = static_cast<std::uint8_t>((n + 16) & 0xFF);

    if (write)
    {
        *writeLen = n + 16;
        return TOV_FL_WRITE(handle, block, data, writeLen);
    }

    // Filled before the exchange, so after a failure or a short reply the caller finds 0x55 and
    // not its old contents.
    std::fill(data, data + n, 0x55);
    std::uint8_t reply[vendor::kTransactCapacity] = {};
    int capacity = vendor::kTransactCapacity;
    int received = 0;
    int result = TOV_FL_READ(handle, block, reply, &capacity, &received);
    if (result == TOV_OK)
    {
        // The requested length alone decides this: any read of exactly kChunkSize bytes takes its
        // data from kChunkReplyOffset onwards, other reads from the start of the reply.
        const int from = n == vendor::kChunkSize ? vendor::kChunkReplyOffset : 0;
        if (n == vendor::kChunkSize && received < from + n)
        {
            // A chunk reply that stops short would hand over filler as data.
            platform::setLastError(platform::error::kGenFailure);
            result = TOV_ERROR;
        }
        else
        {
            // Only bytes the drive sent; the rest keeps the 0x55 filler. A
            // read of no bytes may come without a buffer at all.
            const int available = std::max(0, std::min(received, capacity) - from);
            // The drive sends whole payloads, so more may have arrived than was asked for; the
            // surplus is dropped.
            const int count = std::min(n, available);
            if (count > 0)
                std::memcpy(data, reply + from, static_cast<std::size_t>(count));
        }
    }
    yieldProcessor();
    return result;
}

// Works in two modes. With a null out and *inOutLen 0 it stores the number of bytes a list needs;
// with a buffer it writes the paths, each ended by a zero character, and a further zero after the
// last. Lengths are in bytes although out holds 16-bit characters. The result is the number of
// matching drives or an error code.
int HidTransport::TOV_FL_enumerateDevices(char16_t* out, unsigned* inOutLen)
{
    if (!inOutLen)
        return TOV_INVALID_ARG;
    if (out && *inOutLen == 0)
    {
        std::printf("TOV_FL_enumerateDevices - Invalid inOutLen:  %u\n", 0u);
        return TOV_INVALID_ARG;
    }
    if (!out && *inOutLen != 0)
    {
        std::printf("TOV_FL_enumerateDevices = NULL outBuf\n");
        return TOV_INVALID_ARG;
    }
    const bool countMode = !out;

    std::vector<std::string> paths;
    const platform::EnumStatus listed = HidBus::instance().listInterfaces(paths);
    if (listed == platform::EnumStatus::SetUnavailable)
    {
        std::printf(
            "TOV_FL_enumerateDevices - Unable to obtain handle for the device information set handle, "
            "GetLastError:  %u\n",
            platform::lastError());
        return TOV_NO_DEVICE_SET;
    }
    if (listed != platform::EnumStatus::Ok)
    {
        std::printf("SetupDiEnumDeviceInterfaces failed.  Index = %zu\n", paths.size());
        return TOV_ERROR;
    }

    const unsigned capacity = countMode ? 0 : *inOutLen;
    unsigned used = 0; // bytes filled in fill mode
    // Starts at 1 for the zero that ends the list. Paths of 10 and 12 characters need 1 + 11 + 13
    // = 25 characters, reported as 50 bytes.
    unsigned needed = 1;
    int found = 0;
    int error = 0;
    for (const std::string& path : paths)
    {
        const std::u16string widePath = textcodec::toUtf16(path);
        // Attributes can be read only through an open handle. It takes no session entry and is
        // closed below; an interface that does not open is left out without an error.
        const HidHandle handle = TOV_FL_openSession(widePath);
        if (handle == kInvalidHidHandle)
            continue;
        platform::HidAttributes attributes;
        if (HidBus::instance().attributes(handle, attributes) && attributes.vendorId == vendor::kVendorId &&
            attributes.productId == vendor::kProductId)
        {
            ++found;
            if (countMode)
                needed += static_cast<unsigned>(widePath.size()) + 1;
            else if (error == 0)
            {
                const std::size_t bytes = widePath.size() * 2;
                // The 4 bytes are this path's terminator and the list's. With 50 bytes and paths
                // of 10 and 12 characters, the first brings used to 22, the second needs exactly
                // the remaining 28 and brings it to 48, and the final fill zeroes the last two.
                // The first comparison keeps the unsigned subtraction from wrapping.
                if (capacity < used || capacity - used < bytes + 4)
                {
                    std::printf("TOV_FL_enumerateDevices - Buffer overflow\n");
                    error = TOV_INSUFFICIENT_SPACE;
                }
                else
                {
                    std::memcpy(reinterpret_cast<std::uint8_t*>(out) + used, widePath.data(), bytes);
                    used += static_cast<unsigned>(bytes);
                    std::memset(reinterpret_cast<std::uint8_t*>(out) + used, 0, 2);
                    used += 2;
                }
            }
        }
        if (!HidBus::instance().close(handle))
            printCloseFailure(handle);
    }
    if (countMode)
        *inOutLen = needed * 2;
    else if (error == 0)
        std::memset(reinterpret_cast<std::uint8_t*>(out) + used, 0, capacity - used);
    return error != 0 ? error : found;
}

// Counts first, then fills a buffer of its own and copies the list out only if it fits. A result
// of 0 means success or no drive at all, so look at *capacity, which is 0 whenever nothing was
// copied. If the caller's buffer is too small, the result is the positive number of drives.
int HidTransport::listDevicePaths(char16_t* out, unsigned* capacity)
{
    constexpr unsigned kFillBufferBytes = 8200;
    unsigned size = 0;
    const int counted = TOV_FL_enumerateDevices(nullptr, &size);
    yieldProcessor();
    if (counted < 0)
    {
        *capacity = 0;
        return counted;
    }
    std::vector<char16_t> fill(kFillBufferBytes / 2, 0);
    // A drive that arrives after the count can make the list outgrow this capacity; the fill then
    // returns TOV_INSUFFICIENT_SPACE, which is passed on.
    unsigned fillCapacity = std::min(size, kFillBufferBytes);
    const int found = TOV_FL_enumerateDevices(fill.data(), &fillCapacity);
    int result = found;
    // Drives that left between the passes can make the count larger than
    // the fill buffer while the fill itself succeeded: its list then ends
    // inside that buffer, and nothing past it may be copied.
    const unsigned listed = std::min(size, fillCapacity);
    // The caller's room is compared with the size from the first pass, even if the fill found
    // fewer drives.
    if (found > 0 && size <= *capacity)
    {
        std::memcpy(out, fill.data(), listed);
        *capacity = listed;
        result = 0;
    }
    else
        *capacity = 0;
    yieldProcessor();
    return result;
}

HidHandle HidTransport::TOV_FL_openSession(const std::u16string& path)
{
    return HidBus::instance().open(textcodec::fromUtf16(path));
}

// Returns the entry number, 0 to 2, that the other methods take as session, or an error code.
int HidTransport::openSession(const char* path)
{
    if (!path)
        return TOV_INVALID_ARG;
    const std::u16string widePath = textcodec::toUtf16(path);
    int entry = -1;
    for (int i = 0; i < kSessionCount && entry < 0; ++i)
        if (sessionHandles[i] == kInvalidHidHandle)
            entry = i;
    // Checked before opening, so a full table leaves no handle behind to close.
    if (entry < 0)
        return TOV_INSUFFICIENT_SPACE;
    const HidHandle handle = TOV_FL_openSession(widePath);
    if (handle == kInvalidHidHandle)
        return TOV_ERROR;
    sessionHandles[entry] = handle;
    return entry;
}

// Closing a free or unknown session counts as success, so it may be repeated.
int HidTransport::closeSession(int session)
{
    const HidHandle handle = sessionHandle(session);
    if (handle == kInvalidHidHandle)
        return TOV_OK;
    if (!HidBus::instance().close(handle))
        printCloseFailure(handle);
    // The entry is freed even when the close failed; otherwise it would stay taken.
    sessionHandles[session] = kInvalidHidHandle;
    return TOV_OK;
}

// Gives 1 for unlocked, 0 for locked and -1 for a state it does not know; if the exchange fails,
// the result of transact is returned instead.
int HidTransport::isUnlocked(int session)
{
    std::uint8_t reply[vendor::kIsUnlocked.n];
    std::memset(reply, 0xDB, sizeof reply);
    int readLen = vendor::kIsUnlocked.n;
    const int result =
        transact(session, vendor::kIsUnlocked.client, vendor::kIsUnlocked.index, 0, reply, &readLen, nullptr);
    if (result != TOV_OK)
        return result;
    // If the reply ends before this byte, transact's filler 0x55 is found here and leads to the
    // default case.
    switch (reply[20])
    {
    case 3:
        return 1;
    case 4:
        return 0;
    default:
        return -1;
    }
}

// Sends the 32-byte SHA-256 of the password, not its text; index selects the command. The digest's
// block wipes itself when freed.
int HidTransport::sendPasswordHash(int session, const std::uint8_t* password, int length, std::uint8_t index)
{
    if (!validPassword(password, length))
        return TOV_INVALID_ARG;
    CryptoPP::SecByteBlock digest(CryptoPP::SHA256::DIGESTSIZE);
    sha256(password, length, digest.data());
    int writeLen = static_cast<int>(digest.size());
    return transact(session, vendor::kClientAuth, index, 0, digest.data(), nullptr, &writeLen);
}

// Both passwords are checked before either is hashed. The digests travel in one 64-byte write,
// first in bytes 0 to 31 and second in 32 to 63, so the order of the arguments matters.
int HidTransport::sendPasswordHashPair(int session, const std::uint8_t* first, int firstLength,
                                       const std::uint8_t* second, int secondLength, std::uint8_t index)
{
    if (!validPassword(first, firstLength) || !validPassword(second, secondLength))
        return TOV_INVALID_ARG;
    CryptoPP::SecByteBlock digests(2 * CryptoPP::SHA256::DIGESTSIZE);
    sha256(first, firstLength, digests.data());
    sha256(second, secondLength, digests.data() + CryptoPP::SHA256::DIGESTSIZE);
    int writeLen = static_cast<int>(digests.size());
    return transact(session, vendor::kClientAuth, index, 0, digests.data(), nullptr, &writeLen);
}

int HidTransport::sendStoreOffset(int session, int offset, std::uint8_t index)
{
    // Only starts of whole chunks up to the last one pass; a negative offset is refused before the
    // remainder is taken.
    if (offset < 0 || offset % vendor::kChunkSize != 0 || offset > vendor::kLastChunkOffset)
        return TOV_INVALID_ARG;
    // High byte first, unlike the numbers in the command report: 0x00012300 is sent as 00 01 23
    // 00.
    std::uint8_t data[4] = {static_cast<std::uint8_t>(offset >> 24), static_cast<std::uint8_t>(offset >> 16),
                            static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)};
    int writeLen = 4;
    return transact(session, vendor::kClientStorage, index, 0, data, nullptr, &writeLen);
}

// For commands whose reply does not matter, only whether they succeed. n must not be negative,
// since it sizes the buffer.
int HidTransport::readAndDrop(int session, std::uint8_t client, std::uint8_t index, int n)
{
    std::vector<std::uint8_t> reply(static_cast<std::size_t>(n));
    int readLen = n;
    return transact(session, client, index, 0, reply.data(), &readLen, nullptr);
}

// chunk needs room for kReadChunk.n bytes; after a failed exchange it holds filler, so use it only
// on TOV_OK.
int HidTransport::readChunk(int session, std::uint8_t* chunk)
{
    int readLen = vendor::kReadChunk.n;
    return transact(session, vendor::kReadChunk.client, vendor::kReadChunk.index, 0, chunk, &readLen,
                    nullptr);
}

int HidTransport::writeChunk(int session, const std::uint8_t* chunk)
{
    // transact takes one non-const buffer for both directions, so the caller's constant data is
    // copied first.
    std::uint8_t copy[vendor::kChunkSize];
    std::memcpy(copy, chunk, sizeof copy);
    int writeLen = vendor::kWriteChunk.n;
    return transact(session, vendor::kWriteChunk.client, vendor::kWriteChunk.index, 0, copy, nullptr,
                    &writeLen);
}

// The caller offers at least 32 bytes and gets back in *inOutLen how many were copied, at most the
// full reply. The reply is read into a local buffer first, so a failure leaves out and *inOutLen
// as they were.
int HidTransport::identify(int session, std::uint8_t* out, unsigned* inOutLen)
{
    if (!out || !inOutLen || *inOutLen < 32)
        return TOV_INSUFFICIENT_SPACE;
    std::uint8_t reply[vendor::kIdentify.n];
    int readLen = vendor::kIdentify.n;
    const int result =
        transact(session, vendor::kIdentify.client, vendor::kIdentify.index, 0, reply, &readLen, nullptr);
    if (result == TOV_OK)
    {
        *inOutLen = std::min<unsigned>(*inOutLen, sizeof reply);
        std::memcpy(out, reply, *inOutLen);
    }
    return result;
}
