// The controller's side of the HID transport: command report, write data
// phase, data reports of a reply and the status report, per open handle.
#include "Controller.h"
#include "DriveFiles.h"
#include "LockedDrive.h"
#include "WireTrace.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>

namespace sim::drive
{

namespace
{

using Report = std::array<std::uint8_t, kHidReportSize>;

constexpr std::size_t kPayload = kHidReportSize - 1;
constexpr std::uint8_t kWriteFlags = 0x00;
constexpr std::uint8_t kReadFlags = 0x80;
constexpr std::uint8_t kOpcode = 0xE5;
constexpr std::size_t kStreamTrailer = 16;
// The longest data phase the controller takes: 64 reports.
constexpr std::uint32_t kMaxWriteStream = 64 * kPayload;

// Status report layout.
constexpr std::size_t kStatusTag = 6;
constexpr std::size_t kStatusResidue = 10;
constexpr std::size_t kStatusCode = 14;
constexpr std::uint8_t kStatusPassed = 0;
constexpr std::uint8_t kStatusFailed = 1;
constexpr std::uint8_t kStatusPhaseError = 2;

std::uint32_t littleEndian32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void putLittleEndian32(std::uint8_t* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(value >> (8 * i));
}

void trace(const std::string& serial, const char* direction, const std::uint8_t* report)
{
    if (traceEnabled())
        traceLine("hid " + serial + " " + direction + " " + files::toHex(report, kHidReportSize));
}

// The fields of a command report.
struct CommandReport
{
    std::uint32_t tag = 0;
    std::uint32_t transferLength = 0;
    std::uint8_t flags = 0;
    std::array<std::uint8_t, 10> block{};
    bool wellFormed = false; // everything but the signature, flags and length

    // Bytes 1 to 4 hold the signature, which the caller checks first; then come the tag at 5, the
    // transfer length at 9, the flags at 13 and the command block at 16 to 25. A bad field does
    // not stop the reading: the tag and length are still needed to answer with a phase error.
    explicit CommandReport(const std::uint8_t* r)
    {
        tag = littleEndian32(r + 5);
        transferLength = littleEndian32(r + 9);
        flags = r[13];
        std::memcpy(block.data(), r + 16, block.size());
        wellFormed = r[14] == 0 && r[15] == 10 && block[0] == kOpcode && block[1] == 0 && block[5] == 0 &&
                     block[6] == 0 && block[9] == 0 &&
                     std::all_of(r + 26, r + kHidReportSize, [](std::uint8_t b) { return b == 0; });
    }
    std::uint8_t client() const { return block[2]; }
    std::uint8_t index() const { return block[3]; }
    std::uint8_t value() const { return block[4]; }
    // High byte first, unlike the tag and transfer length: bytes 0x02 0x10 give 528, an n of 512.
    std::uint16_t length() const { return std::uint16_t(block[7] << 8 | block[8]); } // n + 16
};

} // namespace

struct HidConnection::State
{
    std::string serial;
    // The plug-in this handle was opened in. A drive taken out and put back has a new number, so
    // the old handle stays dead.
    std::uint64_t generation = 0;
    bool gone = false;
    ChunkAddresses addresses;

    // The write command whose data phase is coming in.
    std::optional<CommandReport> pending;
    std::vector<std::uint8_t> stream;
    // Kept between calls: a write command's faults fire when its command report comes in, but act
    // after its last data report, under another lock and with the faults read afresh.
    Faults::Fired fired;

    std::deque<Report> outbox;
    unsigned floodReports = 17;

    // Takes the drive and checks it is still the one this handle opened.
    bool reach(LockedDrive& drive)
    {
        if (gone)
            return false;
        if (!drive.ok() || !drive.state().plugged || drive.state().plugGeneration != generation)
        {
            // Reports already queued are lost with the drive, and an unfinished data phase is
            // dropped, so later reads answer Gone instead of stale data.
            gone = true;
            outbox.clear();
            pending.reset();
        }
        return !gone;
    }

