// The notification-area icon and its balloons.
#include "SysTray.h"

#include "AppUtilMessageBox.h"
#include "UiResources.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

SysTray::SysTray()
{
    // Queued even on the GUI thread: every request carries its own texts, so
    // two requests made before the first is shown are both shown as asked.
    connect(this, &SysTray::ShowBalloonTip_SI, this, &SysTray::ShowBalloonTip_SL, Qt::QueuedConnection);
    connect(this, &SysTray::TriggerMenu, this, &SysTray::TriggerMenu_SL);
}

SysTray::~SysTray()
{
    Hide();
    delete standIn_.data();
}

bool SysTray::HasNotificationArea() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SysTray::ShowStandIn()
{
    if (!standIn_)
    {
        auto* window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        // Closing it must not end the run: only the main window's close does.
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->setObjectName(QStringLiteral("TrayStandIn"));
        auto* layout = new QHBoxLayout(window);
        layout->setContentsMargins(2, 2, 2, 2);
        auto* button = new QToolButton(window);
        button->setObjectName(QStringLiteral("TrayStandInButton"));
        button->setAutoRaise(true);
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this] { emit activated(Trigger); });
        standIn_ = window;
    }
    auto* button = standIn_->findChild<QToolButton*>(QStringLiteral("TrayStandInButton"));
    if (icon_)
        button->setIcon(*icon_);
    button->setToolTip(toolTip());
    button->setText(toolTip());
    standIn_->setWindowTitle(toolTip());
    if (icon_)
        standIn_->setWindowIcon(*icon_);
    standIn_->show();
}

bool SysTray::Init(QMenu* menu, const QString& iconPath, const std::wstring& toolTip)
{
    Hide();
    icon_.reset();
    setContextMenu(menu);
    SetTrayIcon(iconPath);
    setToolTip(QString::fromStdWString(toolTip));
    return true;
}

bool SysTray::Show()
{
    if (!visible_)
    {
        visible_ = true;
        setVisible(true);
        if (!HasNotificationArea())
            ShowStandIn();
    }
    return true;
}

bool SysTray::Hide()
{
    if (visible_)
    {
        visible_ = false;
        setVisible(false);
        if (standIn_)
            standIn_->hide();
    }
    return true;
}

void SysTray::SetTrayIcon(const QString& iconPath)
{
    UiResources::Init();
    icon_ = std::make_unique<QIcon>(iconPath);
    setIcon(*icon_);
}

void SysTray::ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs)
{
    emit ShowBalloonTip_SI(QString::fromStdWString(title), QString::fromStdWString(text), kind, timeoutMs);
}

bool SysTray::SupportsBalloons() const
{
    return QSystemTrayIcon::supportsMessages();
}

void SysTray::DisplayBalloon(const QString& title, const QString& text, int kind, int timeoutMs)
{
    const MessageIcon icon = kind >= Information && kind <= Critical ? MessageIcon(kind) : NoIcon;
    showMessage(title, text, icon, timeoutMs);
}

void SysTray::ShowBalloonTip_SL(const QString& title, const QString& text, int kind, int timeoutMs)
{
    // Without a notification area the platform may still claim balloons, but
    // they would hang on an icon nobody sees: the stand-in's user gets a box.
    if (SupportsBalloons() && HasNotificationArea())
    {
        DisplayBalloon(title, text, kind, timeoutMs);
        return;
    }
    const int icon = kind >= 1 && kind <= 3 ? kind : 0;
    AppUtil::OpenMessageBox(nullptr, title, text, AppUtil::MbOk, icon);
}

bool SysTray::event(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseButtonRelease:
        emit TriggerMenu(Trigger);
        event->accept();
        return true;
    case QEvent::MouseButtonDblClick:
        emit TriggerMenu(DoubleClick);
        event->accept();
        return true;
    default:
        return QSystemTrayIcon::event(event);
    }
}

void SysTray::TriggerMenu_SL(QSystemTrayIcon::ActivationReason reason)
{
    // The main window handles clicks from both sources in one place.
    emit activated(reason);
}
