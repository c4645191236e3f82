// The device-change journal and the query-remove round between processes.
#include "EventJournal.h"

#include "HostFiles.h"
#include "HostRegistry.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace sim::host
{

namespace
{

// Carries device-change events between processes as lines appended to one shared text file, and
// collects votes before drive letters are removed. Each listening process keeps a file named after
// its pid that holds its place in the order. queryRemove walks these registrations: its own
// process is asked through a handler in memory, another one through a journal line naming its pid,
// answered by a small file that askProcess waits for. The query id ties line and answer together,
// so askProcess and answerQuery must build the same file name.
constexpr unsigned kDefaultQueryTimeoutMs = 10000;
// How often a wait for an answer looks whether the asked process still lives.
constexpr int kLivenessCheckMs = 200;

// A function-local static is built on first use, so it is ready even for a call made while other
// static objects are still being set up.
std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

// Touched only while handlerMutex is held. An empty handler counts as consent in queryRemove.
QueryHandler& localHandler()
{
    static QueryHandler handler;
    return handler;
}

// Null marks a code without a name; formatJournalRecord then writes "Unknown", which
// parseJournalRecord rejects.
const char* eventName(std::uint32_t event)
{
    switch (event)
    {
    case event::kArrival:
        return "Arrival";
    case event::kQueryRemove:
        return "QueryRemove";
    case event::kQueryRemoveFailed:
        return "QueryRemoveFailed";
    case event::kRemovePending:
        return "RemovePending";
    case event::kRemoveComplete:
        return "RemoveComplete";
    default:
        return nullptr;
    }
}

bool eventOf(const std::string& name, std::uint32_t& event)
{
    // The loop counts through the codes, so each value from kArrival to kRemoveComplete needs a
    // name in eventName: comparing a std::string with a null pointer is undefined.
    for (std::uint32_t e = event::kArrival; e <= event::kRemoveComplete; ++e)
        if (name == eventName(e))
        {
            event = e;
            return true;
        }
    return false;
}

unsigned queryTimeoutMs()
{
    // An unset, empty or only partly numeric value keeps the default: "250" gives 250 ms, "5s"
    // stops at the 's' and gives 10000.
    if (const char* env = std::getenv("TBM_SIM_QUERY_TIMEOUT_MS"); env && *env)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(env, &end, 10);
        if (end && *end == 0)
            return unsigned(value);
    }
    return kDefaultQueryTimeoutMs;
}

bool processAlive(long long pid)
{
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only checks the pid; EPERM means that the process exists but
    // may not be signalled by this one.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that ended but was not reaped yet answers kill() too.
    std::string stat;
    if (!files::readFile("/proc/" + std::to_string(pid) + "/stat", stat))
        return true;
    // The command name stands in parentheses and may hold ')' itself, hence the search from the
    // end. In "42 (a) b) Z 1" the state follows the last ')' and a space; 'Z' is a zombie.
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

struct Listener
{
    long long pid = 0;
    unsigned long long order = 0;
};

std::vector<Listener> liveListeners()
{
    std::vector<Listener> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(journal::listenersFolder(), ec))
    {
        // Names made of digits are pids. The temporary files of writeFileAtomic, such as
        // "42.tmp.42", lie in this folder for a moment and are passed over.
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        Listener listener;
        listener.pid = std::atoll(name.c_str());
        if (!processAlive(listener.pid))
        {
            // A process that died without saying goodbye.
            std::error_code removeError;
            std::filesystem::remove(entry.path(), removeError);
            continue;
        }
        std::string text;
        files::readFile(entry.path().string(), text);
        listener.order = std::strtoull(text.c_str(), nullptr, 10);
        out.push_back(listener);
    }
    // The pid breaks ties, so equal orders still sort the same way on each call.
    std::sort(out.begin(), out.end(),
              [](const Listener& a, const Listener& b)
              { return a.order != b.order ? a.order < b.order : a.pid < b.pid; });
    return out;
}

std::string newQueryId()
{
    // Pid and counter keep the ids of running processes apart; the time does so when a later
    // process gets the same pid.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// Waits for the answer of one process; true unless it refused.
bool askProcess(long long pid, std::uint32_t unitMask)
{
    const std::string folder = journal::answersFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string id = newQueryId();
    // Must match the name answerQuery builds: id "42-1-900" put to pid 77 is answered in
    // "42-1-900.77".
    const std::string answerFile = folder + "/" + id + "." + std::to_string(pid);

    // The watch is set up before the question goes out, so an answer given at once still wakes the
    // poll. IN_NONBLOCK lets the draining loop below end when the queue is empty.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch >= 0)
        ::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);

    JournalRecord record;
    record.event = event::kQueryRemove;
    record.unitMask = unitMask;
    record.target = pid;
    record.queryId = id;
    journal::append(formatJournalRecord(record));

    bool allowed = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(queryTimeoutMs());
    for (;;)
    {
        // The file is looked for before the time is checked, so an answer that landed during the
        // last wait still counts, and a timeout of 0 still takes one look.
        std::string answer;
        if (files::readFile(answerFile, answer))
        {
            // Only text starting with '0' refuses. answerQuery replaces the file whole, so no
            // half-written answer is read.
            allowed = answer.rfind("0", 0) != 0;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !processAlive(pid))
            break;
        if (watch >= 0)
        {
            // With 1500 ms left the poll ends after 200 ms at the latest, to check the process
            // again; with 120 ms left it ends after 120.
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<long long>(left.count(), kLivenessCheckMs))) > 0)
            {
                // The events only wake the loop and are thrown away. Left in the queue, they would
                // make the next poll return at once.
                char buffer[4096];
                while (::read(watch, buffer, sizeof buffer) > 0)
                {
                }
            }
        }
        else
        {
            // Without inotify the wait falls back to short pauses.
            ::usleep(20000);
        }
    }
    if (watch >= 0)
        ::close(watch);
    std::filesystem::remove(answerFile, ec);
    return allowed;
}

} // namespace

