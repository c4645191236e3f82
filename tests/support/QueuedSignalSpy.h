// A QSignalSpy that records on the thread that made it: the emission is
// queued there, so a worker thread that emits never writes the record while
// the test reads it. The record grows only while events are served
// (QTest::qWaitFor, wait()).
#pragma once

#include <QMetaMethod>
#include <QSignalSpy>

class QueuedSignalSpy : public QSignalSpy
{
public:
    template <typename Func>
    QueuedSignalSpy(const typename QtPrivate::FunctionPointer<Func>::Object* sender, Func signal)
        : QSignalSpy(sender, signal)
    {
        // The spy's own connection is direct: the emitting thread would
        // append. Its one slot sits right after QObject's methods.
        QObject::disconnect(sender, signal, this, nullptr);
        QMetaObject::connect(sender, QMetaMethod::fromSignal(signal).methodIndex(), this,
                             QObject::staticMetaObject.methodCount(), Qt::QueuedConnection);
    }
};
