// The directory watcher on real inotify: what each change of a tree reports,
// folders that appear, move in, get renamed or move out, a watched folder
// that is deleted, removal of the last watch from inside a report, and a real
// queue overflow.
#include "FileWatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace
{

using FileWatching::FileChange;
using FileWatching::FileWatch;

// Runs the watcher against real folders in a temporary directory and checks the changes it
// reports. Test bodies alter the tree, while the watcher calls a recorder that stores each report
// under a mutex and wakes waiting tests. Positive checks wait for a matching report with a time
// limit. Checks that something is absent or happens once first wait for a later marker file or
// report, so that they don't pass merely because reports are still on their way.
constexpr std::uint32_t kFilter = 0x17F;

// One report, copied into Qt strings so that tests can compare it with plain literals. removedCall
// tells which of the two callbacks delivered it.
struct Seen
{
    int action;
    QString name, oldName, folder;
    bool removedCall;
};

// Shared between the reporting thread, which appends through Add, and the test thread, which waits
// and reads. Every access to seen_ holds mutex_.
class Recorder : public IFileChangeNotification
{
public:
    void OnFileChange(const FileChange& change) override { Add(change, false); }
    void OnWatchRemoved(const FileChange& change) override { Add(change, true); }

    // Waits until a change matches; the matches so far.
    bool WaitFor(const std::function<bool(const Seen&)>& match, int seconds = 10)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate is tested before the first sleep, so a report that arrived before the call
        // still counts. It runs with mutex_ held, so a match function must not call All or Count,
        // which lock the same non-recursive mutex. On timeout the result is false.
        return changed_.wait_for(lock, std::chrono::seconds(seconds),
                                 [&]
                                 {
                                     for (const Seen& seen : seen_)
                                         if (match(seen))
                                             return true;
                                     return false;
                                 });
    }
    bool WaitForName(int action, const QString& name)
    {
        return WaitFor([&](const Seen& s) { return s.action == action && s.name == name; });
    }
    std::vector<Seen> All()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so callers can loop over it while new reports are still being added.
        return seen_;
    }
    int Count(const std::function<bool(const Seen&)>& match)
    {
        int n = 0;
        for (const Seen& seen : All())
            n += match(seen);
        return n;
    }

    // Optional hook that runs inside the callback. Add reads it without the lock, so set it before
    // the watch is added.
    std::function<void(const FileChange&)> onChange;

private:
    void Add(const FileChange& change, bool removedCall)
    {
        // Runs before the report is stored and outside the mutex. Once WaitFor sees the first
        // report, the hook's work for that report is therefore complete.
        if (onChange)
            onChange(change);
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back({change.action, QString::fromStdWString(change.name),
                         QString::fromStdWString(change.oldName), QString::fromStdWString(change.folder),
                         removedCall});
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

// Turns a host path into the backslash form the watcher takes and reports, so "/tmp/t/root"
// becomes "\tmp\t\root".
QString Program(const QString& hostPath)
{
    return QString(hostPath).replace('/', '\\');
}

// Creates or truncates the file. It is closed on return, so the data has been flushed by then. A
// failed open ends only this helper, not the calling test.
void Write(const QString& path, const QByteArray& data = "data")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class FileWatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The watched tree sits one level below the temporary directory, which leaves room for
        // sibling folders outside the watch that can be moved in and out by a plain rename.
        root = dir.filePath("root");
        ASSERT_TRUE(QDir().mkpath(root));
    }

    int Watch(const QString& folder)
    {
        return watch.AddWatch(Program(folder).toStdWString(), true, kFilter, &client);
    }

    // A marker after the changes under test: once it is seen, every earlier
    // event has been dispatched.
    void Settle(const QString& folder)
    {
        // The counter is never reset, so each marker name is new and an earlier marker can't
        // satisfy the wait. The name is compared without a folder prefix, so pass the watched
        // folder itself.
        static int serial = 0;
        const QString name = QString("settle-%1").arg(++serial);
        Write(folder + "/" + name);
        ASSERT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, name));
    }

    // Members are destroyed in reverse order: watch goes first and joins its threads while client,
    // which they call, and the directory still exist.
    QTemporaryDir dir;
    QString root;
    Recorder client;
    FileWatch watch;
};

TEST_F(FileWatchTest, ReportsAddsWritesAttributesRemovalsAndRenames)
{
    ASSERT_GE(Watch(root), 0);
    QDir().mkpath(root + "/sub");
    ASSERT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_ADDED, "sub"));
    Write(root + "/sub/a.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_ADDED, "sub\\a.txt"));
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "sub\\a.txt"));
    QFile::setPermissions(root + "/sub/a.txt", QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::rename(root + "/sub/a.txt", root + "/sub/b.txt"));
    EXPECT_TRUE(client.WaitFor(
        [](const Seen& s)
        {
            return s.action == FileWatching::FILE_CHANGE_RENAMED && s.name == "sub\\b.txt" &&
                   s.oldName == "sub\\a.txt";
        }));
    ASSERT_TRUE(QFile::remove(root + "/sub/b.txt"));
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_REMOVED, "sub\\b.txt"));
    Settle(root);
    EXPECT_EQ(client.Count([](const Seen& s) { return s.action == FileWatching::FILE_CHANGE_RENAMED; }), 1);
    // Changes in "sub" also carry the watched root as their folder; the subfolder appears only in
    // the name.
    for (const Seen& seen : client.All())
        EXPECT_EQ(seen.folder, Program(root));
}

