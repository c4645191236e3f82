// Progress with a second, partial bar for the sub-steps of one step.
#pragma once

#include "IProgress.h"

class IProgressDouble : public virtual IProgress
{
public:
    virtual void JobIoBeginPartial(int totalSteps) = 0;
    virtual void JobIoEndPartial() = 0;
    virtual void JobIoCompletedStepsPartial(int steps) = 0;
};
