// The widget application that enforces one running instance per instance id
// and user, and lets a second process hand the running one a message.
#pragma once

#include <QApplication>
#include <QString>

class SingleInstance;

class QtSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtSingleApplication(const QString& id, int& argc, char** argv);
    ~QtSingleApplication() override;

    // Another live process holds the id (see SingleInstance::isRunning).
    bool isRunning();
    // Hands `message` to the running instance; true once it confirmed it.
    bool sendMessage(const QString& message, int timeout = 5000);
    // The id's per-user key, which names the lock file "<temp>/<id>-lockfile".
    QString id() const;

signals:
    void messageReceived(const QString& message);

private:
    SingleInstance* instance_;
};
