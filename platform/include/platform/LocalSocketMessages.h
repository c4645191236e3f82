// The registered messages of WindowMessages over local sockets, shared by the
// implementations that keep their sockets in different folders: every
// listener serves a socket of its own in a folder private to the user, and a
// broadcast writes one record to each socket there.
#pragma once

#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QPointer>

#include <map>
#include <mutex>
#include <string>

class QLocalServer;

namespace platform
{

class TBM_PLATFORM_API LocalSocketMessages : public WindowMessages
{
public:
    // Bytes of one message record on a socket.
    static constexpr int kRecordSize = 24;

    LocalSocketMessages();
    ~LocalSocketMessages() override;

    // One record on the wire: "TBMW", the id, wParam and lParam, little-endian.
    static QByteArray EncodeRecord(const WindowMessage& message);
    // False for anything but a whole record of that form.
    static bool DecodeRecord(const QByteArray& record, WindowMessage& out);

    std::uint32_t registerMessage(const std::string& name) override;
    bool broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    Subscription listen(QObject* context, Listener listener) override;
    void unlisten(Subscription subscription) override;

protected:
    // The folder of the sockets; empty when there is none. It is made on
    // first use and must be private (this user's, mode 0700).
    virtual std::string socketFolder() = 0;

private:
    // The socket folder, made and checked; empty when it is not private.
    std::string privateFolder();

    std::mutex mutex_;
    Subscription next_ = 1;
    std::map<Subscription, QPointer<QLocalServer>> servers_;
};

// True when `folder` exists (or could be made) as a real folder of this user
// that nobody else may enter.
TBM_PLATFORM_API bool makePrivateFolder(const std::string& folder);

} // namespace platform
