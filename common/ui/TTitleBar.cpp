// Title bar of the frameless windows.
#include "TTitleBar.h"

#include "UiResources.h"
#include "WideScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

// Lays out a caption and a close button in a bar of fixed height and turns left-button drags into
// moves of the top-level window. A press records the global cursor position, each move shifts the
// window by the distance since the last one, and the release ends the drag.
TTitleBar::TTitleBar(QWidget* window, const QString& caption, bool showCloseButton)
    : QFrame(window), m_closeButton(nullptr), m_captionLabel(nullptr), m_layout(nullptr)
{
    setObjectName(QStringLiteral("titleBarWidget"));
    // The sheet goes on before the children exist: under a window that has a
    // sheet of its own, children created first would keep the window's look.
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("TTitlebar")));

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setVisible(showCloseButton);
    // close() sends the window a close event first, so the window can still refuse.
    connect(m_closeButton, &QToolButton::clicked, window, &QWidget::close);

    m_captionLabel = new QLabel(caption, this);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_captionLabel->setFocusPolicy(Qt::NoFocus);

    m_layout = new QHBoxLayout(this);
    // The two stretches centre the caption in the room the button leaves; a hidden button takes
    // none.
    m_layout->addStretch();
    m_layout->addWidget(m_captionLabel);
    m_layout->addStretch();
    m_layout->addWidget(m_closeButton);
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(10, 1, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    setFixedHeight(WideScreen::IsWide() ? 36 : 20);
    // Comes last because it marks only children that already exist.
    WideScreen::Apply(this);
}

void TTitleBar::SetCaption(const QString& text)
{
    m_captionLabel->setText(text);
}

QString TTitleBar::Caption() const
{
    return m_captionLabel->text();
}

void TTitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_dragging = true;
        m_lastPosition = event->globalPos();
    }
    QFrame::mousePressEvent(event);
}

void TTitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QFrame::mouseReleaseEvent(event);
}

void TTitleBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
    {
        // Global coordinates are needed because local ones shift as the window moves. From (100,
        // 50) to (103, 48) the window goes 3 right and 2 up.
        const QPoint now = event->globalPos();
        if (QWidget* target = window())
            target->move(target->pos() + (now - m_lastPosition));
        m_lastPosition = now;
    }
    QFrame::mouseMoveEvent(event);
}
