// Registered messages between the processes of one simulated world: ids,
// delivery on the listener's thread, stale and foreign sockets, and the
// private folder they need.
#include "SimWorld.h"
#include "platform/WindowMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace
{

using platform::WindowMessage;
using platform::WindowMessages;

// Messages reach a listener through the event loop of the thread its context object lives in, so a
// test waiting on its own thread has to keep that loop turning. serveUntil does this in slices of
// up to 20 ms until the condition holds, and gives up after 20 seconds. The tests register
// recorders with WindowMessages, broadcast, serve events and then compare what was heard. Others
// prepare the world's messages folder first, with a leftover file, a foreign peer, open
// permissions or a link, and watch how the class reacts.
bool serveUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class WindowMessagesTest : public tbmtest::SimWorldTest
{
protected:
    std::string folder() const { return world.root() + "/messages"; }

    // Filled on the listener's thread and polled from the test's. Both vectors grow under one
    // lock, so once size() shows the expected count the matching thread entries are there too and
    // can be read directly.
    struct Heard
    {
        std::mutex mutex;
        std::vector<WindowMessage> messages;
        std::vector<QThread*> threads;
        std::size_t size()
        {
            std::lock_guard<std::mutex> guard(mutex);
            return messages.size();
        }
    };

    // The listener keeps a reference, so heard has to exist for as long as messages may still be
    // delivered.
    WindowMessages::Listener recorder(Heard& heard)
    {
        return [&heard](const WindowMessage& message)
        {
            std::lock_guard<std::mutex> guard(heard.mutex);
            heard.messages.push_back(message);
            heard.threads.push_back(QThread::currentThread());
        };
    }
};

TEST_F(WindowMessagesTest, ANameHasOneRegisteredId)
{
    WindowMessages& messages = WindowMessages::instance();
    const std::uint32_t id = messages.registerMessage("Tovarel Bastyn Manager Application");
    EXPECT_GE(id, WindowMessages::kFirstRegisteredId);
    EXPECT_LE(id, WindowMessages::kLastRegisteredId);
    EXPECT_EQ(messages.registerMessage("Tovarel Bastyn Manager Application"), id);
    // The two names differ only in the case of one letter, and that is enough for another id.
    EXPECT_NE(messages.registerMessage("Tovarel Bastyn Manager application"), id);
    // 0 lies outside the registered range and stands for no id.
    EXPECT_EQ(messages.registerMessage(""), 0u);
}

TEST_F(WindowMessagesTest, EveryListenerHearsEachMessageOnceOnItsOwnThread)
{
    WindowMessages& messages = WindowMessages::instance();
    QThread worker;
    worker.start();
    QObject onWorker;
    // The object's thread decides where its listener is called. The worker runs an event loop of
    // its own, so only the GUI side needs serveUntil.
    onWorker.moveToThread(&worker);
    QObject onGui;

    Heard workerHeard;
    Heard guiHeard;
    const auto workerListener = messages.listen(&onWorker, recorder(workerHeard));
    const auto guiListener = messages.listen(&onGui, recorder(guiHeard));
    ASSERT_NE(workerListener, 0u);
    ASSERT_NE(guiListener, 0u);

    ASSERT_TRUE(messages.broadcast(0xC123, 1, 0));
    // All bits set and a negative number: a value narrowed or stripped of its sign on the way
    // would not compare equal.
    ASSERT_TRUE(messages.broadcast(0xC124, ~std::uintptr_t(0), -5));
    ASSERT_TRUE(serveUntil([&] { return workerHeard.size() == 2 && guiHeard.size() == 2; }));
    for (Heard* heard : {&workerHeard, &guiHeard})
    {
        // The test doesn't rely on the order in which two broadcasts arrive; sorting by id puts
        // 0xC123 at index 0. The threads stay unsorted, since both entries must be the same
        // anyway.
        std::sort(heard->messages.begin(), heard->messages.end(),
                  [](const WindowMessage& a, const WindowMessage& b) { return a.message < b.message; });
        EXPECT_EQ(heard->messages[0].message, 0xC123u);
        EXPECT_EQ(heard->messages[0].wParam, 1u);
        EXPECT_EQ(heard->messages[0].lParam, 0);
        EXPECT_EQ(heard->messages[1].wParam, ~std::uintptr_t(0));
        EXPECT_EQ(heard->messages[1].lParam, -5);
    }
    EXPECT_EQ(workerHeard.threads, (std::vector<QThread*>{&worker, &worker}));
    EXPECT_EQ(guiHeard.threads, (std::vector<QThread*>{QThread::currentThread(), QThread::currentThread()}));

    // Once it stopped listening a listener hears nothing more; the other still does.
    messages.unlisten(workerListener);
    ASSERT_TRUE(messages.broadcast(0xC125, 0, 0));
    ASSERT_TRUE(serveUntil([&] { return guiHeard.size() == 3; }));
    EXPECT_EQ(workerHeard.size(), 2u);
    messages.unlisten(guiListener);
    // The thread has to be finished before worker goes out of scope, because Qt aborts the program
    // when a running QThread is destroyed.
    worker.quit();
    worker.wait();
}

TEST_F(WindowMessagesTest, SocketsOfEndedProcessesGoAndForeignRecordsAreIgnored)
{
    WindowMessages& messages = WindowMessages::instance();
    QObject context;
    Heard heard;
    ASSERT_NE(messages.listen(&context, recorder(heard)), 0u);

    // A process that ended without taking its socket along.
    QProcess ended;
    ended.start("true", QStringList());
    ASSERT_TRUE(ended.waitForFinished());
    const std::string stale = folder() + "/" + std::to_string(ended.processId()) + "-1.sock";
    {
        std::ofstream(stale) << "";
    }

    // A peer that sends something else than a message.
    QLocalSocket peer;
    // Besides the stale file the folder is expected to hold just the listener's socket, so the
    // peer ends up connected to the listener itself.
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        if (entry.path().string() != stale)
            peer.connectToServer(QString::fromStdString(entry.path().string()));
    ASSERT_TRUE(peer.waitForConnected(5000));
    // Sent ahead of the broadcast: the single message counted below shows both that these bytes
    // were dropped and that they didn't block the real one.
    peer.write(QByteArray(24, 'x'));
    peer.flush();

    ASSERT_TRUE(messages.broadcast(0xC200, 1, 0));
    ASSERT_TRUE(serveUntil([&] { return heard.size() >= 1; }));
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.messages[0].message, 0xC200u);
    EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST_F(WindowMessagesTest, AFolderOthersMayEnterIsRefused)
{
    WindowMessages& messages = WindowMessages::instance();
    // Made before listen() is called, so that it meets an existing folder with the wrong
    // permissions instead of creating its own.
    std::filesystem::create_directories(folder());
    ::chmod(folder().c_str(), 0755);
    QObject context;
    Heard heard;
    EXPECT_EQ(messages.listen(&context, recorder(heard)), 0u);
    EXPECT_FALSE(messages.broadcast(0xC300, 1, 0));

    // Nor may the folder be a link to somewhere else.
    std::filesystem::remove(folder());
    // The target gets the private permissions a folder should have, which leaves the link as the
    // only reason to refuse.
    std::filesystem::create_directory(world.root() + "/elsewhere");
    ::chmod((world.root() + "/elsewhere").c_str(), 0700);
    std::filesystem::create_directory_symlink(world.root() + "/elsewhere", folder());
    EXPECT_EQ(messages.listen(&context, recorder(heard)), 0u);
    EXPECT_FALSE(messages.broadcast(0xC300, 1, 0));
    // A socket created through the link would turn up here.
    EXPECT_TRUE(std::filesystem::is_empty(world.root() + "/elsewhere"));
}

} // namespace
