// The title bar that every frameless window of the program draws: a centred
// caption, an optional close button, and dragging the window by the bar.
#pragma once

#include <QFrame>
#include <QPoint>

class QHBoxLayout;
class QLabel;
class QToolButton;

class TTitleBar : public QFrame
{
    Q_OBJECT

public:
    TTitleBar(QWidget* window, const QString& caption, bool showCloseButton);

    void SetCaption(const QString& text);
    QString Caption() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QToolButton* m_closeButton;
    QLabel* m_captionLabel;
    QHBoxLayout* m_layout;
    bool m_dragging = false;
    QPoint m_lastPosition{0, 0};
};
