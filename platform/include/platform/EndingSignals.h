// SIGTERM and SIGHUP, the host asking this process to end, heard on a
// thread's event loop: the handler only writes a byte to each watch's pipe.
// While a watch lives the signals no longer end the process; once the last
// one goes, the process's earlier handling is back.
#pragma once

#include "platform/Export.h"

#include <QPointer>
#include <QSocketNotifier>

#include <functional>

class QObject;

namespace platform
{

class TBM_PLATFORM_API EndingSignalWatch
{
public:
    // `onSignal` runs on the thread of `context`, which must serve events,
    // once for the signals that arrived since it last ran.
    EndingSignalWatch(QObject* context, std::function<void()> onSignal);
    // On the thread of `context`.
    ~EndingSignalWatch();
    EndingSignalWatch(const EndingSignalWatch&) = delete;
    EndingSignalWatch& operator=(const EndingSignalWatch&) = delete;

    // False when the pipe or the handlers could not be set up.
    bool isActive() const { return !notifier_.isNull(); }

private:
    int slot_ = -1;
    int readFd_ = -1;
    QPointer<QSocketNotifier> notifier_;
};

} // namespace platform
