// Runs one blocking job on a worker thread while a second thread moves a
// progress sink on by estimate, and ends the sink with the job's code.
#pragma once

#include "IProgress.h"
#include "WaitEvent.h"
#include "WorkerThread.h"

#include <QString>

#include <atomic>

class StepsGenerator
{
public:
    static constexpr unsigned TickIntervalMs = 100;
    static constexpr int FinishingSlices = 10;
    static constexpr unsigned FinishingSliceMs = 50;

    explicit StepsGenerator(unsigned estimatedSteps);
    StepsGenerator(const StepsGenerator&) = delete;
    StepsGenerator& operator=(const StepsGenerator&) = delete;

    void SetEstimatedSteps(unsigned steps) { m_estimatedSteps = steps; }

    // Starts the job and answers the counter thread, which the caller waits for
    // (GuiHandOver::WaitForThread on the GUI thread) and deletes; null when a
    // job is already starting here. A null sink throws std::bad_alloc.
    WorkerThread* Run(WorkerThread::ThreadProc function, void* argument, IProgress* progress,
                      const QString& jobName);

private:
    static int CounterProc(void* self);
    int Count();

    std::atomic<bool> m_running{false};
    WorkerThread::ThreadProc m_function = nullptr;
    void* m_argument = nullptr;
    IProgress* m_progress = nullptr;
    QString m_jobName;
    unsigned m_estimatedSteps;
    WaitEvent m_startEvent{false, true};
};
