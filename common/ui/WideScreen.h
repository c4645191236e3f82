// The rule for very wide screens: windows double their sizes and mark
// themselves and their children "uhd" so that style sheets pick larger looks.
#pragma once

#include <QSize>

class QObject;
class QWidget;

namespace WideScreen
{
constexpr int MinimumWidth = 3200;

// Width of the default screen in pixels; the override, when one is set.
int ScreenWidth();
// Tests pretend a screen width here; 0 returns to the real screen.
void SetScreenWidthOverride(int pixels);

bool IsWide();
// `normal` on ordinary screens, twice that on wide ones.
int Scaled(int normal);
QSize Scaled(const QSize& normal);
// Marks `window` and all its children "uhd" when the screen is wide; answers IsWide().
bool Apply(QWidget* window);
} // namespace WideScreen

// Sets the dynamic property on `object` and, depth first, on every object below it.
void SetChildrenProperty(QObject* object, const char* name, bool value);
