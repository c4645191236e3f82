// The ending signals through one self-pipe per watch.
#include "platform/EndingSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform
{

namespace
{

// Turns SIGTERM and SIGHUP into a callback that runs from the Qt event loop instead of inside the
// signal handler. A watch puts the write end of its own pipe in a shared slot; the handler writes
// one byte to each taken slot, and a notifier on the read end calls back. The first watch installs
// the handler, and the last one to go restores the previous actions.
constexpr int kSlots = 16;
// Write ends of the watches' pipes plus one (0: a free slot, as static
// storage starts), read by the handler: lock-free atomics, which a signal
// handler may read.
std::atomic<int> g_writeFds[kSlots];
std::mutex g_slotsMutex;
int g_watches = 0;
struct sigaction g_previousTerm;
struct sigaction g_previousHup;

void onSignal(int)
{
    // write() may change errno under the code the signal interrupted, so its value is put back at
    // the end.
    const int saved = errno;
    for (const auto& slot : g_writeFds)
    {
        const int fd = slot.load() - 1;
        if (fd >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        }
    }
    errno = saved;
}

} // namespace

EndingSignalWatch::EndingSignalWatch(QObject* context, std::function<void()> onSignal)
{
    int fds[2] = {-1, -1};
    if (!context || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    {
        std::lock_guard<std::mutex> lock(g_slotsMutex);
        for (int i = 0; i < kSlots && slot_ < 0; ++i)
            if (g_writeFds[i].load() == 0)
                slot_ = i;
        if (slot_ < 0)
        {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        // Descriptor 7 is stored as 8, and the handler takes the 1 off again. The slot is filled
        // before the handler goes in, so the first signal already finds it.
        g_writeFds[slot_].store(fds[1] + 1);
        if (g_watches++ == 0)
        {
            struct sigaction action = {};
            action.sa_handler = &platform::onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(SIGTERM, &action, &g_previousTerm);
            sigaction(SIGHUP, &action, &g_previousHup);
        }
    }
    readFd_ = fds[0];
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, context);
    const int readFd = readFd_;
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_,
                     [readFd, onSignal]
                     {
                         char bytes[16];
                         bool any = false;
                         // Empties the pipe until the non-blocking read fails, so three signals
                         // that arrived before the loop ran give one callback.
                         while (::read(readFd, bytes, sizeof(bytes)) > 0)
                             any = true;
                         if (any && onSignal)
                             onSignal();
                     });
}

EndingSignalWatch::~EndingSignalWatch()
{
    delete notifier_;
    if (slot_ < 0)
        return;
    int writeFd = -1;
    {
        std::lock_guard<std::mutex> lock(g_slotsMutex);
        writeFd = g_writeFds[slot_].exchange(0) - 1;
        if (--g_watches == 0)
        {
            sigaction(SIGTERM, &g_previousTerm, nullptr);
            sigaction(SIGHUP, &g_previousHup, nullptr);
        }
    }
    ::close(writeFd);
    ::close(readFd_);
}

} // namespace platform
