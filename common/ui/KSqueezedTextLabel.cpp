// Squeezing of the label's lines to its width.
#include "KSqueezedTextLabel.h"

#include <QFontMetrics>
#include <QScreen>
#include <QStringList>

// Keeps the full text apart from what QLabel shows and squeezes it afresh whenever the text, the
// elide mode or the width changes, so widening the label brings cut text back. The shortened lines
// go to QLabel::setText, because this class's own setText would store them as the full text.
KSqueezedTextLabel::KSqueezedTextLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Measures the full text, not the squeezed one, or a narrowed label could not ask for its room
// back. The cap is three quarters of the screen: 1440 pixels on one 1920 wide.
QSize KSqueezedTextLabel::sizeHint() const
{
    int maxWidth = 0;
    const QScreen* screen = this->screen();
    if (screen != nullptr)
        maxWidth = screen->geometry().width() * 3 / 4;
    const QFontMetrics metrics(fontMetrics());
    int textWidth = 0;
    for (const QString& line : m_fullText.split(QLatin1Char('\n')))
        textWidth = qMax(textWidth, metrics.horizontalAdvance(line));
    if (maxWidth > 0)
        textWidth = qMin(textWidth, maxWidth);
    return QSize(textWidth, QLabel::sizeHint().height());
}

// A width of -1 sets no minimum, so a layout may make the label narrower than its text.
QSize KSqueezedTextLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    hint.setWidth(-1);
    return hint;
}

void KSqueezedTextLabel::setAlignment(Qt::Alignment alignment)
{
    // QLabel::setAlignment re-lays the text it shows; keep our full text intact.
    const QString full = m_fullText;
    QLabel::setAlignment(alignment);
    m_fullText = full;
}

void KSqueezedTextLabel::setTextElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    squeezeTextToLabel();
}

void KSqueezedTextLabel::setText(const QString& text)
{
    m_fullText = text;
    squeezeTextToLabel();
}

void KSqueezedTextLabel::clear()
{
    m_fullText.clear();
    QLabel::clear();
    setToolTip(QString());
}

void KSqueezedTextLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    squeezeTextToLabel();
}

void KSqueezedTextLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    emit Pressed();
}

void KSqueezedTextLabel::squeezeTextToLabel()
{
    const QFontMetrics metrics(fontMetrics());
    const int available = width();
    bool squeezed = false;
    QStringList lines = m_fullText.split(QLatin1Char('\n'));
    for (QString& line : lines)
    {
        if (metrics.horizontalAdvance(line) > available)
        {
            // Each line is cut by itself, so short lines beside a long one stay whole.
            line = metrics.elidedText(line, m_elideMode, available);
            squeezed = true;
        }
    }
    if (squeezed)
    {
        QLabel::setText(lines.join(QLatin1Char('\n')));
        setToolTip(m_fullText);
    }
    else
    {
        QLabel::setText(m_fullText);
        setToolTip(QString());
    }
}
