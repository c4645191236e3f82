// The start-up splash screen: the product picture, the version and a progress
// line that workers may set.
#pragma once

#include "ISplash.h"

#include <QRecursiveMutex>
#include <QSplashScreen>
#include <QString>

class SplashScreen : public QSplashScreen, public ISplash
{
    Q_OBJECT

public:
    static constexpr int VersionMajor = 1;
    static constexpr int VersionMinor = 1;
    static constexpr int VersionRevision = 1;
    static constexpr int VersionBuild = 7;

    // The process-wide splash screen, created on first use.
    static SplashScreen* Instance();
    ~SplashScreen() override;

    void SetEnabled(bool enabled);
    // True when the instance exists and the start-up chose to use it.
    static bool IsEnabled();
    bool ShowSplash();
    bool HideSplash();
    bool IsShown() const { return m_shown; }

    void SetText(const wchar_t* text) override;
    void SetText(const QString& text);
    QString Text() const;
    QWidget* GetWidget() override { return this; }
    // The line under the picture, in the language of the moment it is drawn.
    static QString Tagline();

signals:
    void SetText_SI();

private slots:
    void SetText_SL();

protected:
    void drawContents(QPainter* painter) override;
    // Keep "shown" true to the screen: the toolkit hides a splash screen when
    // it is clicked, and start-up must be able to show it again.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SplashScreen();

    static SplashScreen* s_instance;
    QString m_text;
    bool m_enabled = false;
    bool m_shown = false;
    mutable QRecursiveMutex m_mutex;
};
