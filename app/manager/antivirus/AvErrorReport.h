// An error that a scanning thread reports to the user: the object it was
// scanning, and the boxes the user must confirm before that thread goes on.
#pragma once

#include "ScanEngine.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class AvErrorReport : public std::enable_shared_from_this<AvErrorReport>
{
public:
    explicit AvErrorReport(QString object);

    // The report being handed to the GUI thread at this moment, or null; GUI thread only.
    static std::shared_ptr<AvErrorReport> Current();
    const QString& Object() const { return m_object; }

    // GUI thread: a box for this report opened, and closed.
    void BoxOpened();
    void BoxClosed();

    // Scanning thread: runs `emitter` on `context`'s thread with a report on
    // `object` current and waits until it ran, then until the user has
    // confirmed every box it opened, or `abandon` answers true (a stop), or
    // the program closes. The box opens without a nested loop on the GUI
    // thread, so a close served while it is open stops this thread instead
    // of waiting on the person.
    static void Run(QObject* context, const QString& object, const std::function<void()>& emitter,
                    const std::function<bool()>& abandon);

    // Scanning thread: `engine`'s errors go to `job`'s signals of the same
    // names, each handed over as above.
    template <typename Job>
    static void Forward(ScanEngine& engine, Job* job, const std::function<bool()>& abandon)
    {
        QObject::connect(
            &engine, &ScanEngine::AvError, job,
            [&engine, job, abandon](AvErrorId id)
            {
                Run(
                    job, engine.ObjectInProgress(), [job, id] { emit job->AvError(id); }, abandon);
            },
            Qt::DirectConnection);
        QObject::connect(
            &engine, &ScanEngine::AvError2, job,
            [&engine, job, abandon](AvErrorId id, int code)
            {
                Run(
                    job, engine.ObjectInProgress(), [job, id, code] { emit job->AvError2(id, code); },
                    abandon);
            },
            Qt::DirectConnection);
    }

private:
    void Wait(const std::function<bool()>& abandon);

    QString m_object;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_openBoxes = 0;
};
