// The device SDK and its worker thread.
#include "sdk/VegaMultithread.h"

#include "hid/TextCodec.h"
#include "hid/VendorCommand.h"
#include "log/TraceLog.h"
#include "scsi/ScsiTransport.h"
#include "sdk/SdkResult.h"

#include "platform/Clock.h"
#include "platform/SystemErrors.h"

#include <OpenThreads/ScopedLock>

#include <algorithm>
#include <cstring>
#include <vector>

using tracelog::TraceBuffer;
using tracelog::TraceCall;
using tracelog::TraceInt;
using tracelog::TracePassword;
using tracelog::TraceString;
using SlotLock = OpenThreads::ScopedLock<OpenThreads::Mutex>;

namespace
{

// Indexed by function code, so the order of the names must follow the codes. Entry 0 also serves
// as the fallback for a code out of range. Too many names fail to compile, but one too few would
// leave a null pointer at the end, which the std::string built from it for the traces cannot take.
const char* const kFunctionNames[kMaxTovIndex + 1] = {
    "Invalid function",    "Tov_enumerateDevices",    "Tov_openSession",
    "Tov_closeSession",    "Tov_doIdentify",          "Tov_doAuthInit",
    "Tov_doAuthAdmin",     "Tov_doAuthUser",          "Tov_doUnAuth",
    "Tov_isUnlocked",      "Tov_changePasswordAdmin", "Tov_changePasswordUser",
    "Tov_addUserPassword", "Tov_removeUserPassword",  "Tov_setReadAddress",
    "Tov_setWriteAddress", "Tov_readChunk",           "Tov_writeChunk",
    "Tov_eraseSector",     "Tov_writeVcdEnable",      "Tov_writeVcdBlock",
    "maxTovIndex",
};

// Where the device's next chunk read and write go: set by a successful
// address command, moved on by every successful chunk, so that a failed
// chunk's address is known and re-sent for the retry. -1: unknown.
int lastReadAddress = -1;
// These addresses and flags belong to the process, not to an object or a handle. The worker
// changes them in Execute and ExecuteChunk, and ForgetAddresses resets them.
int lastWriteAddress = -1;
// A re-send that failed: the next chunk of that direction sends the address
// first, and does not touch the device's data when it cannot.
bool readAddressStale = false;
// Has an effect only together with a known address; ExecuteChunk ignores it while the address is
// -1.
bool writeAddressStale = false;

// Keeps CallLoop and WorkLoop from spinning when the event's wait keeps failing at once.
constexpr unsigned kFailedWaitPauseMs = 10;
// In bytes: the enumeration buffer holds 10000 / 2 = 5000 UTF-16 units.
constexpr unsigned kEnumerationBufferBytes = 10000;

// The address after a successful chunk. From 0 it gives kChunkSize; from kLastChunkOffset it gives
// -1, as no whole chunk follows. An unknown address stays unknown, so chunks alone never make it
// known again; that takes a successful address command.
int nextAddress(int address)
{
    return address >= 0 && address + vendor::kChunkSize <= vendor::kLastChunkOffset
               ? address + vendor::kChunkSize
               : -1;
}

// Folds -1, -2 and -3 into -5 by a range check, which relies on these three codes being
// neighbours. Everything else passes unchanged: -4, -6, -1234 and a positive 1 from ScsiTransport.
int mapFinal(int result)
{
    return result <= TOV_ERROR && result >= TOV_INVALID_ARG ? TOV_FAILED : result;
}

} // namespace

// The upper bound is inclusive because the table has kMaxTovIndex + 1 entries. Negative and too
// large codes give "Invalid function", so the result can go straight into a trace.
const char* sdkFunctionName(int code)
{
    return code >= 0 && code <= kMaxTovIndex ? kFunctionNames[code] : kFunctionNames[0];
}

VegaMultithread::VegaMultithread() : transport_(std::make_unique<HidTransport>()) {}

// The thread uses the events, the lock and the transport, so it has to end before the members are
// destroyed.
VegaMultithread::~VegaMultithread()
{
    StopWorker();
}

int VegaMultithread::LastReadAddress()
{
    return lastReadAddress;
}

int VegaMultithread::LastWriteAddress()
{
    return lastWriteAddress;
}

