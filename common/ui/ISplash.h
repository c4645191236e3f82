// What start-up code sees of the splash screen: a progress text that any
// thread may set, and the window itself.
#pragma once

class QWidget;

class ISplash
{
public:
    virtual ~ISplash() = default;

    virtual void SetText(const wchar_t* text) = 0;
    virtual QWidget* GetWidget() = 0;
};
