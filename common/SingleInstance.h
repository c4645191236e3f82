// One running instance per instance id and user: the first process takes a
// lock file and serves a local socket; later ones see it running and can hand
// it a text message.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Longest message a holder accepts; longer ones are refused unread.
    static constexpr int kMaxMessageBytes = 64 * 1024;

    explicit SingleInstance(const QString& instanceId, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The per-user key of the instance id (a fixed key for the empty id):
    // short, hashed, the name of the lock file and of the socket.
    QString id() const { return key_; }
    // "<temp>/<id>-lockfile".
    QString lockFilePath() const { return lockPath_; }
    // Another live process holds the id. When its holder has died, this
    // process takes the id over and answers false.
    bool isRunning();
    // Hands `message` to the holder; true once the holder confirmed it.
    // Waits at most timeoutMs; false from the holder itself.
    bool sendMessage(const QString& message, int timeoutMs);

    // The key for an instance id, as id() reports it.
    static QString KeyFor(const QString& instanceId);

    // What the holder makes of the bytes a peer sent so far: a 32-bit
    // big-endian length, then that many bytes of UTF-8.
    enum class Framing
    {
        Incomplete, // wait for more
        Complete,   // `message` holds it; its bytes left `received`
        Refused     // longer than kMaxMessageBytes
    };
    static Framing TakeMessage(QByteArray& received, QString& message);

signals:
    void messageReceived(const QString& message);

private slots:
    void OnNewConnection();

private:
    bool TryToHold();

    QString key_;
    QString lockPath_;
    QString socketPath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    bool holder_ = false;
};
