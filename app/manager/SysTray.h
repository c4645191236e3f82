// The manager's notification-area icon: set up with its menu, icon and tool
// tip by the main window, balloon messages asked for from any thread, and
// clicks handed on as activations.
#pragma once

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>

#include <QPointer>

#include <memory>
#include <string>

class QMenu;
class QWidget;

class SysTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    SysTray();
    ~SysTray() override;

    // Hides the icon, then sets the menu, the icon from `iconPath` and the tool
    // tip; the icon stays hidden until Show. Answers true.
    bool Init(QMenu* menu, const QString& iconPath, const std::wstring& toolTip);
    bool Show();
    bool Hide();
    bool IsShown() const { return visible_; }
    // Without a notification area (a VNC desktop, say) a small window of its
    // own carries the icon: a click on it opens the menu as a click on the
    // icon would. Null while none is needed.
    QWidget* StandInWindow() const { return standIn_.data(); }
    // Where the host has a notification area; tests choose.
    virtual bool HasNotificationArea() const;
    void SetTrayIcon(const QString& iconPath);
    // Any thread; returns at once. Kinds: 1 information, 2 warning, 3
    // critical, anything else none. Each request is shown on the GUI thread
    // in the order asked, none replaces another.
    void ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs);

signals:
    void TriggerMenu(QSystemTrayIcon::ActivationReason reason);
    void ShowBalloonTip_SI(const QString& title, const QString& text, int kind, int timeoutMs);

protected:
    bool event(QEvent* event) override;
    // Where the platform shows balloons and the host has a notification area
    // to show them from; else a message box that does not block.
    virtual bool SupportsBalloons() const;
    virtual void DisplayBalloon(const QString& title, const QString& text, int kind, int timeoutMs);

private slots:
    void TriggerMenu_SL(QSystemTrayIcon::ActivationReason reason);
    void ShowBalloonTip_SL(const QString& title, const QString& text, int kind, int timeoutMs);

private:
    void ShowStandIn();

    bool visible_ = false;
    QPointer<QWidget> standIn_;
    std::unique_ptr<QIcon> icon_;
};
