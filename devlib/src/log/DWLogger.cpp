// The process-wide log receiver.
#include "log/DWLogger.h"

#include <OpenThreads/ScopedLock>

DWLogger& DWLogger::Instance()
{
    // Leaked on purpose: threads may still log while the process ends.
    static DWLogger* const instance = new DWLogger;
    return *instance;
}

void DWLogger::SetCallback(DWLoggerCallback callback)
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    callback_ = callback;
}

void DWLogger::Write(const std::string& text)
{
    OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
    if (callback_)
        callback_(text.c_str(), context_);
}
