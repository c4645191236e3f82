// The antivirus feature of the main window: the engine side with its start
// parameters, the tray entries, the dialog, the receiver and their states
// over a run.
#include "AvUiManager.h"

#include "AppUtilMessageBox.h"
#include "AvUiHost.h"
#include "ErrorLogging.h"
#include "FormatArg.h"
#include "HostPath.h"
#include "PropertyBagHddV2.h"
#include "SysTray.h"
#include "device/DeviceWrapper.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace
{
// Shared by the start-up and the tray entry: the dialog never runs twice at once.
bool g_dialogOpen = false;

// The literal given here is also the lookup key, so rewording it at a caller needs the same change
// in the translations.
QString Translate(const char* text)
{
    return AvUiHost::Translate(text);
}
} // namespace

AvUiManager::AvUiManager() : dialog_(nullptr)
{
    // The dialog is a member of this object and not a heap allocation, so Qt must not delete it
    // when it closes; the same object serves the next opening.
    dialog_.setAttribute(Qt::WA_DeleteOnClose, false);
}

AvUiManager::~AvUiManager()
{
    // The members are still alive here. After an earlier Stop, or without a completed Start, the
    // call returns at once.
    Stop();
}

void AvUiManager::Initialize(PropertyBagHddV2* bag, bool networkDisabled, SysTray* tray)
{
    bag_ = bag;
    tray_ = tray;
    featureContext_.SetNetworkDisabled(networkDisabled);
    ConnectSignals();
}

// Every connection made here is unique, so a second Initialize does not make a slot run twice for
// one signal.
void AvUiManager::ConnectSignals()
{
    connect(&events_, &EventsFromAv::ValidAvDbAssured2, this, &AvUiManager::ValidAvDbAssured2,
            Qt::UniqueConnection);
    connect(&events_, &EventsFromAv::RTStarted2, this, &AvUiManager::RTStarted2, Qt::UniqueConnection);
    // The engine side's slot runs inside the tab's button handler.
    const auto direct = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    // An automatic connection would become a queued one if the receiver lived in another thread; a
    // direct one lets the emit return only after the slot has run.
    connect(&dialog_, &AntivirusDlg::ODStart, &avManager_, &AvManager::ODStart, direct);
    connect(&dialog_, &AntivirusDlg::ODPause, &avManager_, &AvManager::ODPause, direct);
    connect(&dialog_, &AntivirusDlg::ODResume, &avManager_, &AvManager::ODResume, direct);
    connect(&dialog_, &AntivirusDlg::ODStop, &avManager_, &AvManager::ODStop, direct);
}

// Has to run before ConnectTrayActions and AddTrayMenu, which skip entries that are still null.
// The actions are children of this object, because adding them to a menu does not hand over their
// ownership.
void AvUiManager::CreateTrayActions()
{
    realTimeAction_ = new QAction(Translate("Enable real-time scanning"), this);
    realTimeAction_->setObjectName(QStringLiteral("avRealTimeAction"));
    configurationAction_ = new QAction(Translate("Configuration"), this);
    configurationAction_->setObjectName(QStringLiteral("avConfigurationAction"));
}

void AvUiManager::ConnectTrayActions()
{
    // To be called once: unlike those in ConnectSignals, these connections are not unique, and a
    // second set would run each slot twice per click, so that the real-time toggle would undo
    // itself.
    if (!realTimeAction_ || !configurationAction_)
        return;
    connect(realTimeAction_, &QAction::triggered, this, &AvUiManager::OnSysTrayAvRtsEnable,
            Qt::QueuedConnection);
    connect(configurationAction_, &QAction::triggered, this, &AvUiManager::OnSysTrayAvODScanning,
            Qt::QueuedConnection);
    realTimeAction_->setEnabled(false);
    configurationAction_->setEnabled(false);
}

void AvUiManager::AddTrayMenu(QMenu* menu)
{
    if (!menu)
        return;
    // The parent menu owns the submenu. The pointer kept here is a plain one, so the parent has to
    // live as long as this object and its event receiver use it.
    submenu_ = menu->addMenu(QStringLiteral("Antivirus"));
    submenu_->setObjectName(QStringLiteral("avTrayMenu"));
    if (realTimeAction_)
        submenu_->addAction(realTimeAction_);
    if (configurationAction_)
        submenu_->addAction(configurationAction_);
    menu->addSeparator();
}

