// The application object: construction, destruction, accessors and the small
// hooks that belong to the object itself.
#include "CTovarelBastynManagerApp.h"

#include "CMainFrame.h"
#include "CTBMApp.h"
#include "StartupRemote.h"
#include "Environment.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "Quor.h"
#include "device/UsbAdapterLight.h"
#include "remote/HtmlClient.h"
#include "remote/OnlineSecurityServices.h"
#include "remote/ProxyLoginDlg.h"
#include "ui/SplashScreen.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QRegularExpression>

#include <atomic>

namespace
{
std::atomic<CTovarelBastynManagerApp*> g_application{nullptr};
} // namespace

CTovarelBastynManagerApp* CTovarelBastynManagerApp::Instance()
{
    return g_application.load();
}

void CTovarelBastynManagerApp::SetInstance(CTovarelBastynManagerApp* app)
{
    g_application.store(app);
}

CTovarelBastynManagerApp::CTovarelBastynManagerApp(const QString& instanceId, int& argc, char** argv)
    : QtSingleApplication(instanceId, argc, argv)
{
    languageManager_ = new LanguageManager(this);
    loggingRequested_ = ScanLoggingRequested();
    partitionSession_ =
        std::make_unique<SecurePartitionSession>(loginPassword_, [this] { return suppressPopups_; });

    // The close request of "-u" arrives as this registered message; the
    // native-message hook hands it to the main window.
    unmountMessage_ = RegisterUnmountMessage();
    messageSubscription_ =
        platform::WindowMessages::instance().listen(this,
                                                    [this](const platform::WindowMessage& message)
                                                    {
                                                        long result = 0;
                                                        if (!winEventFilter(message, &result))
                                                            EndRunBeforeMainFrame(message);
                                                    });

    // Suspend, resume and log-off reach the main window the same way.
    sessionSubscription_ =
        platform::SessionEvents::instance().subscribe(this,
                                                      [this](platform::SessionEvent event)
                                                      {
                                                          long result = 0;
                                                          const platform::WindowMessage message =
                                                              SessionMessage(event);
                                                          if (!winEventFilter(message, &result))
                                                              EndRunBeforeMainFrame(message);
                                                      });

    qRegisterMetaType<std::wstring>("tstring");

    // The slot runs on the thread that asks: the HTTP client's worker waits
    // for the proxy manager it gets back.
    proxyManager_.SetSettingsSource(this);
    proxyManager_.SetPropertyBag(&propertyBag_);
    connect(this, &CTovarelBastynManagerApp::ProxySettingsCallback_SI, this,
            &CTovarelBastynManagerApp::ProxySettingsCallback_SL, Qt::DirectConnection);
    HtmlClient::SetProxyManagerCallback(&CTovarelBastynManagerApp::ProxyManagerCallback);
    HtmlClient::SetClosingCallback(&CTovarelBastynManagerApp::ClosingCallback);

    if (loggingRequested_)
        InitLogCipher();
}

CTovarelBastynManagerApp::~CTovarelBastynManagerApp()
{
    closing_ = true;
    // Nothing may call in any more: the drive watcher, the close request and
    // the session's events would otherwise reach a half-destroyed
    // application from the event loop of a box shown below (the session's
    // replug box above all).
    if (driveWatcher_ && listening_)
        driveWatcher_->RemoveListener(this);
    listening_ = false;
    if (messageSubscription_)
        platform::WindowMessages::instance().unlisten(messageSubscription_);
    messageSubscription_ = 0;
    if (sessionSubscription_)
        platform::SessionEvents::instance().unsubscribe(sessionSubscription_);
    sessionSubscription_ = 0;
    // A run that ended without closing its window (the loop told to exit, a
    // failed start-up after the window was made) still has the window's
    // threads running: they read the clock, the store and the session.
    if (mainFrame_)
    {
        mainFrame_->StopBackgroundTasks();
        delete mainFrame_;
        mainFrame_ = nullptr;
    }
    delete ossWorker_;
    ossWorker_ = nullptr;
    // Locks the drive if this run unlocked it, while the translations are there.
    partitionSession_.reset();
    if (driveWatcher_)
    {
        UsbAdapterLight::ReleaseInstance();
        driveWatcher_ = nullptr;
    }
    if (SplashScreen::IsEnabled())
        delete SplashScreen::Instance();
    // The one proxy dialog is a window; it goes before the application does.
    ProxyLoginDlg::Destroy();
    if (tempTree_)
        DeleteRunFolder(QCoreApplication::applicationDirPath());
    delete languageManager_;
    languageManager_ = nullptr;
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"CTovarelBastynManagerApp::~CTovarelBastynManagerApp() end.");
}

