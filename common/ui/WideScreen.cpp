// Screen width, doubled sizes and the recursive property setter.
#include "WideScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <atomic>

namespace
{
// Compares the primary screen's width with a limit and, on wide screens, doubles sizes or marks
// whole object trees. A non-zero override replaces the real width. The width is asked anew on each
// call, so a later change does not reach sizes and marks already given out.
std::atomic<int> g_widthOverride{0};
}

namespace WideScreen
{
int ScreenWidth()
{
    if (const int forced = g_widthOverride.load())
        return forced;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the width is 0, which counts as not wide.
    return screen ? screen->geometry().width() : 0;
}

void SetScreenWidthOverride(int pixels)
{
    g_widthOverride = pixels;
}

bool IsWide()
{
    return ScreenWidth() >= MinimumWidth;
}

int Scaled(int normal)
{
    return IsWide() ? normal * 2 : normal;
}

QSize Scaled(const QSize& normal)
{
    return IsWide() ? normal * 2 : normal;
}

bool Apply(QWidget* window)
{
    if (!IsWide())
        return false;
    SetChildrenProperty(window, "uhd", true);
    return true;
}
} // namespace WideScreen

void SetChildrenProperty(QObject* object, const char* name, bool value)
{
    if (object == nullptr)
        return;
    object->setProperty(name, value);
    // A style sheet selects on the property only after the widget is polished again.
    if (auto* widget = qobject_cast<QWidget*>(object))
        if (widget->testAttribute(Qt::WA_WState_Polished))
        {
            // A widget not yet polished is left out, since its first polish will see the property
            // anyway.
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    for (QObject* child : object->children())
        SetChildrenProperty(child, name, value);
}
