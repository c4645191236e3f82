// Finish page of the update wizard.
#include "UpdaterPageEnd.h"

#include "GuiHandOver.h"
#include "LanguageManager.h"
#include "NewProgressDlg.h"
#include "UiResources.h"
#include "UpdaterSession.h"
#include "UpdaterText.h"
#include "WorkerThread.h"
#include "ui_UpdaterPageEnd.h"

// Showing the page emits a signal that comes back through the event queue, so showEvent returns
// before the long work begins. The slot then lends a worker thread pointers to its own local
// dialog and counter, stays in the dialog until the job ends, waits for the thread, and turns the
// count into the closing text. done_ is the state that keeps a second show or a second queued
// signal from starting another update.
UpdaterPageEnd::UpdaterPageEnd(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::UpdaterPageEnd>()), wizard_(parent)
{
    ui->setupUi(this);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("FinishPage")));
    connect(this, &UpdaterPageEnd::UpdateDevices_SI, this, &UpdaterPageEnd::UpdateDevices_SL,
            Qt::QueuedConnection);
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->RegisterListener(this);
}

UpdaterPageEnd::~UpdaterPageEnd()
{
    // Unregistering keeps the language manager from holding a pointer to a destroyed page.
    if (UpdaterSession* session = UpdaterSession::Current())
        session->GetLanguageManager()->UnregisterListener(this);
}

void UpdaterPageEnd::Retranslate()
{
    ui->retranslateUi(this);
}

void UpdaterPageEnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The update runs once: the page is shown again only by a repaint of the wizard.
    if (done_)
        return;
    ui->successLabel->hide();
    emit UpdateDevices_SI();
}

int UpdaterPageEnd::UpdateThreadProc(void* arguments)
{
    auto* args = static_cast<UpdateArguments*>(arguments);
    UpdaterSession* session = UpdaterSession::Current();
    if (!session)
    {
        // Without a session UpdateDevices is not called, so the job's end is reported from here to
        // the dialog that UpdateDevices_SL is waiting in.
        if (args->progress)
            args->progress->JobIoEnd(E_FAIL);
        return static_cast<int>(E_FAIL);
    }
    return static_cast<int>(session->GetManager()->UpdateDevices(args->progress, *args->updatedAppsCount));
}

QString UpdaterPageEnd::ResultText(int updatedCount)
{
    QString text;
    // The count starts at 0, so a run that fails before the first drive is counted also gets this
    // text.
    if (updatedCount <= 0)
        text = TranslateQ("No application was updated.\n\n\n");
    else if (updatedCount == 1)
        text = TranslateQ(
            "One application was updated.\nPlease safely remove the device before using it again.\n\n");
    else
        text = FormatText(
            "%d applications were updated.\nPlease safely remove the devices before using them again.\n\n",
            {QString::number(updatedCount)});
    return text +
           TranslateQ("To complete, please press the <Finish> button below.\n\n\nThank You,\n-Team Tovarel");
}

void UpdaterPageEnd::UpdateDevices_SL()
{
    if (done_)
        return;
    // Set before the dialog opens, because events handled while it is up could show the page or
    // deliver the signal again.
    done_ = true;
    emit OnWndMsg_SI(WizardMessage::EnablePrev, 0, 0, nullptr);
    UpdaterSession* session = UpdaterSession::Current();
    int updated = 0;
    {
        NewProgressDlg progress(session ? session->GetLanguageManager() : nullptr, wizard_);
        // No Cancel: a write stopped half-way leaves the drive's CD unusable.
        progress.SetCancelable(false);
        progress.SetCaptionFollowsTitle(true);
        progress.SetTitle(TranslateQ("Checking installed versions ..."));
        UpdateArguments arguments{&progress, &updated};
        WorkerThread thread(QStringLiteral("***UpdateThreadProc"));
        thread.RunAsync(&UpdaterPageEnd::UpdateThreadProc, &arguments);
        progress.Exec();
        // The dialog closing does not prove that the thread has ended. Waiting here keeps the
        // dialog, the arguments and the counter alive while the worker uses them, and makes the
        // count final before it is read.
        GuiHandOver::WaitForThread(&thread);
    }
    ui->successLabel->setText(ResultText(updated));
    ui->successLabel->show();
    emit OnWndMsg_SI(WizardMessage::EnableNext, 1, reinterpret_cast<LPARAM>(this), nullptr);
}
