// The download manager on a loopback HTTP server: a finished download is
// saved and logged as such; a failed one, a target that cannot be opened and
// a write cut short by the file-size limit never log success, and a cut file
// does not stay behind.
#include "DownloadManager.h"

#include "LogCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>

namespace
{
// Runs a real request against the loopback server, waits until it has finished and only then hands
// the reply to DownloadManager::tbmDownloadFinished, so the saving step is tested apart from the
// transfer. SetTargetFile comes before that call and names where the body goes. Results are read
// from the target file and from the part of the captured log written since SetUp. Server, network
// manager and test share one thread, so the server answers only while a signal spy waits and runs
// the event loop.
auto* const g_log = ::testing::AddGlobalTestEnvironment(new tbmtest::LogCapture);

// Answers GET requests from a table of paths: 200 with the body, else 404.
class LoopbackServer : public QObject
{
public:
    // Looked up when a request is answered, so a test may add entries while the server is already
    // listening.
    std::map<QByteArray, QByteArray> bodies;

    LoopbackServer()
    {
        connect(&server_, &QTcpServer::newConnection, this, [this] { Accept(); });
        // Port 0 lets the system pick a free port, which Url() reads back; test runs side by side
        // do not collide.
        server_.listen(QHostAddress::LocalHost, 0);
    }
    QUrl Url(const char* path) const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path)));
    }

private:
    void Accept()
    {
        // Several connections may be waiting by the time the slot runs, so the loop takes them
        // until none is left.
        while (QTcpSocket* socket = server_.nextPendingConnection())
        {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
        }
    }
    void Answer(QTcpSocket* socket)
    {
        // A request may come in pieces, so its bytes gather per socket until the blank line that
        // ends the headers.
        QByteArray& request = requests_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /file.zip HTTP/1.1" split at the blanks has /file.zip as item 1.
        const QByteArray path = request.split(' ').value(1);
        const auto found = bodies.find(path);
        const QByteArray status = found != bodies.end() ? "200 OK" : "404 Not Found";
        const QByteArray body = found != bodies.end() ? found->second : QByteArray("not here");
        socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // disconnectFromHost still sends what is queued before it closes, so the body arrives
        // whole. The map entry goes last, because request refers into it.
        socket->disconnectFromHost();
        requests_.erase(socket);
    }

    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> requests_;
};

class DownloadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text grows from test to test. Starting NewLog() at this length keeps an
        // earlier test's success line from breaking the checks that none was logged.
        logStart = tbmtest::LogCapture::Text().size();
        server.bodies["/file.zip"] = QByteArray(3000, 'z');
    }

    // Fetches `path` and hands the finished reply to the download manager.
    void Download(const char* path)
    {
        QNetworkReply* reply = network.get(QNetworkRequest(server.Url(path)));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        ASSERT_TRUE(finished.wait(10000));
        // The spy counts only what is emitted while it waits, so the reply has to be released
        // through the event loop, as deleteLater does.
        QSignalSpy destroyed(reply, &QObject::destroyed);
        downloads.tbmDownloadFinished(reply);
        // The manager lets the reply go.
        ASSERT_TRUE(destroyed.wait(5000));
    }
    QString NewLog() const { return tbmtest::LogCapture::Text().mid(logStart); }

    QTemporaryDir folder;
    LoopbackServer server;
    QNetworkAccessManager network;
    AppUtil::DownloadManager downloads;
    int logStart = 0;
};

TEST_F(DownloadManagerTest, FinishedDownloadIsSaved)
{
    const QString target = folder.filePath(QStringLiteral("file.zip"));
    downloads.SetTargetFile(target);
    Download("/file.zip");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), server.bodies["/file.zip"]);
    // The match is on the exact spelling in the log. If the message changes, the checks for its
    // absence in the other tests would pass without testing anything.
    EXPECT_TRUE(NewLog().contains(QStringLiteral("succeded (saved to ") + target)) << NewLog().toStdString();
}

TEST_F(DownloadManagerTest, MissingFileIsLoggedAndNothingIsWritten)
{
    const QString target = folder.filePath(QStringLiteral("missing.zip"));
    downloads.SetTargetFile(target);
    Download("/missing.zip");
    // The 404 reply has a body of its own, "not here", so this also shows that an error page is
    // not saved as the file.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(NewLog().contains(QStringLiteral("/missing.zip failed: "))) << NewLog().toStdString();
    EXPECT_FALSE(NewLog().contains(QStringLiteral("succeded")));
}

TEST_F(DownloadManagerTest, TargetThatCannotBeOpenedIsLogged)
{
    const QString target = folder.filePath(QStringLiteral("no-such-folder/file.zip"));
    downloads.SetTargetFile(target);
    Download("/file.zip");
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(
        NewLog().contains(QStringLiteral("Could not open ") + target + QStringLiteral(" for writing")))
        << NewLog().toStdString();
    EXPECT_FALSE(NewLog().contains(QStringLiteral("succeded")));
}

TEST_F(DownloadManagerTest, WriteCutShortRemovesTheFileAndNeverLogsSuccess)
{
    // 1 MiB is sixteen times the 64 KiB limit set below.
    server.bodies["/big.zip"] = QByteArray(1 << 20, 'b');
    const QString target = folder.filePath(QStringLiteral("big.zip"));
    downloads.SetTargetFile(target);

    // The file-size limit cuts the write after 64 KiB, as a full disk would.
    QNetworkReply* reply = network.get(QNetworkRequest(server.Url("/big.zip")));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Download() is not used here: the reply has to be complete before the limit is set, so that
    // the limit meets the manager's write and nothing else.
    ASSERT_TRUE(finished.wait(10000));
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // A write past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error the manager can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered. With the hard limit untouched, the process may raise it
    // again without privileges.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    downloads.tbmDownloadFinished(reply);
    // The limit holds for the whole process, so it is lifted before the checks run, and before the
    // handler returns, so that no write meets it with the default action in force.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(NewLog().contains(QStringLiteral("Could not write ") + target)) << NewLog().toStdString();
    EXPECT_FALSE(NewLog().contains(QStringLiteral("succeded")));
}
} // namespace
