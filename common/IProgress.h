// What a long job reports to whatever shows its progress: the steps done, its
// end with its code, an error for the user, and the one thread allowed to report.
#pragma once

#include "FormatArg.h"

#include <QtGlobal>

class IProgress
{
public:
    virtual ~IProgress() = default;

    virtual void JobIoBegin(int totalSteps) = 0;
    virtual void JobIoEnd(long returnCode) = 0;
    virtual void JobIoCompletedSteps(int steps) = 0;
    // textCode is the low word of one of our own result codes; `args` fill
    // that text's printf placeholders. Typed, because a translated text whose
    // placeholders do not match must not read past what the caller passed.
    virtual void ShowError(int textCode, int systemErrorCode, const FormatArgs& args = FormatArgs()) = 0;
    // Thread ids are those of QThread::currentThreadId().
    virtual void SetOwnerThread(Qt::HANDLE threadId) = 0;
};
