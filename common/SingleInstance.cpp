// The single-instance lock and the holder's message socket.
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <unistd.h>

namespace
{
const QByteArray kAck = QByteArrayLiteral("ack");
// A peer that connects and never completes its message is dropped after this.
constexpr int kReceiveLimitMs = 10000;
// Pause between connection attempts while a new holder has not started listening yet.
constexpr int kConnectRetryMs = 50;

QString SocketFolder()
{
    // Private to the user, unlike the shared temporary folder: nobody else can
    // take the name first or connect.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}
} // namespace

QString SingleInstance::KeyFor(const QString& instanceId)
{
    // The temporary folder is shared by all users: the user is part of the key.
    QByteArray seed = QByteArray::number(static_cast<qulonglong>(::getuid()));
    seed += '\n';
    seed += instanceId.isEmpty() ? QByteArrayLiteral("\x01no-instance-id") : instanceId.toUtf8();
    return QStringLiteral("tbm-") +
           QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha256).toHex().left(16));
}

SingleInstance::SingleInstance(const QString& instanceId, QObject* parent)
    : QObject(parent), key_(KeyFor(instanceId)),
      lockPath_(QDir::tempPath() + QLatin1Char('/') + key_ + QStringLiteral("-lockfile")),
      socketPath_(SocketFolder() + QLatin1Char('/') + key_), lock_(lockPath_)
{
    // Only a dead holder makes the lock stale, never its age: a manager runs for days.
    lock_.setStaleLockTime(0);
    TryToHold();
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    server_.reset();
    if (holder_)
        lock_.unlock();
}

bool SingleInstance::TryToHold()
{
    if (holder_)
        return true;
    if (!lock_.tryLock(0))
        return false;
    holder_ = true;
    // A holder that died left its socket behind.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    // Without the socket this process still holds the id; others see it running
    // but cannot reach it.
    server_->listen(socketPath_);
    return true;
}

bool SingleInstance::isRunning()
{
    return !TryToHold();
}

void SingleInstance::OnNewConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection())
    {
        auto received = QSharedPointer<QByteArray>::create();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kReceiveLimitMs, socket, [socket] { socket->abort(); });
        // Messages are read as they arrive, so a slow or silent peer never
        // blocks the holder's event loop.
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, received]
                {
                    received->append(socket->readAll());
                    QString message;
                    switch (TakeMessage(*received, message))
                    {
                    case Framing::Incomplete:
                        return;
                    case Framing::Refused:
                        socket->abort();
                        return;
                    case Framing::Complete:
                        socket->write(kAck);
                        socket->flush();
                        socket->disconnectFromServer();
                        emit messageReceived(message);
                        return;
                    }
                });
    }
}

SingleInstance::Framing SingleInstance::TakeMessage(QByteArray& received, QString& message)
{
    if (received.size() < 4)
        return Framing::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(received.constData());
    if (length > static_cast<quint32>(kMaxMessageBytes))
        return Framing::Refused;
    if (static_cast<quint32>(received.size()) - 4 < length)
        return Framing::Incomplete;
    message = QString::fromUtf8(received.constData() + 4, int(length));
    received.remove(0, 4 + int(length));
    return Framing::Complete;
}

bool SingleInstance::sendMessage(const QString& message, int timeoutMs)
{
    if (!isRunning())
        return false;
    const QByteArray text = message.toUtf8();
    if (text.size() > kMaxMessageBytes)
        return false;

    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;)
    {
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        // The holder may have taken the lock and not yet be listening.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(kConnectRetryMs, deadline.remainingTime())));
        if (deadline.hasExpired())
            return false;
    }

    QByteArray packet(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(text.size()), packet.data());
    packet += text;
    socket.write(packet);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;

    QByteArray reply;
    while (reply.size() < kAck.size())
    {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply += socket.read(kAck.size() - reply.size());
    }
    socket.abort();
    return reply == kAck;
}
