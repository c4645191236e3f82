/*
 * Shows a rule's state on a label as a green or grey picture scaled for the screen, and records it
 * in the label's "met" property.
 */
#include "PasswordMarks.h"

#include "WideScreen.h"

#include <QLabel>
#include <QPixmap>
#include <QVariant>

namespace PasswordMarks
{
void Set(QLabel* label, bool met)
{
    const int side = WideScreen::Scaled(14);
    const QPixmap picture(met ? QStringLiteral(":/images/checkmarkGreen.png")
                              : QStringLiteral(":/images/checkmarkGrey.png"));
    label->setPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setProperty("met", met);
}
} // namespace PasswordMarks
