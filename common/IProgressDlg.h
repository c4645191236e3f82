// The progress window as a job sees it: its texts, its run, and its cancel state.
#pragma once

#include "IProgressDouble.h"

class IProgressDlg : public virtual IProgressDouble
{
public:
    virtual void SetText(const wchar_t* text) = 0;
    virtual void SetSubText(const wchar_t* text) = 0;
    virtual void SetStatusText(const wchar_t* text) = 0;
    virtual void SetTitle(const wchar_t* text) = 0;
    virtual int Exec() = 0;
    virtual bool Failed() = 0;
    virtual void SetCancelable(bool cancelable) = 0;
    virtual bool IsCancelable() = 0;
    virtual bool IsCanceled() = 0;
    virtual void SetShowPartial(bool showPartial) = 0;
    virtual bool IsShowPartial() = 0;
    virtual void JobIoSetSteps(int value) = 0;
};
