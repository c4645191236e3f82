// The single-instance check against a second real process holding the id:
// seen running, messages delivered both ways, a killed holder's id taken over.
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace
{
const char* const kRunningQuestion = "Are you running ?";

QString UniqueId()
{
    return QStringLiteral("SingleInstanceTest") + QUuid::createUuid().toString(QUuid::Id128);
}

// The peer program holding an id until it is told to quit or killed.
class Holder
{
public:
    explicit Holder(const QString& id)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TBM_SINGLE_INSTANCE_PEER), {QStringLiteral("hold"), id});
    }
    ~Holder()
    {
        if (process_.state() != QProcess::NotRunning)
        {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The next line the peer prints, without its line end; empty when it printed none.
    QString NextLine()
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return QString();
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};

// Runs the peer program's "send" mode and answers its exit code.
int SendFromPeer(const QString& id, const QString& text)
{
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QStringLiteral(TBM_SINGLE_INSTANCE_PEER), {QStringLiteral("send"), id, text});
    if (!sender.waitForStarted(10000))
        return -1;
    // The holder lives in this process: serve its socket while the peer talks to it.
    QSignalSpy finished(&sender, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    if (!finished.wait(15000))
        return -1;
    return sender.exitStatus() == QProcess::NormalExit ? sender.exitCode() : -1;
}
} // namespace

TEST(SingleInstanceTest, KeyIsShortPerIdAndFixedForTheEmptyId)
{
    const QString id = UniqueId();
    SingleInstance first(id);
    EXPECT_EQ(first.id(), SingleInstance::KeyFor(id));
    EXPECT_NE(first.id(), SingleInstance::KeyFor(id + QLatin1Char('x')));
    EXPECT_LE(first.id().size(), 20);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9-]+$")).match(first.id()).hasMatch())
        << first.id().toStdString();
    EXPECT_EQ(first.lockFilePath(),
              QDir::tempPath() + QLatin1Char('/') + first.id() + QStringLiteral("-lockfile"));
    EXPECT_TRUE(QFileInfo::exists(first.lockFilePath()));

    EXPECT_EQ(SingleInstance::KeyFor(QString()), SingleInstance::KeyFor(QString()));
    EXPECT_NE(SingleInstance::KeyFor(QString()), SingleInstance::KeyFor(QStringLiteral("x")));
}

TEST(SingleInstanceTest, AnotherProcessHoldingTheIdIsRunningAndGetsTheQuestion)
{
    const QString id = UniqueId();
    Holder holder(id);
    ASSERT_EQ(holder.NextLine(), QStringLiteral("holding"));

    SingleInstance second(id);
    EXPECT_TRUE(second.isRunning());
    EXPECT_TRUE(second.sendMessage(QString::fromLatin1(kRunningQuestion), 5000));
    EXPECT_EQ(holder.NextLine(), QStringLiteral("message: ") + QString::fromLatin1(kRunningQuestion));
    // Asking again makes no difference: the holder keeps the id.
    EXPECT_TRUE(second.isRunning());

    EXPECT_TRUE(second.sendMessage(QStringLiteral("quit"), 5000));
    ASSERT_TRUE(holder.process().waitForFinished(10000));
    EXPECT_EQ(holder.process().exitCode(), 0);
    // A holder that ended released the id.
    EXPECT_FALSE(second.isRunning());
}

TEST(SingleInstanceTest, KilledHolderDoesNotBlockTheId)
{
    const QString id = UniqueId();
    {
        Holder holder(id);
        ASSERT_EQ(holder.NextLine(), QStringLiteral("holding"));
        holder.process().kill();
        ASSERT_TRUE(holder.process().waitForFinished(10000));
    }
    SingleInstance next(id);
    EXPECT_FALSE(next.isRunning());
    EXPECT_FALSE(next.sendMessage(QString::fromLatin1(kRunningQuestion), 1000));

    // This process now holds the id and serves it in place of the dead one.
    Holder late(id);
    EXPECT_EQ(late.NextLine(), QStringLiteral("running"));
    QSignalSpy received(&next, &SingleInstance::messageReceived);
    EXPECT_EQ(SendFromPeer(id, QString::fromLatin1(kRunningQuestion)), 0);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QString::fromLatin1(kRunningQuestion));
}

TEST(SingleInstanceTest, SilentPeerDoesNotHoldUpTheNextMessage)
{
    const QString id = UniqueId();
    SingleInstance holder(id);
    ASSERT_FALSE(holder.isRunning());
    QSignalSpy received(&holder, &SingleInstance::messageReceived);

    // Connects and sends half a length prefix, then nothing.
    QLocalSocket silent;
    silent.connectToServer(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                           QLatin1Char('/') + holder.id());
    ASSERT_TRUE(silent.waitForConnected(5000));
    silent.write("\0\0", 2);
    silent.flush();

    EXPECT_EQ(SendFromPeer(id, QStringLiteral("second")), 0);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("second"));
}

TEST(SingleInstanceTest, SecondObjectTakesOverWhenTheFirstIsGone)
{
    const QString id = UniqueId();
    auto first = std::make_unique<SingleInstance>(id);
    SingleInstance second(id);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second.isRunning());
    first.reset();
    EXPECT_FALSE(second.isRunning());
}

TEST(SingleInstanceTest, FramingWaitsForWholeMessagesAndRefusesOversizedOnes)
{
    auto frame = [](quint32 length, const QByteArray& body)
    {
        QByteArray bytes(4, '\0');
        qToBigEndian<quint32>(length, bytes.data());
        return bytes + body;
    };
    QString message;
    QByteArray received("\0\0", 2);
    EXPECT_EQ(SingleInstance::TakeMessage(received, message), SingleInstance::Framing::Incomplete);
    received = frame(5, "Are");
    EXPECT_EQ(SingleInstance::TakeMessage(received, message), SingleInstance::Framing::Incomplete);
    received = frame(5, "Are you");
    ASSERT_EQ(SingleInstance::TakeMessage(received, message), SingleInstance::Framing::Complete);
    EXPECT_EQ(message, QStringLiteral("Are y"));
    EXPECT_EQ(received, QByteArray("ou"));
    received = frame(SingleInstance::kMaxMessageBytes + 1, "x");
    EXPECT_EQ(SingleInstance::TakeMessage(received, message), SingleInstance::Framing::Refused);
}
