// The device SDK: the Tov_ functions, each packed into a parameter list and
// executed on the wrapper's one SDK worker thread, with retries, pauses and
// the failure log.
#pragma once

#include "hid/HidTransport.h"
#include "sdk/SdkParamList.h"
#include "sdk/WorkerEvent.h"
#include "sdk/WorkerThreadT.h"

#include <OpenThreads/Mutex>

#include <cstdint>
#include <functional>
#include <memory>

enum SdkFunction : int
{
    kInvalidFunction = 0,
    kEnumerateDevices = 1,
    kOpenSession = 2,
    kCloseSession = 3,
    kDoIdentify = 4,
    kDoAuthInit = 5,
    kDoAuthAdmin = 6,
    kDoAuthUser = 7,
    kDoUnAuth = 8,
    kIsUnlocked = 9,
    kChangePasswordAdmin = 10,
    kChangePasswordUser = 11,
    kAddUserPassword = 12,
    kRemoveUserPassword = 13,
    kSetReadAddress = 14,
    kSetWriteAddress = 15,
    kReadChunk = 16,
    kWriteChunk = 17,
    kEraseSector = 18,
    kWriteVcdEnable = 19,
    kWriteVcdBlock = 20,
    kMaxTovIndex = 21,
};

// The name of a function code in logs and traces.
const char* sdkFunctionName(int code);

class VegaMultithread
{
public:
    static constexpr int kAttempts = 5;
    static constexpr unsigned kRetryPauseMs = 300;
    static constexpr int kMaxWaits = 10;

    VegaMultithread();
    ~VegaMultithread();
    VegaMultithread(const VegaMultithread&) = delete;
    VegaMultithread& operator=(const VegaMultithread&) = delete;

    // 0 with the drives' paths in outbuf (each ended by a zero byte, an empty
    // string last) and *inoutlen their UTF-16 byte size (0: no drive); a
    // positive drive count with *inoutlen 0 when they do not fit; else < 0.
    int Tov_enumerateDevices(char* outbuf, unsigned* inoutlen);
    // A session number 0 to 2, or a negative code.
    int Tov_openSession(const char* devname);
    int Tov_closeSession(int handle);
    int Tov_doIdentify(int handle, char* outbuf, unsigned* inoutlen);
    int Tov_doAuthInit(int handle, const std::uint8_t* password, int passlen);
    int Tov_doAuthAdmin(int handle, const std::uint8_t* password, int passlen);
    int Tov_doAuthUser(int handle, const std::uint8_t* password, int passlen);
    int Tov_doUnAuth(int handle);
    // True only when the drive said it is unlocked.
    bool Tov_isUnlocked(int handle);
    int Tov_changePasswordAdmin(int handle, const std::uint8_t* oldpassword, int oldlen,
                                const std::uint8_t* newpassword, int newlen);
    int Tov_changePasswordUser(int handle, const std::uint8_t* oldpassword, int oldlen,
                               const std::uint8_t* newpassword, int newlen);
    int Tov_addUserPassword(int handle, const std::uint8_t* adminpassword, int adminlen,
                            const std::uint8_t* userpassword, int userlen);
    int Tov_removeUserPassword(int handle);
    int Tov_setReadAddress(int handle, int offset);
    int Tov_setWriteAddress(int handle, int offset);
    // pbuf holds 256 bytes; it is zero-filled first.
    int Tov_readChunk(int handle, std::uint8_t* pbuf);
    int Tov_writeChunk(int handle, const std::uint8_t* pbuf);
    int Tov_eraseSector(int handle, int offset);
    // handle is an index of the CD unit table here.
    int Tov_writeVcdEnable(int handle, int enable);
    int Tov_writeVcdBlock(int handle, unsigned blocknum, unsigned blockcount, const char* bytes);

    // The one way into the worker: runs a request and answers its result.
    // Never returns while the worker may still use the list or its buffers.
    int CallLoop(int code, SdkParamList* list);

    bool WorkerRunning() const;
    // For tests: called before each wait of the request or done event (and
    // when a wait wakes up); a non-zero answer makes that wait fail with it.
    void InjectWaitFaults(std::function<int()> requestWaitFault, std::function<int()> doneWaitFault);

    // The offsets the next chunk read and write go to, -1 when unknown.
    // Process-wide, like the sessions.
    static int LastReadAddress();
    static int LastWriteAddress();
    static void ForgetAddresses();

private:
    enum class SlotState
    {
        Empty,
        Pending,
        Taken,
        Done,
        Withdrawn,
    };

    static int WorkLoopThreadProc(void* self);
    int WorkLoop();
    int Execute(int code, const SdkParamList& list);
    int ExecuteChunk(bool read, int handle, std::uint8_t* readBuffer, const std::uint8_t* writeBuffer);
    int Attempts(int code, int attempts, const std::function<SdkParamList()>& build);
    int ChangePassword(int code, int handle, const std::uint8_t* oldpassword, int oldlen,
                       const std::uint8_t* newpassword, int newlen);
    void StartWorker();
    void StopWorker();

    othreads::WorkerThreadT worker_;
    bool stop_ = false;
    std::unique_ptr<WorkerEvent> requestEvent_;
    int code_ = kInvalidFunction;
    SdkParamList* params_ = nullptr;
    std::unique_ptr<WorkerEvent> doneEvent_;
    int result_ = 0;

    bool started_ = false;
    OpenThreads::Mutex callerLock_;
    mutable OpenThreads::Mutex slotLock_;
    SlotState state_ = SlotState::Empty;
    std::uint64_t ticket_ = 0;
    std::uint32_t lastError_ = 0;
    std::function<int()> requestWaitFault_;
    std::function<int()> doneWaitFault_;
    std::unique_ptr<HidTransport> transport_;
};
