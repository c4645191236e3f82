#include "WizardStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace WizardStyle
{
QStyle* Cleanlooks()
{
    static QPointer<QStyle> style;
    if (!style)
    {
        style = QStyleFactory::create(QStringLiteral("Cleanlooks"));
        if (!style)
            style = QStyleFactory::create(QStringLiteral("Fusion"));
        // Owned by the application, so that it outlives every window using it.
        if (style)
            style->setParent(qApp);
    }
    return style;
}

void ApplyCleanlooks(QWidget* widget)
{
    if (QStyle* style = Cleanlooks())
        widget->setStyle(style);
}
} // namespace WizardStyle
