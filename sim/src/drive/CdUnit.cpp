// The drive's virtual CD unit over SCSI pass-through: identify, write
// enable, block read and block write, answered in the request buffer.
#include "CdUnitFiles.h"
#include "DriveFiles.h"
#include "LockedDrive.h"
#include "WireTrace.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sim::drive
{

namespace
{

// Request header offsets, as the port driver reads them.
constexpr std::size_t kLength = 0;
constexpr std::size_t kScsiStatus = 2;
constexpr std::size_t kCdbLength = 6;
constexpr std::size_t kSenseInfoLength = 7;
constexpr std::size_t kDataIn = 8;
// This field and the two offsets after it are four bytes wide, low byte first, as le32 and putLe32
// handle them.
constexpr std::size_t kDataTransferLength = 12;
constexpr std::size_t kDataBufferOffset = 20;
constexpr std::size_t kSenseInfoOffset = 24;
// Room for a command block of 16 bytes: 28 + 16 is 44, where the header ends. valid() refuses a
// longer one.
constexpr std::size_t kCdb = 28;
constexpr std::size_t kHeaderSize = 44;

constexpr std::uint8_t kGood = 0x00;
constexpr std::uint8_t kCheckCondition = 0x02;

constexpr std::uint8_t kIdentify = 0xE5;
constexpr std::uint8_t kWriteEnable = 0xE8;
constexpr std::uint8_t kBlockIo = 0xDD;
constexpr std::uint8_t kBlockRead = 1;
constexpr std::uint8_t kBlockWrite = 2;
constexpr std::uint32_t kMaxBlocksPerWrite = 12;
// The serial starts at byte 32 and takes at most 64 bytes, so it ends by 96 and fits.
constexpr std::size_t kIdentifyAnswer = 128;
// These two codes tell the caller that the request was not carried out at all. A command the unit
// refuses is reported as sense data in the buffer instead.
constexpr std::uint32_t kErrInvalidParameter = 87;
constexpr std::uint32_t kErrDeviceNotConnected = 1167;

// check() puts the key at byte 2 and the additional code at byte 12 of the sense data.
struct Sense
{
    std::uint8_t key = 0;
    std::uint8_t asc = 0;
};
constexpr Sense kInvalidOpcode{0x05, 0x20};
constexpr Sense kInvalidField{0x05, 0x24};
constexpr Sense kOutOfRange{0x05, 0x21};
constexpr Sense kWriteProtected{0x07, 0x27};

// The caller must make sure that four bytes exist at the offset; the header fields rely on the
// size check in valid().
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

void putLe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

// Numbers in a command block have the high byte first, unlike those in the header: 00 00 01 02 is
// block 258.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// One request laid out in its buffer.
class Request
{
public:
    // dataOut: the data of a request to the device in the port driver's
    // direct form, outside the buffer; null for the buffered form.
    Request(std::vector<std::uint8_t>& buffer, std::uint32_t inputLength, std::uint32_t outputLength,
            const std::uint8_t* dataOut = nullptr)
        : b_(buffer), in_(inputLength), out_(outputLength), dataOut_(dataOut)
    {
    }

    // Must pass before any other method is used, since the accessors index the buffer without
    // checks of their own.
    bool valid() const
    {
        if (b_.size() < kHeaderSize || in_ < kHeaderSize || in_ > b_.size() || out_ > b_.size())
            return false;
        // The stored length must be exactly 44, low byte first, and the command block must have 1
        // to 16 bytes.
        const std::uint16_t length = std::uint16_t(b_[kLength] | (b_[kLength + 1] << 8));
        if (length != kHeaderSize || b_[kCdbLength] == 0 || b_[kCdbLength] > 16)
            return false;
        // The direct form is accepted only for data to the device. Its data offset is not
        // examined, because the data lies outside the buffer.
        if (dataOut_)
            return !dataIn() && (!senseLength() || (senseOffset() >= kHeaderSize &&
                                                    senseOffset() + senseLength() <= b_.size()));
        // An offset equal to the buffer size is allowed and means an empty data area. A larger one
        // would make the subtraction in dataRoom() wrap.
        if (dataOffset() < kHeaderSize || dataOffset() > b_.size())
            return false;
        if (senseLength() && (senseOffset() < kHeaderSize || senseOffset() + senseLength() > b_.size()))
            return false;
        // Data to the device must have been handed over whole.
        return dataIn() || std::uint64_t(dataOffset()) + transferLength() <= in_;
    }

    const std::uint8_t* cdb() const { return b_.data() + kCdb; }
    bool dataIn() const { return b_[kDataIn] != 0; }
    std::uint32_t transferLength() const { return le32(b_, kDataTransferLength); }
    std::uint32_t dataOffset() const { return le32(b_, kDataBufferOffset); }
    std::uint32_t senseOffset() const { return le32(b_, kSenseInfoOffset); }
    std::uint8_t senseLength() const { return b_[kSenseInfoLength]; }
    // Room for data coming back: what the request asks for, within the
    // answer area the caller gave.
    std::size_t dataRoom() const
    {
        if (dataOut_)
            return 0;
        // An answer area that ends before the data gives 0 instead of wrapping: with the data at
        // 48, an output length of 100 leaves 52 bytes and one of 40 leaves none.
        const std::size_t area = out_ > dataOffset() ? out_ - dataOffset() : 0;
        return std::min<std::size_t>({transferLength(), area, b_.size() - dataOffset()});
    }
    std::uint8_t* data() { return b_.data() + dataOffset(); }
    const std::uint8_t* data() const { return b_.data() + dataOffset(); }
    // The data a request carries to the device, in either form.
    const std::uint8_t* sentData() const { return dataOut_ ? dataOut_ : data(); }
    bool direct() const { return dataOut_ != nullptr; }

    // Reports success and writes the number of bytes really moved over the requested transfer
    // length. For buffered data coming back, the returned count reaches to the end of that data:
    // 128 bytes at offset 80 make 208, capped by the output length. A buffered write returns only
    // what lies before its data.
    void good(std::size_t dataBytes)
    {
        b_[kScsiStatus] = kGood;
        b_[kSenseInfoLength] = 0;
        putLe32(b_, kDataTransferLength, std::uint32_t(dataBytes));
        returned_ = dataOut_ ? std::min<std::size_t>(out_, b_.size())
                             : std::min<std::size_t>(out_, dataOffset() + (dataIn() ? dataBytes : 0));
    }

    // Reports a refusal. The transfer length becomes 0, and the sense length is rewritten to what
    // was really stored.
    void check(Sense sense)
    {
        b_[kScsiStatus] = kCheckCondition;
        // Fixed-format sense data.
        std::uint8_t fixed[18] = {};
        fixed[0] = 0x70;
        fixed[2] = sense.key;
        // The number of bytes that follow byte 7: 18 in all less the first 8.
        fixed[7] = 10;
        fixed[12] = sense.asc;
        // The caller's sense length cuts the data short. With room for 8 bytes it gets the key but
        // not the additional code at byte 12.
        const std::size_t n = std::min<std::size_t>(senseLength(), sizeof fixed);
        std::memcpy(b_.data() + senseOffset(), fixed, n);
        b_[kSenseInfoLength] = std::uint8_t(n);
        putLe32(b_, kDataTransferLength, 0);
        returned_ =
            dataOut_ ? std::min<std::size_t>(out_, b_.size()) : std::min<std::size_t>(out_, dataOffset());
    }

    std::uint32_t returned() const { return std::uint32_t(returned_); }
    std::uint32_t inputLength() const { return in_; }

private:
    std::vector<std::uint8_t>& b_;
    std::uint32_t in_;
    std::uint32_t out_;
    const std::uint8_t* dataOut_;
    std::size_t returned_ = 0;
};

// Builds the whole answer first and then lets the drive's fault setting spoil one part of it, so
// each fault differs from a normal answer in that part alone. A setting that matches none of the
// modes leaves the answer as built.
void identify(LockedDrive& drive, Request& request)
{
    const std::string& mode = drive.faults().cdIdentify;
    if (mode == "check")
    {
        request.check(kInvalidOpcode);
        return;
    }
    std::uint8_t answer[kIdentifyAnswer] = {};
    std::memcpy(answer, "eSATA-AAPT", 10); // and a zero at 10
    // Two bytes of the command come back unchanged, so a host can match the answer to its own
    // request; the "tags" fault breaks just this.
    answer[12] = request.cdb()[3];
    answer[13] = request.cdb()[4];
    // The CD block size; hosts take it as the sign of a unit of the family.
    answer[14] = std::uint8_t(kCdBlockSize & 0xFF);
    answer[15] = std::uint8_t(kCdBlockSize >> 8);
    // The block count is stored low byte first, unlike the block numbers that hosts send in their
    // commands.
    for (int i = 0; i < 4; ++i)
        answer[16 + i] = std::uint8_t(kCdBlockCount >> (8 * i));
    answer[20] = kMaxBlocksPerWrite;
    const std::string& serial = drive.serial();
    // A longer serial is cut at 64 bytes; a shorter one is followed by the zeros the answer
    // started with.
    std::memcpy(answer + 32, serial.data(), std::min<std::size_t>(serial.size(), 64));
    // A caller with less room gets the beginning of the answer, and good() reports the shortened
    // length.
    std::size_t length = std::min(sizeof answer, request.dataRoom());
    if (mode == "signature")
        answer[9] = 'X';
    else if (mode == "tags")
    {
        // Flipping seven bits makes the byte differ from the one sent, whatever it was: 0x01
        // becomes 0x7E.
        answer[12] ^= 0x7F;
        answer[13] ^= 0x7F;
    }
    else if (mode == "size")
    {
        answer[14] = 50;
        answer[15] = 0;
    }
    else if (mode == "short")
        length = std::min<std::size_t>(length, 64);
    std::memcpy(request.data(), answer, length);
    request.good(length);
}

// Mode 0 switches writing on and mode 1 switches it off; other values are refused before the state
// is touched.
void writeEnable(LockedDrive& drive, Request& request)
{
    const std::uint8_t mode = request.cdb()[1];
    if (mode > 1)
    {
        request.check(kInvalidField);
        return;
    }
    // Taken before the change, so that the folder is rebuilt only when writing really ends.
    // Switching off twice in a row rebuilds it once.
    const bool wasEnabled = drive.state().cdWriteEnabled;
    drive.state().cdWriteEnabled = mode == 0;
    // Block writes read the flag from the state that CdUnitFiles hands them, not from this object,
    // so the change has to be saved.
    drive.saveState();
    // The end of a write: the volume shows what the blocks now hold.
    if (wasEnabled && mode == 1)
        refreshCdFolder(drive.serial());
    const std::size_t length = std::min<std::size_t>(32, request.dataRoom());
    std::fill(request.data(), request.data() + length, 0);
    // The first byte tells the state after the change. A request without room for data still
    // switches the mode.
    if (length > 0)
        request.data()[0] = drive.state().cdWriteEnabled ? 1 : 0;
    request.good(length);
}

void blockRead(int cdImage, Request& request)
{
    const std::uint32_t block = be32(request.cdb() + 2);
    // A read moves exactly one block and needs room for all of it; the form is judged before the
    // block number.
    if (request.cdb()[8] != 1 || !request.dataIn() || request.dataRoom() < kCdBlockSize)
    {
        request.check(kInvalidField);
        return;
    }
    if (block >= kCdBlockCount)
    {
        request.check(kOutOfRange);
        return;
    }
    std::uint8_t* data = request.data();
    std::size_t done = 0;
    // Past the end of a short image the unit reads zeros.
    while (cdImage >= 0 && done < kCdBlockSize)
    {
        // pread takes its own offset and leaves the descriptor's position alone. A short read
        // continues from the bytes already done.
        const ssize_t n =
            ::pread(cdImage, data + done, kCdBlockSize - done, off_t(block) * kCdBlockSize + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // Without an image the loop does not run and the whole block is zeros.
    std::fill(data + done, data + kCdBlockSize, 0);
    request.good(kCdBlockSize);
}

void blockWrite(const DriveState& state, int cdImage, Request& request)
{
    const std::uint32_t first = be32(request.cdb() + 2);
    // High byte first: 00 0C asks for 12 blocks, the most a single write may carry.
    const std::uint32_t count = std::uint32_t(request.cdb()[7] << 8 | request.cdb()[8]);
    // The transfer length must match the count exactly, so the loop below reads no further than
    // the data the request declares.
    if (count == 0 || count > kMaxBlocksPerWrite || request.dataIn() ||
        request.transferLength() != count * kCdBlockSize)
    {
        request.check(kInvalidField);
        return;
    }
    // Compared by subtraction, since first + count could wrap. Starting two blocks before the end,
    // a count of 2 passes and 3 is refused.
    if (first >= kCdBlockCount || count > kCdBlockCount - first)
    {
        request.check(kOutOfRange);
        return;
    }
    // Tested after the form and the range, so a malformed request gets its own sense code even
    // while writing is off.
    if (!state.cdWriteEnabled)
    {
        request.check(kWriteProtected);
        return;
    }
    const std::size_t bytes = std::size_t(count) * kCdBlockSize;
    const std::uint8_t* data = request.sentData();
    std::size_t done = 0;
    while (cdImage >= 0 && done < bytes)
    {
        const ssize_t n =
            ::pwrite(cdImage, data + done, bytes - done, off_t(first) * kCdBlockSize + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    // Also reached without an image, when nothing was written. Blocks written before a failure
    // stay in the image.
    if (done != bytes)
    {
        request.check(Sense{0x03, 0x0C}); // medium error, write error
        return;
    }
    request.good(bytes);
}

// A request in the direct form is traced with its data behind the buffer, as
// the buffered form carries it.
void traceRequest(const std::string& unit, const char* direction, const std::vector<std::uint8_t>& buffer,
                  std::size_t length, const Request* direct = nullptr)
{
    // Leaves before any hex text is built, which matters with block requests coming by the
    // thousand.
    if (!traceEnabled())
        return;
    std::string hex = files::toHex(buffer.data(), std::min(length, buffer.size()));
    if (direct && direct->direct())
        hex += files::toHex(direct->sentData(), direct->transferLength());
    traceLine("scsi " + unit + " " + direction + " " + hex);
}

} // namespace

// The cdunplug countdown, moved on by one block write; true when the drive
// has just left the bus. Only a drive with pending faults pays for the look.
bool cdUnplugFires(const std::string& serial)
{
    struct stat info;
    if (::stat(files::faultsIni(serial).c_str(), &info) != 0 || info.st_size == 0)
        return false;
    LockedDrive drive(serial);
    // 0 means that no countdown is set, so the decrement below never goes under zero.
    if (!drive.ok() || drive.faults().cdUnplug == 0)
        return false;
    // A countdown of 3 goes to 2, 1 and 0, and the third write fires. The 0 is saved too, so it
    // fires once.
    const bool fires = --drive.faults().cdUnplug == 0;
    drive.saveFaults();
    // Handed over to run later, because this function still holds the drive.
    if (fires)
        drive.defer([serial] { sim::host::unplug(serial); });
    return fires;
}

// Unpacks the image into a folder beside the current one and swaps the two only when every file
// came out whole. Until then a failure leaves the old folder as it was, so an image caught half
// written does not empty the volume.
bool refreshCdFolder(const std::string& serial)
{
    namespace fs = std::filesystem;
    archive* reader = archive_read_new();
    archive_read_support_format_iso9660(reader);
    // Through the descriptor the block writes used when there is one (see
    // CdUnitFiles::duplicateImage); the reader never closes it, we do.
    const int image = CdUnitFiles::duplicateImage(serial);
    // Closes the descriptor on every way out of the function, after the reader has been freed.
    struct CloseImage
    {
        int fd;
        ~CloseImage()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeImage{image};
    // A duplicated descriptor shares its position with the original, so it is set to the start
    // first. Without one, or if the seek fails, the image is opened by name.
    const int opened = image >= 0 && ::lseek(image, 0, SEEK_SET) == 0
                           ? archive_read_open_fd(reader, image, 64 * 1024)
                           : archive_read_open_filename(reader, files::cdImage(serial).c_str(), 64 * 1024);
    if (opened != ARCHIVE_OK)
    {
        archive_read_free(reader);
        return false;
    }
    const fs::path folder = files::cdFolder(serial);
    const fs::path fresh = folder.string() + ".new";
    std::error_code ec;
    fs::remove_all(fresh, ec);
    fs::create_directories(fresh, ec);
    // An error while preparing the new folder skips the loop and ends in the cleanup below.
    bool ok = !ec;
    bool any = false;
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while (ok && (r = archive_read_next_header(reader, &entry)) == ARCHIVE_OK)
    {
        std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        // "./setup.exe" becomes "setup.exe"; otherwise the slash would make the test below skip
        // it.
        if (name.rfind("./", 0) == 0)
            name.erase(0, 2);
        // Root files only; a name with a folder part or ".." never leaves the volume.
        if (archive_entry_filetype(entry) != AE_IFREG || name.empty() ||
            name.find('/') != std::string::npos || name == "." || name == "..")
            continue;
        std::ofstream out(fresh / name, std::ios::binary | std::ios::trunc);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int rr;
        while ((rr = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK)
            out.write(static_cast<const char*>(block), std::streamsize(size));
        // Closed before the stream is tested, so that a failure to flush the last bytes counts as
        // well.
        out.close();
        ok = rr == ARCHIVE_EOF && bool(out);
        // The image's modes, as the host's CD file system shows them: a
        // program on it stays a program.
        if (ok)
            fs::permissions(fresh / name, fs::perms(archive_entry_perm(entry) & 0777),
                            fs::perm_options::replace, ec);
        ok = ok && !ec;
        any = true;
    }
    archive_read_free(reader);
    // An image without a single root file counts as a failure too, so the old folder is kept.
    if (!ok || !any || (r != ARCHIVE_EOF && r != ARCHIVE_OK))
    {
        fs::remove_all(fresh, ec);
        return false;
    }
    // The old folder has to go first, because a rename cannot replace a folder that holds files.
    fs::remove_all(folder, ec);
    fs::rename(fresh, folder, ec);
    return !ec;
}

// Returns false with an error code when the request is malformed or the drive is not there. A
// command the unit refuses still returns true, with the refusal as status and sense data in the
// buffer; callers must look at both.
bool scsiRequest(const std::string& serial, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                 std::uint32_t outputLength, std::uint32_t& bytesReturned, std::uint32_t& error,
                 const std::uint8_t* dataOut)
{
    bytesReturned = 0;
    Request request(buffer, inputLength, outputLength, dataOut);
    if (!request.valid())
    {
        error = kErrInvalidParameter;
        return false;
    }
    const std::uint8_t* cdb = request.cdb();
    // Block I/O with any other second byte falls through to the commands below and is refused
    // there as an unknown opcode.
    if (cdb[0] == kBlockIo && (cdb[1] == kBlockRead || cdb[1] == kBlockWrite))
    {
        // Block reads and writes come by the thousand: they work on files
        // kept open, still under the drive lock and with the current state.
        const bool isWrite = cdb[1] == kBlockWrite;
        bool plugged = false;
        bool faultsFirst = false;
        const auto carry = [&](const CdUnitFiles::View& unit, bool faultsLooked)
        {
            // The cdunplug countdown moves before the write, under its own lock.
            if (isWrite && unit.faultsPending && !faultsLooked)
            {
                // Leaves without touching the request: the countdown takes the drive's lock
                // itself, so it has to run after this pass has ended.
                faultsFirst = true;
                return;
            }
            plugged = unit.state.plugged;
            if (!plugged)
                return;
            traceRequest(serial, "out", buffer, inputLength, &request);
            if (isWrite)
                blockWrite(unit.state, unit.cdImage, request);
            else
                blockRead(unit.cdImage, request);
            bytesReturned = request.returned();
            traceRequest(serial, "in", buffer, bytesReturned);
        };
        bool found =
            CdUnitFiles::runBlock(serial, [&](const CdUnitFiles::View& unit) { carry(unit, false); });
        if (found && faultsFirst)
        {
            // The write that brings the countdown to zero is lost: it reaches neither the image
            // nor the trace.
            if (cdUnplugFires(serial))
            {
                error = kErrDeviceNotConnected;
                return false;
            }
            // The second pass is told that the countdown has moved, so one write is not counted
            // twice. The state is handed over anew, and the drive may have been unplugged in
            // between.
            found = CdUnitFiles::runBlock(serial, [&](const CdUnitFiles::View& unit) { carry(unit, true); });
        }
        if (!found || !plugged)
        {
            error = kErrDeviceNotConnected;
            return false;
        }
        return true;
    }
    // The remaining commands need the drive's faults or change its saved state, so they take the
    // full drive instead of the open files.
    LockedDrive drive(serial);
    if (!drive.ok() || !drive.state().plugged)
    {
        error = kErrDeviceNotConnected;
        return false;
    }
    traceRequest(serial, "out", buffer, inputLength);
    // The direct form carries data to the unit, which only block writes take.
    if (request.direct())
        request.check(kInvalidField);
    else if (cdb[0] == kIdentify)
        identify(drive, request);
    else if (cdb[0] == kWriteEnable)
        writeEnable(drive, request);
    else
        request.check(kInvalidOpcode);
    // Set before the trace, which shows just the part of the buffer that goes back to the caller.
    bytesReturned = request.returned();
    traceRequest(serial, "in", buffer, bytesReturned);
    return true;
}

// A malformed request fails here as it does for a unit of the family. Any other returns true and
// carries the refusal in its buffer, so a caller probing units sees an answer and not a lost
// device.
bool scsiForeignRequest(const std::string& unit, std::vector<std::uint8_t>& buffer, std::uint32_t inputLength,
                        std::uint32_t outputLength, std::uint32_t& bytesReturned, std::uint32_t& error,
                        const std::uint8_t* dataOut)
{
    bytesReturned = 0;
    Request request(buffer, inputLength, outputLength, dataOut);
    if (!request.valid())
    {
        error = kErrInvalidParameter;
        return false;
    }
    traceRequest(unit, "out", buffer, inputLength, &request);
    // Units outside the family know none of the vendor commands.
    request.check(kInvalidOpcode);
    bytesReturned = request.returned();
    traceRequest(unit, "in", buffer, bytesReturned);
    return true;
}

} // namespace sim::drive