void AvUiManager::RetranslateTrayMenu()
{
    // This also replaces a title to which EventsFromAv::AvDownloadProgress had added its progress
    // text; the next progress event puts that text back.
    if (submenu_)
        submenu_->setTitle(QStringLiteral("&") + Translate("Antivirus"));
    // The entry names what a click would do, not the present state: with real-time scanning off it
    // reads "Enable real-time scanning".
    if (realTimeAction_)
        realTimeAction_->setText(featureContext_.IsRealTimeDisabled()
                                     ? Translate("Enable real-time scanning")
                                     : Translate("Disable real-time scanning"));
    if (configurationAction_)
        configurationAction_->setText(Translate("Configuration"));
}

void AvUiManager::Start()
{
    // Returning here leaves started_ false, so a later Stop has nothing to do either.
    if (!bag_ || !submenu_)
        return;
    CreateAvSystemFolder();
    // The receiver gets its tray icon, submenu, dialog and log before the engine starts, so that
    // even the earliest events find them in place.
    events_.Initialize(&avManager_, bag_, tray_, submenu_, &dialog_);
    // The dialog runs modally, so the engine start below waits until the user has closed it.
    if (AvUiHost::Get().IsAntivirusDialogRequested() && !g_dialogOpen)
        RunDialog();
    StartEngine();
    // Set even if StartEngine gave up early, for instance on a disabled antivirus, so that Stop
    // still goes through its steps and closes the dialog.
    started_ = true;
}

void AvUiManager::RunDialog()
{
    // exec runs an event loop of its own, in which the tray entry can still fire. The flag is what
    // keeps OnSysTrayAvODScanning from calling exec again on the same dialog.
    g_dialogOpen = true;
    dialog_.exec();
    g_dialogOpen = false;
}

void AvUiManager::CreateAvSystemFolder()
{
    const std::wstring system = AvUiHost::Get().GetMacro(L"TBL_DEVICE_SYSTEM_PATH");
    if (system.empty())
        return;
    const QString host = quor::HostPath(system);
    // An empty host path means that the macro's path has no place on this host. Whatever already
    // exists under that name is left as it is.
    if (host.isEmpty() || QFileInfo::exists(host))
        return;
    // The host keeps no hidden attribute: the folder is made plain, and the
    // scans leave it out by its path.
    const bool made = QDir().mkpath(host);
    ErrorLogging::Log(ErrorLogging::GetInstance(), L"AvUiManager::CreateAvSystemFolder %s: %s, not hidden",
                      system, made ? L"created" : L"failed");
}

void AvUiManager::StartEngine()
{
    featureContext_.Load(bag_);
    // Comes before the checks, because a start that the user skipped returns below and still needs
    // its Configuration entry enabled.
    EnableTrayActionsAtStart();
    if (featureContext_.IsDisabled() || featureContext_.IsUserSkipped())
        return;
    AvStartParameters parameters;
    parameters.systemFolder = GetSystemFolder();
    if (parameters.systemFolder.isEmpty() || quor::HostPath(parameters.systemFolder).isEmpty())
    {
        // No mounted secure partition to keep the database on: nothing to start.
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"AvUiManager::StartEngine no system folder: %s",
                          parameters.systemFolder);
        return;
    }
    parameters.engineInitText = featureContext_.GetEngineInitText();
    parameters.updatesUrl = GetUpdatesUrl();
    DeviceWrapper* device = DeviceWrapper::Instance();
    parameters.vendorId = device->GetVendorId();
    parameters.productId = device->GetProductId();
    const char* serial = device->GetSerial();
    // A null serial is handed on as an empty string and does not stop the start.
    parameters.serial = QString::fromLocal8Bit(serial ? serial : "");
    parameters.keyText = featureContext_.GetKeyText();
    parameters.networkDisabled = featureContext_.IsNetworkDisabled();
    parameters.realTimeDisabled = featureContext_.IsRealTimeDisabled();
    parameters.updatesDisabled = featureContext_.IsUpdatesDisabled();
    // The parameters have to be in the manager before its thread begins.
    avManager_.SetStartParameters(parameters);
    // Returns at once: the update and the engine start run on the manager's thread.
    avManager_.Start();
}

void AvUiManager::EnableTrayActionsAtStart()
{
    if (submenu_)
        submenu_->setEnabled(true);
    if (realTimeAction_)
        realTimeAction_->setEnabled(false);
    // After a skipped start no database event will follow to enable this entry, so it is enabled
    // here. In the other cases it waits for ValidAvDbAssured2.
    if (configurationAction_)
        configurationAction_->setEnabled(featureContext_.IsUserSkipped());
}

void AvUiManager::EnableTrayActionsForValidDb()
{
    if (submenu_)
        submenu_->setEnabled(true);
    if (configurationAction_)
        configurationAction_->setEnabled(!featureContext_.IsDisabledAtStart());
}