// With both addresses at -1, a failed chunk is no longer followed by a re-send, until an address
// command succeeds.
void VegaMultithread::ForgetAddresses()
{
    lastReadAddress = lastWriteAddress = -1;
    readAddressStale = writeAddressStale = false;
}

// Stays true while StopWorker is still waiting for the thread, and turns false once the events are
// gone.
bool VegaMultithread::WorkerRunning() const
{
    SlotLock lock(slotLock_);
    return started_;
}

// The functions are stored as well as applied, because each StartWorker creates new events and
// must give them the same faults.
void VegaMultithread::InjectWaitFaults(std::function<int()> requestWaitFault,
                                       std::function<int()> doneWaitFault)
{
    SlotLock lock(slotLock_);
    requestWaitFault_ = std::move(requestWaitFault);
    doneWaitFault_ = std::move(doneWaitFault);
    if (requestEvent_)
        requestEvent_->SetWaitFault(requestWaitFault_);
    if (doneEvent_)
        doneEvent_->SetWaitFault(doneWaitFault_);
}

// Called at the start of each CallLoop, so the first request starts the thread and a request after
// StopWorker starts it again. Events and flags are set before start(), since the new thread reads
// them at once.
void VegaMultithread::StartWorker()
{
    SlotLock lock(slotLock_);
    if (started_)
        return;
    requestEvent_ = std::make_unique<WorkerEvent>(false);
    doneEvent_ = std::make_unique<WorkerEvent>(false);
    requestEvent_->SetWaitFault(requestWaitFault_);
    doneEvent_->SetWaitFault(doneWaitFault_);
    if (!worker_.HasFunction())
        worker_.SetFunction(&VegaMultithread::WorkLoopThreadProc, this);
    // StopWorker leaves this true; a restarted loop would otherwise return at its first wake-up.
    stop_ = false;
    started_ = true;
    worker_.start();
}

// The lock is given up before the wait because WorkLoop needs it to read stop_; holding it
// throughout would block both threads for good. A second call finds started_ false and returns.
void VegaMultithread::StopWorker()
{
    {
        SlotLock lock(slotLock_);
        if (!started_)
            return;
        // Set under the lock and before the signal, so the woken worker is sure to see it.
        stop_ = true;
        requestEvent_->SetWaitFault({});
    }
    requestEvent_->Set();
    // A request already being executed runs to its end first, as WorkLoop looks at stop_ only
    // between requests.
    worker_.Finished().Wait();
    worker_.join();
    SlotLock lock(slotLock_);
    // Only after the join: the worker waits on these events without holding the lock.
    requestEvent_.reset();
    doneEvent_.reset();
    started_ = false;
}

// Passes one request to the worker through the single slot and blocks until it has ended. The slot
// goes from Pending to Taken to Done and back to Empty, or from Pending to Withdrawn when the
// waits fail. The list is borrowed, not copied, so this function may not return while the worker
// can still use it.
int VegaMultithread::CallLoop(int code, SdkParamList* list)
{
    // One slot serves all callers, so a second caller waits here until the first has its result.
    OpenThreads::ScopedLock<OpenThreads::Mutex> caller(callerLock_);
    StartWorker();
    std::uint64_t ticket = 0;
    {
        // Code, list and state change together under the lock; the worker cannot see Pending with
        // the data of an earlier request.
        SlotLock lock(slotLock_);
        ticket = ++ticket_;
        code_ = code;
        params_ = list;
        state_ = SlotState::Pending;
    }
    requestEvent_->Set();

    // The state, not the event, tells that this request is done: a done
    // signal left over from an earlier request must not end this wait.
    int failedWaits = 0;
    // The state is tested before each wait, so a request finished before the caller starts to wait
    // is noticed too.
    for (;;)
    {
        {
            SlotLock lock(slotLock_);
            if (state_ == SlotState::Done)
                break;
        }
        const int error = doneEvent_->Wait();
        // A good wait proves nothing by itself; it only leads back to the state test.
        if (error == 0)
            continue;
        // Counts all failed waits of this call, in a row or not. The first kMaxWaits are traced,
        // which keeps a broken event from flooding the log.
        ++failedWaits;
        if (failedWaits <= kMaxWaits)
            TraceCall(0, "VegaMultithread::CallLoop Wait Failed",
                      {TraceInt("q", failedWaits), std::string(sdkFunctionName(code))});
        // Earlier failures just wait again; from the kMaxWaits-th on, the slot decides whether the
        // request can be given up.
        if (failedWaits < kMaxWaits)
            continue;
        {
            SlotLock lock(slotLock_);
            if (state_ == SlotState::Pending)
            {
                // The worker never took it: withdraw it, so it can never
                // run after this caller has gone.
                state_ = SlotState::Withdrawn;
                // The list lives on the stack of the function that called, so the slot must not
                // keep its address.
                params_ = nullptr;
                // Gives the -1 a reason the caller can read. Attempts treats it like any other
                // failure: it retries where attempts remain and finally returns -5.
                platform::setLastError(platform::error::kWaitTimeout);
                return TOV_ERROR;
            }
            // The worker may finish although the event never reported it; the result is then taken
            // as usual.
            if (state_ == SlotState::Done)
                break;
        }
        // The worker runs the request and may still write into the
        // caller's buffers: wait for its end, however the event behaves.
        platform::Clock::instance().sleepMs(kFailedWaitPauseMs);
    }
    // Result and last error were stored by the worker's thread. The error is set again here so
    // that the calling thread sees it, and the slot is emptied for the next caller.
    SlotLock lock(slotLock_);
    (void)ticket;
    state_ = SlotState::Empty;
    params_ = nullptr;
    platform::setLastError(lastError_);
    return result_;
}

