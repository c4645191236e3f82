// The single-instance application: a QApplication with a SingleInstance.
#include "QtSingleApplication.h"

#include "SingleInstance.h"

// Forwards its calls to one SingleInstance, created once the QApplication base exists, and relays
// that object's messageReceived signal as the application's own, so callers connect to the
// application and need not know the helper.
QtSingleApplication::QtSingleApplication(const QString& id, int& argc, char** argv)
    : QApplication(argc, argv), instance_(new SingleInstance(id, this))
{
    connect(instance_, &SingleInstance::messageReceived, this, &QtSingleApplication::messageReceived);
}

QtSingleApplication::~QtSingleApplication() = default;

bool QtSingleApplication::isRunning()
{
    return instance_->isRunning();
}

bool QtSingleApplication::sendMessage(const QString& message, int timeout)
{
    return instance_->sendMessage(message, timeout);
}

QString QtSingleApplication::id() const
{
    return instance_->id();
}