QString AvUiManager::GetSystemFolder() const
{
    const std::wstring system = AvUiHost::Get().GetMacro(L"TBL_DEVICE_SYSTEM_PATH");
    // The host's 8-bit text is UTF-8: no name is lost on the way.
    QString folder = QString::fromStdWString(system);
    // For example "E:\SYSTEM" becomes "E:/SYSTEM". An empty macro stays empty, which StartEngine
    // checks for.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

QString AvUiManager::GetUpdatesUrl() const
{
    std::wstring stored;
    if (!bag_ || FAILED(bag_->GetStringProperty(UPDATES_URL, stored)))
        stored.clear();
    ErrorLogging::Log(ErrorLogging::GetInstance(),
                      L"AvUiManager::GetUpdatesUrl PropertyBag.App::UPDATES_URL = %s", stored);
    const QString hostAndPort = QString::fromStdWString(stored);
    if (hostAndPort.isEmpty())
        return AvUpdater::BuiltInBaseUrl();
    return QStringLiteral("https://%1").arg(hostAndPort);
}

void AvUiManager::Stop()
{
    // started_ stops a repeated call, such as the destructor's after an earlier Stop; stopping_
    // stops one that arrives while the first is still at work.
    if (!bag_ || !started_ || stopping_)
        return;
    stopping_ = true;
    StopOnDemandScanIfRunning();
    // A stopping antivirus shows no more error boxes: none may hold the close.
    events_.StopBoxes();
    // Returns when the update thread has ended; a scan job's thread never
    // waits on a box (they come after its hand-over), so this ends.
    avManager_.Stop();
    started_ = false;
    stopping_ = false;
    // Ends the exec in RunDialog if the dialog is open, and RunDialog then clears g_dialogOpen.
    dialog_.reject();
}

// This only tells the user. The scan itself is ended by the avManager_.Stop() call that follows in
// Stop.
void AvUiManager::StopOnDemandScanIfRunning()
{
    if (!dialog_.IsScanRunning())
        return;
    AppUtil::ShowMessageBox(nullptr, Translate("Attention!"),
                            Translate("Antivirus scan is still in progress and will be stopped."),
                            !AvUiHost::IsPopupSuppressed(bag_), AppUtil::MbOk, 1);
}

void AvUiManager::OnSysTrayAvODScanning()
{
    // Both emits run even if the dialog is already open, so that each "busy" is followed by its
    // release.
    emit SetSysTrayMnuBusy(true);
    if (!g_dialogOpen)
        RunDialog();
    emit SetSysTrayMnuBusy(false);
}

void AvUiManager::OnSysTrayAvRtsEnable()
{
    // A refused toggle leaves the engine and the text untouched. Otherwise the context flips
    // first, because RetranslateTrayMenu reads the new state from it.
    if (!bag_ || !featureContext_.ToggleRealTime())
        return;
    avManager_.ToggleRealTime();
    RetranslateTrayMenu();
}

void AvUiManager::ValidAvDbAssured2()
{
    EnableTrayActionsForValidDb();
    dialog_.InsertScanTabs();
    if (configurationAction_)
        configurationAction_->setEnabled(!featureContext_.IsDisabledAtStart());
    // With real-time scanning on, its entry waits for RTStarted2. With it off, the entry is
    // enabled here so that the user can turn scanning on.
    if (featureContext_.IsRealTimeDisabled() &&
        featureContext_.GetStatus() != AvFeatureContext::StatusDisabled)
    {
        if (realTimeAction_)
            realTimeAction_->setEnabled(true);
        RetranslateTrayMenu();
    }
}

void AvUiManager::RTStarted2()
{
    // The setting is read when the event arrives: if real-time scanning is off by then, the entry
    // is disabled and no balloon appears.
    const bool enabled = !featureContext_.IsRealTimeDisabled();
    if (realTimeAction_)
        realTimeAction_->setEnabled(enabled);
    if (!enabled || !tray_)
        return;
    QString text;
    const std::wstring letter = AvUiHost::Get().GetMacro(L"TBL_DEVICE_DOCUMENT_LETTER");
    const char* format = "Real Time Scanning has been enabled\non the drive letter '%s'";
    // If the translated format cannot be filled, the English one is used, so a faulty translation
    // does not cost the user the message.
    if (!FormatPrintf(Translate(format), {letter}, text))
        FormatPrintf(QString::fromLatin1(format), {letter}, text);
    tray_->ShowBalloon(Translate("Attention!").toStdWString(), text.left(8191).toStdWString(), 1, 500);
}