// The thread needs a plain function; self is the object StartWorker passed along.
int VegaMultithread::WorkLoopThreadProc(void* self)
{
    return static_cast<VegaMultithread*>(self)->WorkLoop();
}

// Body of the worker thread: wait for a signal, take the pending request, execute it, publish the
// result, signal back. Returns 0, or -1 if any wait failed during the thread's life, even when the
// requests themselves went well.
int VegaMultithread::WorkLoop()
{
    int threadResult = 0;
    for (;;)
    {
        int failedWaits = 0;
        for (;;)
        {
            const int error = requestEvent_->Wait();
            if (error == 0)
                break;
            ++failedWaits;
            threadResult = -1;
            int code = kInvalidFunction;
            bool ready = false;
            {
                // A failed wait must not lose a request, so the slot itself is asked whether there
                // is something to do. The code read here is for the trace and may belong to an
                // earlier request.
                SlotLock lock(slotLock_);
                code = code_;
                ready = stop_ || state_ == SlotState::Pending;
            }
            if (failedWaits <= kMaxWaits)
                TraceCall(0, "VegaMultithread::WorkLoopThreadProc Wait failed",
                          {TraceInt("q", failedWaits), std::string(sdkFunctionName(code))});
            // Goes on as if the signal had arrived; the checks below work from the slot's state
            // alone.
            if (ready)
                break;
            if (failedWaits >= kMaxWaits)
                platform::Clock::instance().sleepMs(kFailedWaitPauseMs);
        }

        int code = kInvalidFunction;
        SdkParamList* list = nullptr;
        {
            SlotLock lock(slotLock_);
            // Tested before the state, so stopping takes precedence over a request not yet taken.
            if (stop_)
                return threadResult;
            // A wake-up without a pending request (withdrawn, or a signal
            // already served) runs nothing, and never a request twice.
            if (state_ != SlotState::Pending)
                continue;
            // Taken is set under the same lock that saw Pending. CallLoop can therefore withdraw
            // the request or the worker can run it, but not both.
            state_ = SlotState::Taken;
            code = code_;
            list = params_;
        }

        int result = 0;
        try
        {
            // Runs without slotLock_, so CallLoop can look at the state meanwhile. Exceptions end
            // in a result code, because the state must reach Done or the caller would wait
            // forever.
            result = Execute(code, *list);
        }
        catch (const util_params::Exception& e)
        {
            TraceCall(0, "VegaMultithread::WorkLoopThreadProc crash at ",
                      {std::string(sdkFunctionName(code)), std::string("reason: "), std::string(e.what())});
            result = TOV_WORKER_EXCEPTION;
        }
        catch (...)
        {
            TraceCall(0, "VegaMultithread::WorkLoopThreadProc crash at ",
                      {std::string(sdkFunctionName(code))});
            result = TOV_WORKER_EXCEPTION;
        }
        {
            // Result and last error go in together with Done; a caller that sees Done can read
            // both. The signal comes after, once the lock is free.
            SlotLock lock(slotLock_);
            result_ = result;
            lastError_ = platform::lastError();
            state_ = SlotState::Done;
        }
        doneEvent_->Set();
    }
}

