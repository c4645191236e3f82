// The named worker thread of every long operation.
#include "WorkerThread.h"

#include <QDebug>

WorkerThread::WorkerThread(const QString& name) : m_name(name)
{
    // Qt hands the object name to the system when the thread starts.
    setObjectName(name);
}

void WorkerThread::RunAsync(ThreadProc function, void* argument)
{
    if (m_pfnThreadProc != nullptr || isRunning() || isFinished())
    {
        qDebug()
            << "WorkerThread::RunAsync: WorkerThread is not thread-safe. Use one WorkerThread object per "
               "thread.";
        return;
    }
    m_pfnThreadProc = function;
    m_argument = argument;
    start(QThread::InheritPriority);
}

int WorkerThread::GetReturnCode() const
{
    if (isRunning())
        qDebug() << "WorkerThread::GetReturnCode: WorkerThread is still running.";
    return m_returnCode.load();
}

void WorkerThread::run()
{
    SetThreadName(m_name);
    if (m_pfnThreadProc == nullptr)
    {
        qDebug() << "WorkerThread::run: m_pfnThreadProc is not defined. Call RunAsync, do not call start() "
                    "directly";
        return;
    }
    m_returnCode = m_pfnThreadProc(m_argument);
}

void SetThreadName(const QString& name)
{
    // The object name is what Qt's own tools and our logs show; Qt passes it to
    // the system at thread start, so renaming here matters only for threads
    // that were started without it.
    if (QThread* current = QThread::currentThread())
        if (current->objectName() != name)
            current->setObjectName(name);
}
