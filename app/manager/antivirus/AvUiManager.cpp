// The antivirus tray entries and their states.
#include "AvUiManager.h"

#include "ErrorLogging.h"
#include "PropertyBagHddV2.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace
{
// Builds the antivirus tray entries, places them in a submenu and ties them to the settings in the
// property bag. The actions have to be created before ConnectTrayActions and AddTrayMenu, which
// pass over missing ones, and Start does nothing until Initialize has set the bag and AddTrayMenu
// has made the submenu. A click on the real-time entry writes the opposite setting and retitles
// the entry, with realTimeDisabled_ as the state they share.
QString Translate(const char* text)
{
    return QCoreApplication::translate("MTEXT", text);
}

// A null bag and a failed read both end as an empty text, which equals none of the values Start
// compares with.
std::wstring ReadText(PropertyBagHddV2* bag, int index)
{
    std::wstring text;
    if (!bag || FAILED(bag->GetStringProperty(index, text)))
        text.clear();
    return text;
}
} // namespace

AvUiManager::AvUiManager() = default;

AvUiManager::~AvUiManager()
{
    Stop();
}

void AvUiManager::Initialize(PropertyBagHddV2* bag, bool networkDisabled, SysTray* tray)
{
    bag_ = bag;
    networkDisabled_ = networkDisabled;
    tray_ = tray;
}

void AvUiManager::CreateTrayActions()
{
    realTimeAction_ = new QAction(Translate("Enable real-time scanning"), this);
    realTimeAction_->setObjectName(QStringLiteral("avRealTimeAction"));
    configurationAction_ = new QAction(Translate("Configuration"), this);
    configurationAction_->setObjectName(QStringLiteral("avConfigurationAction"));
}

void AvUiManager::ConnectTrayActions()
{
    if (!realTimeAction_ || !configurationAction_)
        return;
    connect(realTimeAction_, &QAction::triggered, this, &AvUiManager::OnSysTrayAvRtsEnable,
            Qt::QueuedConnection);
    connect(configurationAction_, &QAction::triggered, this, &AvUiManager::OnSysTrayAvODScanning,
            Qt::QueuedConnection);
    // Both entries stay grey until Start, which may enable the configuration entry.
    realTimeAction_->setEnabled(false);
    configurationAction_->setEnabled(false);
}

void AvUiManager::AddTrayMenu(QMenu* menu)
{
    if (!menu)
        return;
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
    if (submenu_)
        submenu_->setTitle(QStringLiteral("&") + Translate("Antivirus"));
    // The title names what a click will do, not the present state: with scanning disabled it
    // offers to enable it.
    if (realTimeAction_)
        realTimeAction_->setText(realTimeDisabled_ ? Translate("Enable real-time scanning")
                                                   : Translate("Disable real-time scanning"));
    if (configurationAction_)
        configurationAction_->setText(Translate("Configuration"));
}

void AvUiManager::Start()
{
    if (!bag_ || !submenu_)
        return;
    const std::wstring realTime = ReadText(bag_, AV_RTS_ENABLED);
    // Only "false" counts as disabled. An empty or unreadable value counts as enabled, and so does
    // "force", which also makes OnSysTrayAvRtsEnable ignore clicks.
    realTimeDisabled_ = realTime == L"false";
    realTimeForced_ = realTime == L"force";
    const std::wstring status = ReadText(bag_, ANTIVIRUS_STATUS);
    submenu_->setEnabled(true);
    if (realTimeAction_)
        realTimeAction_->setEnabled(false);
    // Only a skipped antivirus offers its configuration before the engine ran.
    if (configurationAction_)
        configurationAction_->setEnabled(status == L"user-skipped");
    ErrorLogging::Log(
        ErrorLogging::GetInstance(),
        L"AvUiManager::Start PropertyBag.App::ANTIVIRUS_STATUS = %s, no scan engine in this build", status);
    started_ = true;
}

void AvUiManager::Stop()
{
    if (!bag_ || !started_)
        return;
    started_ = false;
}

void AvUiManager::OnSysTrayAvODScanning()
{
    emit SetSysTrayMnuBusy(true);
    emit SetSysTrayMnuBusy(false);
}

void AvUiManager::OnSysTrayAvRtsEnable()
{
    if (!bag_ || realTimeForced_)
        return;
    // The click inverts the present state: with realTimeDisabled_ true, disable becomes false and
    // "true" is written to the bag.
    const bool disable = !realTimeDisabled_;
    const HRESULT hr = bag_->SetEnumText(AV_RTS_ENABLED, disable ? L"false" : L"true");
    if (FAILED(hr))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"AvUiManager::OnSysTrayAvRtsEnable Setting App::AV_RTS_ENABLED failed: 0x%08X",
                          static_cast<std::uint32_t>(hr));
        return;
    }
    // Changed only after the bag took the value, so a failed write leaves both the flag and the
    // title as they were.
    realTimeDisabled_ = disable;
    RetranslateTrayMenu();
}
