// Reports changes inside folder trees to a client, from a reader thread that
// waits on the system's folder notifications and a dispatch thread that calls
// the client. A watch on a folder that does not exist yet watches its nearest
// existing ancestor and moves down as the missing folders appear.
#pragma once

#include "IFileChangeNotification.h"

#include "platform/DirectoryChanges.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace FileWatching
{

class FileWatch
{
public:
    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches `folder` (a program path) and, when `recursive`, every folder
    // below it; the id, or -1 when neither the folder nor an ancestor can be
    // watched. `filter` takes the change kinds of the system's filter bits.
    int AddWatch(const std::wstring& folder, bool recursive, std::uint32_t filter,
                 IFileChangeNotification* client);
    // False for an unknown id. May be called by the client from inside a
    // report; the threads then stay until the owner removes a watch again or
    // destroys the watcher.
    bool RemoveWatch(int id);

    // Runs on the reader thread before each read of a notification queue
    // (tests hold the reader with it).
    void SetReaderHook(std::function<void()> hook);

private:
    struct FileWatchInfo
    {
        int id = -1;
        IFileChangeNotification* client = nullptr;
        bool recursive = false;
        std::uint32_t mask = 0;
        bool exists = false; // the requested folder is watched (false: an ancestor)
        QString requested;   // program paths
        QString opened;
        std::unique_ptr<platform::DirectoryChanges::Queue> queue;
        std::map<int, QString> folders; // watch -> path relative to opened ("" itself)
    };
    struct Dispatch
    {
        IFileChangeNotification* client = nullptr;
        bool watchRemoved = false;
        FileChange change;
    };

    void StartThreads();
    void StopThreads();
    void ReaderThread();
    void DispatchThread();
    void Wake();

    void StartWatch(FileWatchInfo& info);
    void Process(FileWatchInfo& info, std::vector<platform::DirectoryChanges::Event>& events);
    void Follow(FileWatchInfo& info, const platform::DirectoryChanges::Event& event);
    bool MoveDown(FileWatchInfo& info, QString candidate);
    void FallBack(FileWatchInfo& info);
    void AddTree(FileWatchInfo& info, const QString& relative, bool reportContents);
    void DropTree(FileWatchInfo& info, const QString& relative);
    void Rekey(FileWatchInfo& info, const QString& from, const QString& to);
    void Queue(const FileWatchInfo& info, int action, const QString& name,
               const QString& oldName = QString());
    void QueueFailure(const FileWatchInfo& info);

    std::mutex m_watchLock; // the lists, the watches and their queues
    std::vector<std::unique_ptr<FileWatchInfo>> m_pending, m_active, m_removed;
    int m_activeCount = 0;
    int m_nextId = 0;

    std::mutex m_dispatchLock;
    std::condition_variable m_dispatchReady;
    std::deque<Dispatch> m_dispatchQueue;

    std::thread m_reader, m_dispatcher;
    std::thread::id m_dispatcherId;
    int m_wakeFd = -1; // eventfd: new watch, removal, stop
    std::atomic<bool> m_stop{false};
    std::function<void()> m_readerHook;
};

} // namespace FileWatching
