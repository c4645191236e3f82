// Start page of the update wizard.
#include "UpdaterPageStart.h"

#include "LanguageManager.h"
#include "UiResources.h"
#include "UpdaterSession.h"
#include "UpdaterText.h"
#include "WideScreen.h"
#include "ui_UpdaterPageStart.h"

// Sets the welcome text on each show, in the language current at that moment, then signals the
// wizard to enable its next button. If a session exists, the page is registered with its language
// manager from construction to destruction, so that Retranslate can be called in between.
UpdaterPageStart::UpdaterPageStart(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::UpdaterPageStart>())
{
    ui->setupUi(this);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("StartPage")));
    // On other screens the icon keeps the size it got from the form and the style sheet.
    if (WideScreen::IsWide())
        ui->iconLabel->setFixedSize(200, 200);
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->RegisterListener(this);
}

UpdaterPageStart::~UpdaterPageStart()
{
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->UnregisterListener(this);
}

void UpdaterPageStart::Retranslate()
{
    ui->retranslateUi(this);
}

void UpdaterPageStart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Set before the signal below, so the text is in place when the wizard reacts.
    ui->welcomeLabel->setText(
        TranslateQ("Welcome to the TBMH Updater Tool!\n\n\nAlthough it is unlikely updating your device will "
                   "affect your data, we "
                   "recommend you backup your data now as a precaution, then continue with the "
                   "update.\n\nPlug in the device(s) "
                   "you want to update. Please push <Next> to continue or <Cancel> to exit."));
    emit OnWndMsg_SI(WizardMessage::EnableNext, 1, reinterpret_cast<LPARAM>(this), nullptr);
}
