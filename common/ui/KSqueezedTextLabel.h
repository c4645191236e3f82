// A label that shortens lines too wide for it with an ellipsis and shows the
// whole text as its tool tip.
#pragma once

#include <QLabel>

class KSqueezedTextLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode textElideMode READ textElideMode WRITE setTextElideMode)

public:
    explicit KSqueezedTextLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setAlignment(Qt::Alignment alignment);
    Qt::TextElideMode textElideMode() const { return m_elideMode; }
    void setTextElideMode(Qt::TextElideMode mode);
    QString fullText() const { return m_fullText; }

signals:
    void Pressed();

public slots:
    void setText(const QString& text);
    void clear();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void squeezeTextToLabel();

    QString m_fullText;
    Qt::TextElideMode m_elideMode = Qt::ElideMiddle;
};
