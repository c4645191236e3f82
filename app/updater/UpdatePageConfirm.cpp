// Review page of the update wizard.
#include "UpdatePageConfirm.h"

#include "GuiHandOver.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "StepsGenerator.h"
#include "UiResources.h"
#include "UpdaterSession.h"
#include "UpdaterText.h"
#include "ui_UpdatePageConfirm.h"

UpdatePageConfirm::UpdatePageConfirm(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::UpdatePageConfirm>()), wizard_(parent)
{
    // The form's widgets exist only after setupUi, so everything that touches ui has to come
    // later.
    ui->setupUi(this);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("FinishPage")));
    // Queued, so that the search starts from the event loop after showEvent has returned; a direct
    // call would open the modal progress dialog from inside the show event.
    connect(this, &UpdatePageConfirm::LoadDevices_SI, this, &UpdatePageConfirm::LoadDevices_SL,
            Qt::QueuedConnection);
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->RegisterListener(this);
}

UpdatePageConfirm::~UpdatePageConfirm()
{
    // Takes the page off the listener list, or the language manager would keep a pointer to a
    // destroyed page. The session may already be gone, hence the test.
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->UnregisterListener(this);
}

void UpdatePageConfirm::Retranslate()
{
    ui->retranslateUi(this);
}

void UpdatePageConfirm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui->m_lblStartText->setText(TranslateQ("Please wait ..."));
    // Emitted on each show, so coming back to the page with Back and Next searches for drives
    // again.
    emit LoadDevices_SI();
}

int UpdatePageConfirm::LoadDevicesThreadProc(void* arguments)
{
    // Runs on the worker thread and touches no widget of the page: it fills the caller's string
    // through the pointers in LoadArguments.
    auto* args = static_cast<LoadArguments*>(arguments);
    UpdaterSession* session = UpdaterSession::Current();
    if (!session)
        return static_cast<int>(E_FAIL);
    return static_cast<int>(session->GetManager()->GetConnectedDevices(*args->cdMountPoints, args->progress));
}

void UpdatePageConfirm::LoadDevices_SL()
{
    // Only while the page is still the one shown: a quick Back leaves the search undone.
    if (!isVisible())
        return;
    UpdaterSession* session = UpdaterSession::Current();
    QString text;
    if (session && session->GetManager()->IsRepairMode())
        text = TranslateQ("***Repair mode is on***\n");
    // Declared outside the block because the worker fills it and the text below reads it after the
    // dialog is gone.
    std::wstring mountPoints;
    {
        NewProgressDlg progress(session ? session->GetLanguageManager() : nullptr, wizard_);
        progress.SetCancelable(false);
        progress.SetCaptionFollowsTitle(true);
        progress.SetTitle(TranslateQ("Getting a list of connected devices ..."));
        progress.SetText(QStringLiteral("Getting a list of the connected devices..."));
        LoadArguments arguments{&mountPoints, &progress};
        StepsGenerator generator(100);
        WorkerThread* thread = generator.Run(&UpdatePageConfirm::LoadDevicesThreadProc, &arguments, &progress,
                                             QStringLiteral("***LoadDevicesThreadProc"));
        progress.Exec();
        if (thread)
        {
            // The thread holds pointers to arguments, progress and mountPoints, all of them locals
            // here. It must have ended before the block closes and before its object is deleted.
            GuiHandOver::WaitForThread(thread);
            delete thread;
        }
    }
    // A failed search also leaves the string empty, because GetConnectedDevices clears it first
    // and appends only after its last step that can fail. Failure and "no drives" therefore show
    // the same text.
    if (!mountPoints.empty())
    {
        const std::wstring target = session ? session->GetManager()->DisplayTargetVersion() : std::wstring();
        text += FormatText(
            "The following Tovarel Bastyn HDD devices are connected to your computer:\n\n%s\n\nPlease "
            "push <Next> to update the application on these devices to version %s or <Cancel> to exit.",
            {QString::fromStdWString(mountPoints), QString::fromStdWString(target)});
    }
    else
    {
        text +=
            TranslateQ("No known-updateable devices are connected to the computer\n\n\nYou can plug-in some "
                       "devices, click <Back> and try again or click <Cancel>");
    }
    ui->m_lblStartText->setText(text);
    if (!mountPoints.empty())
        emit OnWndMsg_SI(WizardMessage::EnableNext, 1, reinterpret_cast<LPARAM>(this), nullptr);
}