// Transfers one chunk and keeps the tracked address in step with the device. Only the buffer of
// the chosen direction is used. Example: after address 0 and one good chunk the address is
// kChunkSize; if the next chunk fails, kChunkSize is sent again, and the retry transfers that same
// chunk instead of the one behind it.
int VegaMultithread::ExecuteChunk(bool read, int handle, std::uint8_t* readBuffer,
                                  const std::uint8_t* writeBuffer)
{
    // References, so that the changes below reach the state of this direction and leave the other
    // alone.
    int& address = read ? lastReadAddress : lastWriteAddress;
    bool& stale = read ? readAddressStale : writeAddressStale;
    const std::uint8_t addressIndex = read ? vendor::kSetReadAddress.index : vendor::kSetWriteAddress.index;
    const char* addressName = sdkFunctionName(read ? kSetReadAddress : kSetWriteAddress);

    // Makes up for a re-send that failed earlier. If it fails again, the function returns with the
    // flag still set, and the next attempt starts here once more.
    if (stale && address >= 0)
    {
        const int resent = transport_->sendStoreOffset(handle, address, addressIndex);
        TraceCall(resent, addressName, {TraceInt("handle", handle), TraceInt("offset", address)});
        if (resent != TOV_OK)
            return resent;
        stale = false;
    }
    const int result =
        read ? transport_->readChunk(handle, readBuffer) : transport_->writeChunk(handle, writeBuffer);
    TraceCall(result, sdkFunctionName(read ? kReadChunk : kWriteChunk), {TraceInt("handle", handle)});
    if (result == TOV_OK)
    {
        // The device has moved on by itself, so the address is only counted along, not sent.
        address = nextAddress(address);
        return result;
    }
    // Put the device back at the failed chunk's own address (0 included),
    // so that the caller's retry lands where this chunk belongs.
    if (address >= 0)
    {
        // The re-send may change the last error, but the caller should get the one that belongs to
        // the failed chunk.
        const std::uint32_t failure = platform::lastError();
        const int resent = transport_->sendStoreOffset(handle, address, addressIndex);
        TraceCall(resent, addressName, {TraceInt("handle", handle), TraceInt("offset", address)});
        // The chunk's own failure is returned either way; a failed re-send is only remembered for
        // the next chunk.
        stale = resent != TOV_OK;
        platform::setLastError(failure);
    }
    return result;
}

