// The classic look of the programs' buttons, shared by every window that asks for it.
#include "ClassicStyle.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace ClassicStyle
{

QStyle* Create(QWidget* owner)
{
    QStyle* style = QStyleFactory::create(QStringLiteral("Cleanlooks"));
    if (!style)
        style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style)
        style->setParent(owner);
    return style;
}

void Apply(QWidget* widget)
{
    if (QStyle* style = Create(widget))
        widget->setStyle(style);
}

} // namespace ClassicStyle