TEST_F(FileWatchTest, ReadingAFileReportsNothing)
{
    // Written before the watch starts, so its creation can't be counted as a report.
    Write(root + "/read.txt");
    ASSERT_GE(Watch(root), 0);
    QFile file(root + "/read.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    file.readAll();
    file.close();
    Settle(root);
    EXPECT_EQ(client.Count([](const Seen& s) { return s.name == "read.txt"; }), 0);
}

TEST_F(FileWatchTest, NewFolderWithAnInstantFileIsReported)
{
    ASSERT_GE(Watch(root), 0);
    // mkdir -p and a file at once: the file may land before the watch does.
    ASSERT_TRUE(QDir().mkpath(root + "/x/y/z"));
    {
        std::ofstream(QFile::encodeName(root + "/x/y/z/instant.txt").constData()) << "now";
    }
    EXPECT_TRUE(client.WaitFor(
        [](const Seen& s)
        {
            return s.name == "x\\y\\z\\instant.txt" && (s.action == FileWatching::FILE_CHANGE_ADDED ||
                                                        s.action == FileWatching::FILE_CHANGE_MODIFIED);
        }));
    // Shows that the deepest folder is now watched itself, not just scanned once when it appeared.
    Write(root + "/x/y/z/later.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "x\\y\\z\\later.txt"));
}

TEST_F(FileWatchTest, FoldersMovedInRenamedAndOut)
{
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside + "/folder/deep");
    Write(outside + "/folder/deep/old.txt");
    ASSERT_GE(Watch(root), 0);

    ASSERT_TRUE(QDir().rename(outside + "/folder", root + "/in"));
    // inotify signals only the move of the top folder, so files already inside it have to be found
    // and reported by the watcher.
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_ADDED, "in\\deep\\old.txt"));
    Write(root + "/in/deep/new.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "in\\deep\\new.txt"));

    ASSERT_TRUE(QDir().rename(root + "/in", root + "/renamed"));
    EXPECT_TRUE(client.WaitFor(
        [](const Seen& s) {
            return s.action == FileWatching::FILE_CHANGE_RENAMED && s.name == "renamed" && s.oldName == "in";
        }));
    // inotify watches stay with a directory when it is renamed, so this checks that names below it
    // are built from the new path.
    Write(root + "/renamed/deep/after.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "renamed\\deep\\after.txt"));

    ASSERT_TRUE(QDir().rename(root + "/renamed", outside + "/gone"));
    // A move out of the tree counts as a removal. The write that follows checks that the moved
    // subfolders are no longer followed.
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_REMOVED, "renamed"));
    Write(outside + "/gone/deep/unseen.txt");
    Settle(root);
    EXPECT_EQ(client.Count([](const Seen& s) { return s.name.contains("unseen"); }), 0);
}

TEST_F(FileWatchTest, MissingFolderIsFollowedDownOnlyAlongItsOwnPath)
{
    const QString wanted = root + "/docs/in";
    // A folder that doesn't exist yet still gets a valid id.
    ASSERT_GE(Watch(wanted), 0);
    // "do" begins like "docs" but is not on the way.
    ASSERT_TRUE(QDir().mkpath(root + "/do"));
    Write(root + "/before.txt");
    ASSERT_TRUE(QDir().mkpath(root + "/docs"));
    ASSERT_TRUE(QDir().mkpath(wanted));
    Write(wanted + "/file.txt");
    // Written while the watch moved down, or after: reported either way.
    EXPECT_TRUE(client.WaitFor([](const Seen& s) { return s.name == "file.txt"; }));
    Write(wanted + "/second.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "second.txt"));
    for (const Seen& seen : client.All())
    {
        EXPECT_NE(seen.name, "before.txt") << "changes before the folder exists stay unreported";
        EXPECT_NE(seen.name, "do");
    }
    EXPECT_EQ(client.All().back().folder, Program(wanted));
}

TEST_F(FileWatchTest, DeletedWatchedFolderIsReportedThenFollowed)
{
    const QString watched = root + "/w";
    QDir().mkpath(watched);
    ASSERT_GE(Watch(watched), 0);
    ASSERT_TRUE(QDir(watched).removeRecursively());
    // An empty name stands for the watched folder itself.
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_REMOVED, ""));
    QDir().mkpath(watched);
    Write(watched + "/back.txt");
    EXPECT_TRUE(client.WaitFor([](const Seen& s) { return s.name == "back.txt"; }));
    // Deletion doesn't end the watch: it picks up the recreated folder, and OnWatchRemoved is
    // never called.
    EXPECT_EQ(client.Count([](const Seen& s) { return s.removedCall; }), 0);
}

