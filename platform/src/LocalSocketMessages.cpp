// Registered messages over local sockets in a private folder.
#include "platform/LocalSocketMessages.h"

#include "platform/SystemErrors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{
// Carries fixed-size records between processes through one socket file per listener in a private
// folder. A broadcast connects to the sockets there one after another, writes the same record to
// each and hangs up. On the other side, listen creates a server on the context's thread, where
// serve decodes what arrives and calls the listener; unlisten takes the server down on that thread
// again. The id counter and the servers_ map are shared between threads under mutex_, which is
// released before any blocking call into another thread.
const char kMagic[4] = {'T', 'B', 'M', 'W'};
// A peer that connects and sends nothing is dropped after this.
constexpr int kReceiveLimitMs = 5000;
// A listener that does not take a record within this counts as gone.
constexpr int kSendLimitMs = 2000;

// Socket names carry the listening process's id: "<pid>-<n>.sock".
bool ownerIsGone(const QString& fileName)
{
    bool ok = false;
    const qint64 pid = fileName.section(QLatin1Char('-'), 0, 0).toLongLong(&ok);
    // Also keeps zero and negative numbers from kill, which would take them as process groups.
    if (!ok || pid <= 0)
        return true;
    // Signal 0 only tests for existence. Failure with EPERM means the process is there, so ESRCH
    // alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Serves one listener's socket: each connection brings one record.
void serve(QLocalServer* server, const WindowMessages::Listener& listener)
{
    QObject::connect(server, &QLocalServer::newConnection, server,
                     [server, listener]
                     {
                         // One signal can stand for several waiting connections, so the queue is
                         // emptied each time.
                         while (QLocalSocket* socket = server->nextPendingConnection())
                         {
                             QObject::connect(socket, &QLocalSocket::disconnected, socket,
                                              &QObject::deleteLater);
                             // The socket is the timer's context, so a socket deleted earlier
                             // takes the pending call with it.
                             QTimer::singleShot(kReceiveLimitMs, socket, [socket] { socket->abort(); });
                             auto handle = [socket, listener]
                             {
                                 // A record may arrive in pieces; nothing is read until all of it
                                 // is there.
                                 if (socket->bytesAvailable() < LocalSocketMessages::kRecordSize)
                                     return;
                                 WindowMessage message;
                                 const bool valid = LocalSocketMessages::DecodeRecord(
                                     socket->read(LocalSocketMessages::kRecordSize), message);
                                 socket->abort();
                                 if (valid)
                                     listener(message);
                             };
                             QObject::connect(socket, &QLocalSocket::readyRead, socket, handle);
                             // The bytes may have come before readyRead was connected, and then no
                             // further signal would announce them.
                             handle();
                         }
                     });
}
} // namespace

bool makePrivateFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    // An existing entry is accepted only for now; the checks below decide whether it will do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    // lstat does not follow a symbolic link, so a link to a folder fails the directory test.
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    // No permission bit may be set for group or others: 0700 passes, while 0750 leaves 050 and
    // fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QByteArray LocalSocketMessages::EncodeRecord(const WindowMessage& message)
{
    // Layout: the magic at 0, message at 4, wParam at 8 and lParam at 16. Fixed widths and
    // little-endian order make the record independent of the sender's pointer size.
    QByteArray record(kRecordSize, '\0');
    char* p = record.data();
    std::copy(kMagic, kMagic + 4, p);
    qToLittleEndian<quint32>(message.message, p + 4);
    qToLittleEndian<quint64>(static_cast<quint64>(message.wParam), p + 8);
    qToLittleEndian<qint64>(static_cast<qint64>(message.lParam), p + 16);
    return record;
}

bool LocalSocketMessages::DecodeRecord(const QByteArray& record, WindowMessage& out)
{
    // The size is checked before any offset is read, and the output changes only on success.
    if (record.size() != kRecordSize || !std::equal(kMagic, kMagic + 4, record.constData()))
        return false;
    const char* p = record.constData();
    out.message = qFromLittleEndian<quint32>(p + 4);
    out.wParam = static_cast<std::uintptr_t>(qFromLittleEndian<quint64>(p + 8));
    out.lParam = static_cast<std::intptr_t>(qFromLittleEndian<qint64>(p + 16));
    return true;
}

