// Shared pieces of the UI kit's tests: a fixture that puts the kit's
// process-wide state back, and helpers to find and drive open windows.
#pragma once

#include "CMessageBoxDlg.h"
#include "CustomMessageBox.h"
#include "GuiHandOver.h"
#include "SplashScreen.h"
#include "WideScreen.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        reset();
        platform::Clock::install(nullptr);
    }

    static void reset()
    {
        CMessageBoxDlg::ClearNextAnswers();
        GuiHandOver::SetGuiClosing(false);
        WideScreen::SetScreenWidthOverride(0);
    }
};

// The first visible top-level widget of type T, or null.
template <typename T> T* findVisible()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* typed = qobject_cast<T*>(widget))
            if (typed->isVisible())
                return typed;
    return nullptr;
}

// Calls `step` every few milliseconds on the GUI thread, also inside nested
// modal loops, until it answers true. Stops with its owner.
class Poller : public QObject
{
public:
    explicit Poller(std::function<bool()> step) : m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this,
                [this]
                {
                    if (m_step())
                        m_timer.stop();
                });
        m_timer.start(5);
    }
    bool done() const { return !m_timer.isActive(); }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
};
