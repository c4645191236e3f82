// The splash screen and its thread-safe progress line.
#include "SplashScreen.h"

#include "UiResources.h"
#include "WideScreen.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>

// Builds one splash widget on first use and paints a picture, a progress line, the version and a
// tagline. SetText stores the text under the mutex and emits a signal; the slot then copies it out
// and hands it to QSplashScreen, queued to the widget's thread when a worker called. The shown
// flag follows the show and hide events as well as ShowSplash and HideSplash.
SplashScreen* SplashScreen::s_instance = nullptr;

SplashScreen* SplashScreen::Instance()
{
    if (s_instance == nullptr)
        s_instance = new SplashScreen();
    return s_instance;
}

SplashScreen::SplashScreen()
{
    UiResources::Init();
    const QPixmap picture(QStringLiteral(":/images/TBMH_splash.png"));
    const bool wide = WideScreen::IsWide();
    const QSize size = wide ? QSize(1100, 784) : QSize(550, 393);
    setFixedSize(size);
    setPixmap(
        picture.scaled(size, Qt::KeepAspectRatio, wide ? Qt::FastTransformation : Qt::SmoothTransformation));
    if (wide)
        SetChildrenProperty(this, "uhd", true);

    setStyleSheet(UiResources::StyleSheet(QStringLiteral("SplashScreen")));
    connect(this, &SplashScreen::SetText_SI, this, &SplashScreen::SetText_SL);
}

SplashScreen::~SplashScreen()
{
    // Clears the pointer so that IsEnabled answers false and the next Instance call builds a new
    // widget.
    if (s_instance == this)
        s_instance = nullptr;
}

void SplashScreen::SetEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool SplashScreen::IsEnabled()
{
    return s_instance != nullptr && s_instance->m_enabled;
}

bool SplashScreen::ShowSplash()
{
    // Read before show(), because showEvent sets m_shown during that call.
    const bool wasShown = m_shown;
    if (!m_shown)
    {
        show();
        m_shown = true;
    }
    return wasShown;
}

bool SplashScreen::HideSplash()
{
    const bool wasShown = m_shown;
    if (m_shown)
    {
        hide();
        m_shown = false;
    }
    return wasShown;
}

void SplashScreen::SetText(const wchar_t* text)
{
    SetText(text ? QString::fromWCharArray(text) : QString());
}

void SplashScreen::SetText(const QString& text)
{
    {
        // The slot reads m_text only when it runs, so a worker that sets "A" and at once "B" may
        // get "B" shown twice and "A" never.
        QMutexLocker lock(&m_mutex);
        m_text = text;
    }
    emit SetText_SI();
}

QString SplashScreen::Text() const
{
    QMutexLocker lock(&m_mutex);
    return m_text;
}

void SplashScreen::SetText_SL()
{
    QString text;
    {
        QMutexLocker lock(&m_mutex);
        text = m_text;
    }
    // The two newlines lift the message above the bottom line, where drawContents puts version and
    // tagline.
    if (text.isEmpty())
        clearMessage();
    else
        showMessage(text + QStringLiteral("\n\n"), Qt::AlignHCenter | Qt::AlignBottom, Qt::white);
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QSplashScreen::showEvent(event);
    m_shown = true;
}

void SplashScreen::hideEvent(QHideEvent* event)
{
    QSplashScreen::hideEvent(event);
    // A minimised window gets a hide event while isVisible() stays true; it still counts as shown.
    if (!isVisible())
        m_shown = false;
}

void SplashScreen::drawContents(QPainter* painter)
{
    QSplashScreen::drawContents(painter);
    // At 550 by 393 the corners are (5, 10) and (542, 388), both inside the area.
    const QRect area(QPoint(5, 10), QPoint(width() - 8, height() - 5));
    painter->setPen(Qt::white);
    painter->drawText(area, Qt::AlignRight | Qt::AlignBottom,
                      QStringLiteral("v. %1.%2.%3.%4")
                          .arg(VersionMajor)
                          .arg(VersionMinor)
                          .arg(VersionRevision)
                          .arg(VersionBuild));
    painter->drawText(area, Qt::AlignHCenter | Qt::AlignBottom, Tagline());
}

QString SplashScreen::Tagline()
{
    return QCoreApplication::translate("MTEXT", "Tovarel Bastyn hardware-encrypted storage");
}
