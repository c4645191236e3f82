// What the remote-management worker asks of the application beside the
// server's actions: its closing and offline state, the first exchange of a
// run, the drive's passwords, and the end of the program.
#pragma once

#include "HResult.h"

class IOssHost
{
public:
    // Any thread.
    virtual bool OssIsClosing() = 0;
    virtual bool OssIsOffline() = 0;
    virtual bool OssPopupsSuppressed() = 0;
    // The first exchange of the ping thread: reports, the live-update check
    // and one ping. 0x80040317 when the drive was reported stolen.
    virtual HRESULT OssFirstExchange() = 0;
    // The drive has no user password yet; false when that cannot be read.
    virtual bool OssLacksUserPassword() = 0;
    // An administrator password is set; false when that cannot be read.
    virtual bool OssHasMasterPassword() = 0;
    // GUI thread: marks the run as closed in order, closes and leaves the
    // event loop with -1.
    virtual void OssEndApplication() = 0;

protected:
    ~IOssHost() = default;
};