LocalSocketMessages::LocalSocketMessages() = default;

LocalSocketMessages::~LocalSocketMessages() = default;

std::string LocalSocketMessages::privateFolder()
{
    const std::string folder = socketFolder();
    if (!makePrivateFolder(folder))
    {
        setLastError(error::kAccessDenied);
        return std::string();
    }
    return folder;
}

std::uint32_t LocalSocketMessages::registerMessage(const std::string& name)
{
    if (name.empty())
        return 0;
    // FNV-1a: the same id in every process and every run.
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The remainder runs from 0 to the size of the range less one, so both end ids can occur. Two
    // names may share an id.
    return kFirstRegisteredId + hash % (kLastRegisteredId - kFirstRegisteredId + 1);
}

bool LocalSocketMessages::broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    const std::string folder = privateFolder();
    if (folder.empty())
        return false;
    const QByteArray record = EncodeRecord({message, wParam, lParam});
    const QDir dir(QString::fromStdString(folder));
    // Qt lists sockets as system files; without QDir::System they would be left out.
    for (const QString& name : dir.entryList({QStringLiteral("*.sock")}, QDir::System | QDir::Files))
    {
        const QString path = dir.filePath(name);
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(kSendLimitMs))
        {
            // A listener that ended without removing its socket.
            if (ownerIsGone(name))
                QFile::remove(path);
            continue;
        }
        socket.write(record);
        // Ends when everything is written or when a wait fails, so a stuck listener cannot hold up
        // the others for good.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kSendLimitMs))
        {
        }
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(kSendLimitMs);
    }
    // True means the folder could be used, not that anybody received the message.
    return true;
}

WindowMessages::Subscription LocalSocketMessages::listen(QObject* context, Listener listener)
{
    if (!context || !listener)
        return 0;
    const std::string folder = privateFolder();
    if (folder.empty())
        return 0;
    Subscription id = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The id is part of the socket's name, which keeps several listeners of one process apart.
        // A failed listen uses up its id.
        id = next_++;
    }
    const QString path = QString::fromStdString(folder) + QLatin1Char('/') + QString::number(::getpid()) +
                         QLatin1Char('-') + QString::number(id) + QStringLiteral(".sock");

    // The server lives on the context's thread, so that records are handled there.
    QLocalServer* server = nullptr;
    auto create = [&]
    {
        // As a child of the context, the server is deleted along with it.
        auto* made = new QLocalServer(context);
        made->setSocketOptions(QLocalServer::UserAccessOption);
        // A file left by an earlier process with the same pid would make listen fail.
        QLocalServer::removeServer(path);
        if (!made->listen(path))
        {
            delete made;
            return;
        }
        serve(made, listener);
        server = made;
    };
    // A blocking queued call to the caller's own thread would deadlock, hence the direct call.
    // Blocking also keeps the captured references valid.
    if (QThread::currentThread() == context->thread())
        create();
    else
        QMetaObject::invokeMethod(context, create, Qt::BlockingQueuedConnection);
    if (!server)
    {
        setLastError(error::kAccessDenied);
        return 0;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    servers_[id] = server;
    return id;
}

void LocalSocketMessages::unlisten(Subscription subscription)
{
    // Becomes null if the context has already deleted the server, and then only the map entry is
    // left to remove.
    QPointer<QLocalServer> server;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = servers_.find(subscription);
        if (found == servers_.end())
            return;
        server = found->second;
        servers_.erase(found);
    }
    if (!server)
        return;
    auto drop = [server]
    {
        if (server)
        {
            server->close();
            delete server.data();
        }
    };
    if (QThread::currentThread() == server->thread())
        drop();
    else
        QMetaObject::invokeMethod(server.data(), drop, Qt::BlockingQueuedConnection);
}

} // namespace platform