// Runs one request on the worker thread. Each case fetches its parameters by name: a missing one
// leaves the default set here, and one of another type throws, which WorkLoop turns into -1234.
// Names and exact types, such as int against unsigned, must therefore match the list built by the
// Tov_ function.
int VegaMultithread::Execute(int code, const SdkParamList& list)
{
    int handle = 0;
    int result = 0;
    switch (code)
    {
    case kEnumerateDevices:
    {
        char* outbuf = nullptr;
        unsigned* inoutlen = nullptr;
        list.Get("outbuf", outbuf);
        list.Get("inoutlen", inoutlen);
        if (!outbuf || !inoutlen)
        {
            result = TOV_INVALID_ARG;
            TraceCall(result, kFunctionNames[code], {TraceBuffer(nullptr), TraceInt("*inoutlen", 0)});
            break;
        }
        // Kept because *inoutlen is overwritten with the length of the answer before the copy into
        // outbuf.
        const unsigned outCapacity = *inoutlen;
        std::vector<char16_t> wide(kEnumerationBufferBytes / 2, 0);
        // Both limits are in bytes: a caller's 600 stays 600, a caller's 20000 becomes 10000, the
        // size of the wide buffer.
        unsigned capacity = std::min(*inoutlen, kEnumerationBufferBytes);
        result = transport_->listDevicePaths(wide.data(), &capacity);
        *inoutlen = capacity;
        if (result == TOV_OK)
        {
            // Every path and its terminator, then the final empty string,
            // never past the caller's buffer.
            std::string narrow;
            std::size_t at = 0;
            // Bytes to UTF-16 units: an answer of 600 bytes is searched up to unit 300.
            const std::size_t units = capacity / 2;
            while (at < units && wide[at] != 0)
            {
                // Example: for A B 0 C 0 0 the first path covers units 0 to 1 and at moves to 3;
                // the second is unit 3 and at moves to 5, where the empty string ends the loop.
                // The limit on units also ends a path that lacks its terminator.
                std::size_t end = at;
                while (end < units && wide[end] != 0)
                    ++end;
                narrow += textcodec::fromUtf16(std::u16string(wide.data() + at, end - at));
                narrow += '\0';
                at = end + 1;
            }
            narrow += '\0';
            const std::size_t copy = std::min<std::size_t>(narrow.size(), outCapacity);
            std::memcpy(outbuf, narrow.data(), copy);
        }
        std::uint8_t shown[256] = {};
        // With a capacity of 100, 100 bytes are copied and the other 156 stay zero.
        std::memcpy(shown, outbuf, std::min<std::size_t>(sizeof shown, outCapacity));
        TraceCall(result, kFunctionNames[code], {TraceBuffer(shown), TraceInt("*inoutlen", *inoutlen)});
        break;
    }
    case kOpenSession:
    {
        const char* devname = nullptr;
        list.Get("devname", devname);
        // A result of 0 or more is the new session's handle, not a status; Attempts counts it as
        // success for this code.
        result = transport_->openSession(devname);
        TraceCall(result, kFunctionNames[code], {TraceString("devname", devname)});
        break;
    }
    case kCloseSession:
        list.Get("handle", handle);
        result = transport_->closeSession(handle);
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
        break;
    case kDoIdentify:
    {
        char* outbuf = nullptr;
        unsigned* inoutlen = nullptr;
        list.Get("handle", handle);
        list.Get("outbuf", outbuf);
        list.Get("inoutlen", inoutlen);
        // Read before the call, which gets the pointer and may change the length. Without a
        // pointer it is 0, and nothing is copied for the trace.
        const unsigned outCapacity = inoutlen ? *inoutlen : 0;
        result = transport_->identify(handle, reinterpret_cast<std::uint8_t*>(outbuf), inoutlen);
        // The buffer form shows 256 bytes; the caller's buffer may hold fewer.
        std::uint8_t shown[256] = {};
        if (outbuf)
            std::memcpy(shown, outbuf, std::min<std::size_t>(sizeof shown, outCapacity));
        TraceCall(result, kFunctionNames[code],
                  {TraceInt("handle", handle), TraceBuffer(outbuf ? shown : nullptr),
                   TraceInt("*inoutlen", inoutlen ? *inoutlen : 0)});
        break;
    }
    case kDoAuthInit:
    case kDoAuthAdmin:
    case kDoAuthUser:
    {
        const std::uint8_t* password = nullptr;
        int passlen = 0;
        list.Get("handle", handle);
        list.Get("password", password);
        list.Get("passlen", passlen);
        // The three logins differ only in the command index. The password is traced through
        // TracePassword, not as a plain string or buffer.
        const std::uint8_t index = code == kDoAuthInit    ? vendor::kAuthInit.index
                                   : code == kDoAuthAdmin ? vendor::kAuthAdmin.index
                                                          : vendor::kAuthUser.index;
        result = transport_->sendPasswordHash(handle, password, passlen, index);
        TraceCall(result, kFunctionNames[code],
                  {TraceInt("handle", handle), TracePassword("password", password, passlen),
                   TraceInt("passlen", passlen)});
        break;
    }
    case kDoUnAuth:
    case kRemoveUserPassword:
    {
        list.Get("handle", handle);
        // Both commands take nothing but the handle, so the table entry is all that differs.
        const VendorCommand& command = code == kDoUnAuth ? vendor::kUnAuth : vendor::kRemoveUserPassword;
        result = transport_->readAndDrop(handle, command.client, command.index, command.n);
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
        break;
    }
    case kIsUnlocked:
        list.Get("handle", handle);
        // 1 means unlocked here, unlike the other commands, where 0 is success.
        result = transport_->isUnlocked(handle);
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
        break;
    case kChangePasswordAdmin:
    case kChangePasswordUser:
    case kAddUserPassword:
    {
        // One case serves two sets of parameter names. They must equal those used in
        // Tov_addUserPassword and ChangePassword, because a name that is not found leaves a null
        // password and length 0 without an error.
        const bool add = code == kAddUserPassword;
        const char* firstName = add ? "adminpassword" : "oldpassword";
        const char* firstLengthName = add ? "adminlen" : "oldlen";
        const char* secondName = add ? "userpassword" : "newpassword";
        const char* secondLengthName = add ? "userlen" : "newlen";
        const std::uint8_t* first = nullptr;
        const std::uint8_t* second = nullptr;
        int firstLength = 0;
        int secondLength = 0;
        list.Get("handle", handle);
        list.Get(firstName, first);
        list.Get(firstLengthName, firstLength);
        list.Get(secondName, second);
        list.Get(secondLengthName, secondLength);
        const std::uint8_t index = add                            ? vendor::kAddUserPassword.index
                                   : code == kChangePasswordAdmin ? vendor::kChangePasswordAdmin.index
                                                                  : vendor::kChangePasswordUser.index;
        result = transport_->sendPasswordHashPair(handle, first, firstLength, second, secondLength, index);
        TraceCall(result, kFunctionNames[code],
                  {TraceInt("handle", handle), TracePassword(firstName, first, firstLength),
                   TraceInt(firstLengthName, firstLength), TracePassword(secondName, second, secondLength),
                   TraceInt(secondLengthName, secondLength)});
        break;
    }
    case kSetReadAddress:
    case kSetWriteAddress:
    {
        int offset = 0;
        list.Get("handle", handle);
        list.Get("offset", offset);
        const bool read = code == kSetReadAddress;
        result = transport_->sendStoreOffset(
            handle, offset, read ? vendor::kSetReadAddress.index : vendor::kSetWriteAddress.index);
        int& address = read ? lastReadAddress : lastWriteAddress;
        // Success makes the address known, and chunks count on from it. An invalid argument keeps
        // the earlier address; any other failure, a refusal included, makes it unknown.
        if (result == TOV_OK)
            address = offset;
        else if (result != TOV_INVALID_ARG)
            address = -1; // the device may or may not have taken it
        (read ? readAddressStale : writeAddressStale) = false;
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle), TraceInt("offset", offset)});
        break;
    }
    case kReadChunk:
    {
        std::uint8_t* pbuf = nullptr;
        list.Get("handle", handle);
        list.Get("pbuf", pbuf);
        // Stopped before ExecuteChunk, so a null buffer neither reaches the device nor changes the
        // tracked address.
        if (!pbuf)
        {
            result = TOV_INVALID_ARG;
            TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
            break;
        }
        result = ExecuteChunk(true, handle, pbuf, nullptr);
        break;
    }
    case kWriteChunk:
    {
        // The same name as for reading but a const type; a list built for the other direction
        // would throw here.
        const std::uint8_t* pbuf = nullptr;
        list.Get("handle", handle);
        list.Get("pbuf", pbuf);
        if (!pbuf)
        {
            result = TOV_INVALID_ARG;
            TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
            break;
        }
        result = ExecuteChunk(false, handle, nullptr, pbuf);
        break;
    }
    case kEraseSector:
    {
        int offset = 0;
        list.Get("handle", handle);
        list.Get("offset", offset);
        // Uses the same offset form as the address commands, but leaves the tracked read and write
        // addresses as they are.
        result = transport_->sendStoreOffset(handle, offset, vendor::kEraseSector.index);
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
        break;
    }
    case kWriteVcdEnable:
    {
        int enable = 0;
        list.Get("handle", handle);
        list.Get("boolEnable", enable);
        // For the two VCD calls the handle is an index into ScsiTransport's table of open units,
        // not a session of the HID transport.
        result = ScsiTransport::writeEnable(handle, enable & 0xFF);
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle), TraceInt("boolEnable", enable)});
        break;
    }
    case kWriteVcdBlock:
    {
        unsigned blocknum = 0;
        unsigned blockcount = 0;
        const char* bytes = nullptr;
        list.Get("handle", handle);
        list.Get("blocknum", blocknum);
        list.Get("blockcount", blockcount);
        list.Get("bytes", bytes);
        // Blocks are 4096 bytes, so bytes must hold blockcount times that: 12288 for 3 blocks.
        result = ScsiTransport::blockWrite(handle, blocknum, blockcount,
                                           reinterpret_cast<const std::uint8_t*>(bytes));
        TraceCall(result, kFunctionNames[code], {TraceInt("handle", handle)});
        break;
    }
    default:
        break;
    }
    return result;
}