TEST_F(FileWatchTest, RemovingTheLastWatchFromAReportLeavesNoHang)
{
    auto watcher = std::make_unique<FileWatch>();
    int id = -1;
    std::atomic<bool> removed{false};
    client.onChange = [&](const FileChange& change)
    {
        // One write can give several reports, but only the first removal succeeds, so later
        // reports must skip it.
        if (!removed.exchange(true))
        {
            // Uses the id from the report because the callback may run before AddWatch's result is
            // stored in id.
            EXPECT_TRUE(watcher->RemoveWatch(change.watchId));
        }
    };
    id = watcher->AddWatch(Program(root).toStdWString(), true, kFilter, &client);
    ASSERT_GE(id, 0);
    Write(root + "/trigger.txt");
    ASSERT_TRUE(client.WaitFor([](const Seen&) { return true; }));
    // False because the hook has already removed this watch.
    EXPECT_FALSE(watcher->RemoveWatch(id));
    watcher.reset(); // joins both threads
    // A new watch after the last one was removed starts the threads again.
    FileWatch again;
    Recorder second;
    ASSERT_GE(again.AddWatch(Program(root).toStdWString(), true, kFilter, &second), 0);
    Write(root + "/again.txt");
    EXPECT_TRUE(second.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "again.txt"));
}

TEST_F(FileWatchTest, RemoveAndReAdd)
{
    const int id = Watch(root);
    ASSERT_GE(id, 0);
    EXPECT_FALSE(watch.RemoveWatch(id + 100));
    EXPECT_TRUE(watch.RemoveWatch(id));
    EXPECT_FALSE(watch.RemoveWatch(id));
    ASSERT_GE(Watch(root), 0);
    Write(root + "/x.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "x.txt"));
}

TEST_F(FileWatchTest, TwoWatchesAddedAtOnceBothReport)
{
    QDir().mkpath(root + "/one");
    QDir().mkpath(root + "/two");
    Recorder second;
    const int first = Watch(root + "/one");
    const int other = watch.AddWatch(Program(root + "/two").toStdWString(), true, kFilter, &second);
    ASSERT_GE(first, 0);
    ASSERT_GE(other, 0);
    EXPECT_NE(first, other);
    Write(root + "/one/a.txt");
    Write(root + "/two/b.txt");
    EXPECT_TRUE(client.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "a.txt"));
    EXPECT_TRUE(second.WaitForName(FileWatching::FILE_CHANGE_MODIFIED, "b.txt"));
    // Checked after b.txt has reached the second recorder, so each client gets only its own
    // watch's changes.
    EXPECT_EQ(client.Count([](const Seen& s) { return s.name == "b.txt"; }), 0);
}

TEST_F(FileWatchTest, NothingToWatchGivesMinusOne)
{
    EXPECT_EQ(watch.AddWatch(L"Q:\\nothing\\here", true, kFilter, &client), -1);
    EXPECT_EQ(watch.AddWatch(Program(root).toStdWString(), true, kFilter, nullptr), -1);
}

TEST_F(FileWatchTest, QueueOverflowIsReported)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    int limit = 0;
    limitFile >> limit;
    // Skips when the limit can't be read, or when filling the queue would take more than about
    // 100000 files.
    if (limit <= 0 || limit > 200000)
    {
        GTEST_SKIP() << "queue limit " << limit;
    }
    std::mutex holdMutex;
    std::condition_variable holdChanged;
    bool hold = true;
    // Installed before the watch is added, so the reader can't drain events ahead of the block.
    watch.SetReaderHook(
        [&]
        {
            std::unique_lock<std::mutex> lock(holdMutex);
            holdChanged.wait(lock, [&] { return !hold; });
        });
    // Creating and closing a file can queue two events. With a limit of 16384 the loop writes 8194
    // files, giving at least 16388 events at that rate.
    ASSERT_GE(Watch(root), 0);
    // The first event wakes the reader, which then waits in the hook while
    // the queue fills up.
    for (int i = 0; i <= limit / 2 + 1; ++i)
        Write(root + QString("/f%1").arg(i), "");
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        hold = false;
    }
    holdChanged.notify_all();
    // The overflow concerns no particular file, hence the empty name. The longer limit leaves time
    // for the thousands of events queued ahead of it.
    EXPECT_TRUE(client.WaitFor(
        [](const Seen& s)
        { return s.action == FileWatching::FILE_CHANGE_FAILURE && s.name.isEmpty() && !s.removedCall; },
        30));
}

} // namespace
