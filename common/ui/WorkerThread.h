// A named thread that runs one plain function once and keeps what it returned.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>

class WorkerThread : public QThread
{
    Q_OBJECT

public:
    using ThreadProc = int (*)(void* argument);

    explicit WorkerThread(const QString& name);

    // Starts the thread at the creator's priority. One function per object:
    // a second call only warns.
    void RunAsync(ThreadProc function, void* argument);
    // Valid once the thread has ended; earlier it warns and answers 0.
    int GetReturnCode() const;
    const QString& GetName() const { return m_name; }

    static void Sleep(unsigned long milliseconds) { QThread::msleep(milliseconds); }

protected:
    void run() override;

private:
    const QString m_name;
    ThreadProc m_pfnThreadProc = nullptr;
    void* m_argument = nullptr;
    std::atomic<int> m_returnCode{0};
};

// Names the calling thread for a debugger and for the system's thread lists.
void SetThreadName(const QString& name);