// Runs a call up to the given number of times. build makes a fresh list for each attempt, while
// the pointers in it still lead to the same caller's memory. A refusal ends the loop early; all
// other failures, a worker exception included, use up the attempts.
int VegaMultithread::Attempts(int code, int attempts, const std::function<SdkParamList()>& build)
{
    auto& clock = platform::Clock::instance();
    int result = 0;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        SdkParamList list = build();
        result = CallLoop(code, &list);
        // For calls other than opening, a positive result is a failure too, such as 1 from a
        // refused SCSI request.
        const bool success = code == kOpenSession ? result >= 0 : result == 0;
        if (success)
            return result;
        tracelog::logSdkFailure(kFunctionNames[code], result);
        // The drive answered and said no; asking again changes nothing
        // (and for a password only spends the drive's patience).
        if (result == TOV_REFUSED)
            break;
        if (attempts > 1)
            clock.sleepMs(kRetryPauseMs);
    }
    return mapFinal(result);
}

// A single attempt: the call overwrites *inoutlen, so a repeat would take the answer's length for
// the buffer's capacity.
int VegaMultithread::Tov_enumerateDevices(char* outbuf, unsigned* inoutlen)
{
    return Attempts(kEnumerateDevices, 1,
                    [&] {
                        return SdkParamList{{"outbuf", outbuf}, {"inoutlen", inoutlen}};
                    });
}

