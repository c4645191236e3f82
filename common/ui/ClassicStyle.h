// The classic push-button look of the programs' wizards: the Cleanlooks
// style where the host has it (Debian's qt5-style-plugins), else Fusion.
#pragma once

class QStyle;
class QWidget;

namespace ClassicStyle
{
// A new style object, owned by `owner` (deleted with it).
QStyle* Create(QWidget* owner);
// Gives `widget` its own classic style.
void Apply(QWidget* widget);
} // namespace ClassicStyle