namespace journal
{

std::string listenersFolder()
{
    return root() + "/listeners";
}
std::string answersFolder()
{
    return root() + "/answers";
}

void append(const std::string& line)
{
    // O_APPEND puts each write at the current end of the file, so processes do not overwrite each
    // other's lines. If the file cannot be opened, the event is dropped and the caller is not
    // told.
    const int fd = ::open(journalPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // One write per line: readers in other processes never see half a line.
    ssize_t written = 0;
    // EINTR means that nothing was written yet, so repeating the call cannot double the line.
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    ::close(fd);
}

bool queryRemove(std::uint32_t unitMask)
{
    for (const Listener& listener : liveListeners())
    {
        bool allowed = true;
        if (listener.pid == ::getpid())
        {
            // The handler is copied and then called without the lock, so it may call
            // setLocalQueryHandler itself, and a slow one does not hold up other threads.
            QueryHandler handler;
            {
                std::lock_guard<std::mutex> guard(handlerMutex());
                handler = localHandler();
            }
            if (handler)
                allowed = handler(unitMask);
        }
        else
            allowed = askProcess(listener.pid, unitMask);
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace journal

std::string journalPath()
{
    return root() + "/events.log";
}

// With no flags, target or id, an arrival of D: and E: reads "Arrival mask=00000018 flags=0000
// to=* id=-".
std::string formatJournalRecord(const JournalRecord& record)
{
    const char* name = eventName(record.event);
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s mask=%08X flags=%04X to=%s id=%s\n", name ? name : "Unknown",
                  record.unitMask, unsigned(record.flags),
                  record.target > 0 ? std::to_string(record.target).c_str() : "*",
                  record.queryId.empty() ? "-" : record.queryId.c_str());
    return buffer;
}

// Fails on an unknown event, a word without '=' or a missing or malformed mask; the record may be
// partly changed by then. Unknown keys are passed over.
bool parseJournalRecord(const std::string& line, JournalRecord& record)
{
    std::istringstream words(line);
    std::string name;
    if (!(words >> name) || !eventOf(name, record.event))
        return false;
    bool haveMask = false;
    std::string word;
    record.flags = 0;
    record.target = 0;
    record.queryId.clear();
    while (words >> word)
    {
        const auto eq = word.find('=');
        if (eq == std::string::npos)
            return false;
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        char* end = nullptr;
        if (key == "mask")
        {
            record.unitMask = std::uint32_t(std::strtoul(value.c_str(), &end, 16));
            haveMask = end && *end == 0 && !value.empty();
        }
        else if (key == "flags")
            record.flags = std::uint16_t(std::strtoul(value.c_str(), nullptr, 16));
        else if (key == "to")
            record.target = value == "*" ? 0 : std::atoll(value.c_str());
        else if (key == "id")
            record.queryId = value == "-" ? std::string() : value;
    }
    return haveMask;
}

void broadcast(std::uint32_t event, std::uint32_t unitMask, std::uint16_t flags)
{
    if (!unitMask)
        return;
    JournalRecord record;
    record.event = event;
    record.unitMask = unitMask;
    record.flags = flags;
    journal::append(formatJournalRecord(record));
}

std::string registerListener()
{
    const std::string folder = journal::listenersFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string file = folder + "/" + std::to_string(::getpid());
    // The lock spans the search for the highest order and the write; otherwise two processes
    // registering together could take the same place.
    FileLock lock(hostLockPath());
    if (std::filesystem::exists(file, ec))
        return file;
    // The newcomer goes behind the highest order on file: 1 and 4 give it 5.
    unsigned long long order = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        std::string text;
        if (files::readFile(entry.path().string(), text))
            order = std::max(order, std::strtoull(text.c_str(), nullptr, 10));
    }
    files::writeFileAtomic(file, std::to_string(order + 1) + "\n");
    return file;
}

void unregisterListener(const std::string& registrationFile)
{
    std::error_code ec;
    std::filesystem::remove(registrationFile, ec);
}

void answerQuery(const std::string& queryId, bool allow)
{
    // A '/' in the id would lead the path out of the answers folder.
    if (queryId.empty() || queryId.find('/') != std::string::npos)
        return;
    const std::string folder = journal::answersFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    files::writeFileAtomic(folder + "/" + queryId + "." + std::to_string(::getpid()), allow ? "1\n" : "0\n");
}

void setLocalQueryHandler(QueryHandler handler)
{
    std::lock_guard<std::mutex> guard(handlerMutex());
    localHandler() = std::move(handler);
}

} // namespace sim::host