// Returns the handle, 0 included, or a negative code.
int VegaMultithread::Tov_openSession(const char* devname)
{
    return Attempts(kOpenSession, kAttempts, [&] { return SdkParamList{{"devname", devname}}; });
}

int VegaMultithread::Tov_closeSession(int handle)
{
    return Attempts(kCloseSession, kAttempts, [&] { return SdkParamList{{"handle", handle}}; });
}

// The length goes in and out here as well, and there is a single attempt. outbuf is passed as
// char*, the type Execute asks for.
int VegaMultithread::Tov_doIdentify(int handle, char* outbuf, unsigned* inoutlen)
{
    return Attempts(kDoIdentify, 1,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"outbuf", outbuf}, {"inoutlen", inoutlen}};
                    });
}

// The list carries the pointer, not a copy, so the password must stay valid until this returns. A
// refused password is sent once, not kAttempts times.
int VegaMultithread::Tov_doAuthInit(int handle, const std::uint8_t* password, int passlen)
{
    return Attempts(kDoAuthInit, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"password", password}, {"passlen", passlen}};
                    });
}

int VegaMultithread::Tov_doAuthAdmin(int handle, const std::uint8_t* password, int passlen)
{
    return Attempts(kDoAuthAdmin, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"password", password}, {"passlen", passlen}};
                    });
}

int VegaMultithread::Tov_doAuthUser(int handle, const std::uint8_t* password, int passlen)
{
    return Attempts(kDoAuthUser, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"password", password}, {"passlen", passlen}};
                    });
}

int VegaMultithread::Tov_doUnAuth(int handle)
{
    return Attempts(kDoUnAuth, kAttempts, [&] { return SdkParamList{{"handle", handle}}; });
}

// Goes around Attempts, which would take the answer 1 for a failure. There is no retry and no
// failure log, and an error reads the same as locked.
bool VegaMultithread::Tov_isUnlocked(int handle)
{
    SdkParamList list{{"handle", handle}};
    return CallLoop(kIsUnlocked, &list) == 1;
}