    void queueStatus(std::uint32_t tag, std::uint32_t residue, std::uint8_t code)
    {
        if (fired.noStatus)
            return;
        Report status{};
        std::memcpy(status.data() + 1, "USBS", 4);
        status[5] = fired.badStatus ? 1 : 0;
        putLittleEndian32(status.data() + kStatusTag, tag);
        putLittleEndian32(status.data() + kStatusResidue, residue);
        status[kStatusCode] = code;
        outbox.push_back(status);
    }

    // Data reports carrying `reply`; a flood sends its count whatever the
    // reply's size. Answers the bytes sent.
    std::uint32_t queueData(const std::vector<std::uint8_t>& reply)
    {
        // Rounds up, so the last report is padded with zeros: kPayload + 1 bytes take two reports,
        // and an empty reply takes none.
        const std::size_t reports = fired.flood ? floodReports : (reply.size() + kPayload - 1) / kPayload;
        for (std::size_t i = 0; i < reports; ++i)
        {
            Report data{};
            const std::size_t from = i * kPayload;
            if (from < reply.size())
                std::memcpy(data.data() + 1, reply.data() + from, std::min(kPayload, reply.size() - from));
            outbox.push_back(data);
        }
        return std::uint32_t(reports * kPayload);
    }

    void finishCommand(LockedDrive& drive, const CommandReport& command,
                       const std::vector<std::uint8_t>& data);
    void startCommand(LockedDrive& drive, const std::uint8_t* report);
    void finishWrite(LockedDrive& drive);
};

void HidConnection::State::startCommand(LockedDrive& drive, const std::uint8_t* report)
{
    // A new command drops whatever of the last reply was not read, so replies of two commands
    // cannot mix.
    outbox.clear();
    pending.reset();
    fired = Faults::Fired();
    if (std::memcmp(report + 1, "USBC", 4) != 0)
    {
        // Not a command, and no command is waiting for data.
        queueStatus(0, 0, kStatusPhaseError);
        return;
    }
    auto& state = drive.state();
    // Counted once the signature is right, before the form is checked, so refused commands count
    // as well.
    ++state.commands;
    auto& faults = drive.faults();
    if (faults.anyCountdown())
    {
        // Kept in the connection because format() drops the size once the flood has fired, and a
        // write's reply is built in a later call.
        floodReports = faults.floodReports;
        fired = faults.countCommand();
        drive.saveFaults();
    }
    if (fired.unplug)
    {
        // The drive leaves the bus with the command half taken.
        drive.saveStateOnRelease();
        // Marks this handle at once: the report itself still answers Ok and the next call Gone.
        // The unplug waits until the lock is released, since the host takes the same lock.
        gone = true;
        const std::string who = serial;
        drive.defer([who] { sim::host::unplug(who); });
        return;
    }
    drive.saveStateOnRelease();

    const CommandReport command(report);
    // A write announcing no data, or more than the limit, is not collected and ends in the phase
    // error below.
    if (command.flags == kWriteFlags && command.transferLength > 0 &&
        command.transferLength <= kMaxWriteStream)
    {
        // Take the whole data phase the report announces before judging the
        // command, so that its data reports are never read as commands.
        pending = command;
        stream.clear();
        return;
    }
    if (command.flags != kReadFlags || !command.wellFormed)
    {
        queueStatus(command.tag, command.transferLength, kStatusPhaseError);
        return;
    }
    finishCommand(drive, command, {});
}

void HidConnection::State::finishWrite(LockedDrive& drive)
{
    const CommandReport command = *pending;
    pending.reset();
    const std::uint32_t length = command.transferLength;
    const std::uint16_t n16 = command.length();
    const auto header = streamHeader(true, command.client(), command.index(), command.value(), n16);
    // The tests depend on their order: the length test proves that the stream holds n16 + 16
    // bytes, and after it the zero test may start at n16. For n = 512, n16 is 528 and the transfer
    // length must be 544. The rest of the last report must be zero too, since the stream takes
    // whole reports.
    const bool framed =
        command.wellFormed && n16 >= 16 && length == std::uint32_t(n16) + kStreamTrailer &&
        std::memcmp(stream.data(), header.data(), header.size()) == 0 &&
        std::all_of(stream.begin() + n16, stream.end(), [](std::uint8_t b) { return b == 0; });
    if (!framed)
    {
        queueStatus(command.tag, 0, kStatusPhaseError);
        return;
    }
    finishCommand(drive, command,
                  std::vector<std::uint8_t>(stream.begin() + kStreamHeaderSize, stream.begin() + n16));
}

void HidConnection::State::finishCommand(LockedDrive& drive, const CommandReport& command,
                                         const std::vector<std::uint8_t>& data)
{
    const bool isWrite = command.flags == kWriteFlags;
    const CommandSpec* entry = findCommand(command.client(), command.index());
    // The direction must match, the length field must be n + 16, and a read must leave room for
    // the full reply. A read may ask for more; the residue then tells how much was not sent.
    const bool known = entry && entry->read == !isWrite && command.length() == entry->n + 16 &&
                       (isWrite || command.transferLength >= entry->replyBytes);
    if (!known || fired.refuse)
    {
        // Refused: no data reports, a failed status.
        if (fired.flood)
            queueData({});
        queueStatus(command.tag, isWrite ? 0 : command.transferLength, kStatusFailed);
        return;
    }
    Controller controller(drive, addresses);
    const CommandResult result = controller.run(*entry, command.value(), data);
    // Needed again for a write, which ends under a different lock from the one startCommand()
    // asked to save.
    drive.saveStateOnRelease();
    std::uint32_t sent = 0;
    if (!isWrite && result.passed)
        sent = queueData(result.reply);
    else if (fired.flood)
        sent = queueData({});
    // Held at 0 when more was sent than asked for, as a flood can do; the unsigned subtraction
    // would otherwise wrap to a huge residue.
    const std::uint32_t residue =
        isWrite ? 0 : (command.transferLength > sent ? command.transferLength - sent : 0);
    queueStatus(command.tag, residue, result.passed ? kStatusPassed : kStatusFailed);
}

std::string hidPath(const std::string& serial)
{
    return "\\\\?\\hid#vid_1e1d&pid_6000#" + serial + "&0#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

std::unique_ptr<HidConnection> HidConnection::open(const std::string& serial)
{
    LockedDrive drive(serial);
    if (!drive.ok() || !drive.state().plugged)
        return nullptr;
    auto& faults = drive.faults();
    // Counts down on opens that would have worked, so 2 fails the next two of them. It is saved
    // under the lock, so opens from other processes share the count.
    if (faults.openFail > 0)
    {
        --faults.openFail;
        drive.saveFaults();
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->serial = serial;
    state->generation = drive.state().plugGeneration;
    // A new connection starts where the controller's addresses were left, as
    // with one register; from then on it keeps its own.
    state->addresses = {drive.state().readAddress, drive.state().writeAddress};
    return std::unique_ptr<HidConnection>(new HidConnection(std::move(state)));
}

HidConnection::HidConnection(std::unique_ptr<State> state) : state_(std::move(state)) {}

HidConnection::~HidConnection() = default;

const std::string& HidConnection::serial() const
{
    return state_->serial;
}

// Takes the lock for one report at a time. With a write pending, the report is data whatever it
// holds; otherwise it must start a command. Ok says the report was taken, and a refusal shows up
// in the status report that read() hands out.
BusResult HidConnection::write(const std::uint8_t* report)
{
    LockedDrive drive(state_->serial);
    if (!state_->reach(drive))
        return BusResult::Gone;
    trace(state_->serial, "out", report);
    if (state_->pending)
    {
        state_->stream.insert(state_->stream.end(), report + 1, report + kHidReportSize);
        if (state_->stream.size() >= state_->pending->transferLength)
            state_->finishWrite(drive);
        return BusResult::Ok;
    }
    state_->startCommand(drive, report);
    return BusResult::Ok;
}

// Hands out one queued report a call. NoData means that none is queued, while Gone is final for
// this handle.
BusResult HidConnection::read(std::uint8_t* report)
{
    {
        LockedDrive drive(state_->serial);
        if (!state_->reach(drive))
            return BusResult::Gone;
        if (state_->outbox.empty())
            return BusResult::NoData;
        std::memcpy(report, state_->outbox.front().data(), kHidReportSize);
        state_->outbox.pop_front();
        trace(state_->serial, "in", report);
    }
    return BusResult::Ok;
}

} // namespace sim::drive
