// The look of the wizard's and the configuration's buttons: Cleanlooks from
// the toolkit's style plug-ins, Fusion where the plug-in is missing. One
// style object shared by every window, made on first use.
#pragma once

class QStyle;
class QWidget;

namespace WizardStyle
{
QStyle* Cleanlooks();
void ApplyCleanlooks(QWidget* widget);
} // namespace WizardStyle