bool CTovarelBastynManagerApp::ScanLoggingRequested() const
{
    std::vector<std::wstring> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdWString());
    for (const std::wstring& joined : Environment::JoinSwitchArguments(arguments))
        if (joined.find(L"-log") != std::wstring::npos)
            return true;
    return false;
}

int CTovarelBastynManagerApp::GetExitCode()
{
    return exitCode_;
}

void CTovarelBastynManagerApp::SetClosing()
{
    closing_ = true;
    if (mainFrame_)
        mainFrame_->StopBackgroundTasks();
}

bool CTovarelBastynManagerApp::EndRunBeforeMainFrame(const platform::WindowMessage& message)
{
    if (mainFrame_)
        return false;
    const bool closeRequest = message.message == unmountMessage_ && message.wParam == 1;
    const bool sessionEnds = message.message == CMainFrame::kWmEndSession && message.wParam == 1 &&
                             (static_cast<std::uint32_t>(message.lParam) & 0x80000000u) != 0;
    if (!closeRequest && !sessionEnds)
        return false;
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"CTovarelBastynManagerApp - %s before the main window exists: the run ends",
                      std::wstring(closeRequest ? L"close request" : L"end of the session"));
    ExitEventLoops();
    return true;
}

bool CTovarelBastynManagerApp::winEventFilter(const platform::WindowMessage& message, long* result)
{
    if (!mainFrame_)
        return false;
    return mainFrame_->OnWndMsg(message.message, message.wParam, message.lParam, result);
}

platform::WindowMessage CTovarelBastynManagerApp::SessionMessage(platform::SessionEvent event)
{
    platform::WindowMessage message;
    switch (event)
    {
    case platform::SessionEvent::Suspend:
        message = {CMainFrame::kWmPowerBroadcast, CMainFrame::kPbtApmSuspend, 0};
        break;
    case platform::SessionEvent::Resume:
        message = {CMainFrame::kWmPowerBroadcast, CMainFrame::kPbtApmResumeSuspend, 0};
        break;
    case platform::SessionEvent::LogOff:
        message = {CMainFrame::kWmEndSession, 1, CMainFrame::kEndSessionLogOff};
        break;
    }
    return message;
}

std::uint32_t CTovarelBastynManagerApp::RegisterUnmountMessage()
{
    return platform::WindowMessages::instance().registerMessage(CTBMApp::kUnmountMessageName);
}

bool CTovarelBastynManagerApp::BroadcastMessage(std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam)
{
    return platform::WindowMessages::instance().broadcast(message, wParam, lParam);
}

bool CTovarelBastynManagerApp::DeleteRunFolder(const QString& folder)
{
    // Only a folder the launcher made: "<base>/Tovarel/TBMH/driveX" or
    // "<base>/Tovarel/TBMH/Temp/driveX". Other drives' managers run from
    // their own folders beside it and keep them.
    QDir dir(QFileInfo(folder).absoluteFilePath());
    static const QRegularExpression runFolder(QStringLiteral("^drive[A-Z_]$"));
    if (!runFolder.match(dir.dirName()).hasMatch())
        return false;
    QStringList parents;
    QDir parent = dir;
    if (!parent.cdUp())
        return false;
    if (parent.dirName() == QLatin1String("Temp"))
    {
        parents << parent.absolutePath();
        parent.cdUp();
    }
    if (parent.dirName() != QLatin1String("TBMH"))
        return false;
    parents << parent.absolutePath();
    parent.cdUp();
    if (parent.dirName() != QLatin1String("Tovarel"))
        return false;
    parents << parent.absolutePath();

    const bool deleted = quor::DeleteDirectoryTree(dir.absolutePath().toStdWString());
    // rmdir leaves a folder that still holds anything.
    for (const QString& path : parents)
        if (!QDir().rmdir(path))
            break;
    return deleted;
}

void CTovarelBastynManagerApp::SplashProgress(const wchar_t* text)
{
    if (SplashScreen::IsEnabled() && SplashScreen::Instance()->IsShown())
        SplashScreen::Instance()->SetText(text);
}
