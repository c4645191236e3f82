// The device manager's hidden main window in its least form: it owns the
// notification-area icon and the antivirus' user interface, stops the work
// beside it, answers the native messages the application hands it, and
// closes on the close request of "-u".
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <string>

class AvUiManager;
class SysTray;

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Stops the work that runs beside the window; harmless when repeated.
    void StopBackgroundTasks();
    bool HideTrayIcon();
    SysTray* GetSysTray() const { return sysTray_; }
    AvUiManager* GetAvUiManager() const { return avUiManager_; }
    // A notice on the notification-area icon; any thread.
    void ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs);

public slots:
    // True when the message was consumed; `result` is not written.
    bool OnWndMsg(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, long* result);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    SysTray* sysTray_;
    AvUiManager* avUiManager_;
};