// Both password changes carry the old and the new password alike.
int VegaMultithread::ChangePassword(int code, int handle, const std::uint8_t* oldpassword, int oldlen,
                                    const std::uint8_t* newpassword, int newlen)
{
    // Answered at once with -1, not the -5 of a failed call; the worker is not involved.
    if (!oldpassword || !newpassword)
        return TOV_ERROR;
    return Attempts(code, kAttempts,
                    [&]
                    {
                        return SdkParamList{{"handle", handle},
                                            {"oldpassword", oldpassword},
                                            {"oldlen", oldlen},
                                            {"newpassword", newpassword},
                                            {"newlen", newlen}};
                    });
}

int VegaMultithread::Tov_changePasswordAdmin(int handle, const std::uint8_t* oldpassword, int oldlen,
                                             const std::uint8_t* newpassword, int newlen)
{
    return ChangePassword(kChangePasswordAdmin, handle, oldpassword, oldlen, newpassword, newlen);
}

int VegaMultithread::Tov_changePasswordUser(int handle, const std::uint8_t* oldpassword, int oldlen,
                                            const std::uint8_t* newpassword, int newlen)
{
    return ChangePassword(kChangePasswordUser, handle, oldpassword, oldlen, newpassword, newlen);
}

// Execute looks these four names up literally, so a change here needs the same change there.
int VegaMultithread::Tov_addUserPassword(int handle, const std::uint8_t* adminpassword, int adminlen,
                                         const std::uint8_t* userpassword, int userlen)
{
    return Attempts(kAddUserPassword, kAttempts,
                    [&]
                    {
                        return SdkParamList{{"handle", handle},
                                            {"adminpassword", adminpassword},
                                            {"adminlen", adminlen},
                                            {"userpassword", userpassword},
                                            {"userlen", userlen}};
                    });
}

int VegaMultithread::Tov_removeUserPassword(int handle)
{
    return Attempts(kRemoveUserPassword, kAttempts, [&] { return SdkParamList{{"handle", handle}}; });
}

// Success also sets the address from which later chunk reads are counted and, after a failure,
// repeated.
int VegaMultithread::Tov_setReadAddress(int handle, int offset)
{
    return Attempts(kSetReadAddress, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"offset", offset}};
                    });
}

int VegaMultithread::Tov_setWriteAddress(int handle, int offset)
{
    return Attempts(kSetWriteAddress, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"offset", offset}};
                    });
}

// The buffer must hold kChunkSize bytes. It is cleared once, before the first attempt, so old
// contents cannot be mistaken for data read. A null buffer goes on to the worker, is rejected
// there with -3 and comes back as -5.
int VegaMultithread::Tov_readChunk(int handle, std::uint8_t* pbuf)
{
    if (pbuf)
        std::memset(pbuf, 0, vendor::kChunkSize);
    return Attempts(kReadChunk, kAttempts, [&] { return SdkParamList{{"handle", handle}, {"pbuf", pbuf}}; });
}

// A retry writes to the same place as long as the write address is known, because ExecuteChunk
// sends it again after a failure.
int VegaMultithread::Tov_writeChunk(int handle, const std::uint8_t* pbuf)
{
    return Attempts(kWriteChunk, kAttempts, [&] { return SdkParamList{{"handle", handle}, {"pbuf", pbuf}}; });
}

// Each attempt carries the offset itself, so a retry hits the same sector without any address
// tracking.
int VegaMultithread::Tov_eraseSector(int handle, int offset)
{
    return Attempts(kEraseSector, kAttempts,
                    [&] {
                        return SdkParamList{{"handle", handle}, {"offset", offset}};
                    });
}

int VegaMultithread::Tov_writeVcdEnable(int handle, int enable)
{
    return Attempts(kWriteVcdEnable, 1,
                    [&] {
                        // Only the low byte is passed on: 0x101 becomes 1. The value stays an int,
                        // the type Execute expects.
                        return SdkParamList{{"handle", handle}, {"boolEnable", enable & 0xFF}};
                    });
}

// One attempt, so a failed write is left to the caller to repeat. A refusal arrives as 1, the
// errors -1 to -3 as -5.
int VegaMultithread::Tov_writeVcdBlock(int handle, unsigned blocknum, unsigned blockcount, const char* bytes)
{
    return Attempts(kWriteVcdBlock, 1,
                    [&]
                    {
                        return SdkParamList{{"handle", handle},
                                            {"blocknum", blocknum},
                                            {"blockcount", blockcount},
                                            {"bytes", bytes}};
                    });
}
