// The hidden main window, least form.
#include "CMainFrame.h"

#include "CTovarelBastynManagerApp.h"
#include "SysTray.h"
#include "antivirus/AvUiManager.h"

#include <QCloseEvent>
#include <QCoreApplication>

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent), sysTray_(new SysTray()), avUiManager_(new AvUiManager())
{
    setAttribute(Qt::WA_DeleteOnClose);
}

CMainFrame::~CMainFrame()
{
    // The antivirus stops before the icon it shows its notices on goes.
    delete avUiManager_;
    delete sysTray_;
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        if (app->GetMainFrame() == this)
            app->ClearMainFrame();
}

void CMainFrame::StopBackgroundTasks()
{
    avUiManager_->Stop();
}

bool CMainFrame::HideTrayIcon()
{
    return sysTray_->Hide();
}

void CMainFrame::ShowBalloon(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs)
{
    sysTray_->ShowBalloon(title, text, kind, timeoutMs);
}

bool CMainFrame::OnWndMsg(std::uint32_t message, std::uintptr_t wParam, std::intptr_t, long*)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    if (app && message == app->GetUnmountMessage() && wParam == 1)
    {
        close();
        return true;
    }
    return false;
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        app->SetClosing();
    StopBackgroundTasks();
    event->accept();
    QCoreApplication::quit();
}
