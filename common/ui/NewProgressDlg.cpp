// The progress dialog: owner rules, queued progress, texts, cancel and errors.
#include "NewProgressDlg.h"

#include "ui_NewProgressDlg.h"

#include "AppUtilMessageBox.h"
#include "ErrorMessage.h"
#include "LanguageManager.h"
#include "SplashScreen.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"

#include <QCloseEvent>
#include <QLayout>
#include <QCoreApplication>
#include <QThread>

// Shows a job's progress in a frameless dialog while the job may run on another thread. The JobIo
// calls check that they come from the owner thread and emit signals; queued connections carry
// these to the _SL slots, which touch the widgets on the GUI thread. Texts go another way: the
// setters store them under m_mutex, and UpdateUiTexts_SL copies them to the widgets. Exec runs the
// modal loop until JobIoEnd arrives, and returns that call's code. Canceling only sets a flag,
// which the job has to read through IsCanceled.
NewProgressDlg::NewProgressDlg(LanguageManager* languageManager, QWidget* parent)
    : QDialog(parent), m_ui(new Ui::NewProgressDlg), m_titleBar(nullptr), m_languageManager(languageManager)
{
    UiResources::Init();
    m_ui->setupUi(this);

    // The caption stays "Please wait ..." unless it follows the title; SetTitle
    // changes the window title.
    m_titleBar = new TTitleBar(this, QCoreApplication::translate("MTEXT", "Please wait ..."), false);
    m_ui->outerLayout->insertWidget(0, m_titleBar);

    m_ui->partialRow->hide();
    m_ui->cancelRow->hide();

    setMinimumSize(400, 100);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, false);

    if (WideScreen::Apply(this))
        setMinimumSize(800, 200);

    setStyleSheet(UiResources::StyleSheet(QStringLiteral("ProgressDialog")));

    if (m_languageManager != nullptr)
        m_languageManager->RegisterListener(this);

    // Queued even for calls made on the GUI thread, so the slots run in the order of the calls,
    // but only once an event loop serves them: right after JobIoBegin the bar still has its old
    // value.
    connect(this, &NewProgressDlg::JobIoBegin_SI, this, &NewProgressDlg::JobIoBegin_SL, Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoCompletedSteps_SI, this, &NewProgressDlg::JobIoCompletedSteps_SL,
            Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoSetSteps_SI, this, &NewProgressDlg::JobIoSetSteps_SL,
            Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoEnd_SI, this, &NewProgressDlg::JobIoEnd_SL, Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoBeginPartial_SI, this, &NewProgressDlg::JobIoBeginPartial_SL,
            Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoCompletedStepsPartial_SI, this,
            &NewProgressDlg::JobIoCompletedStepsPartial_SL, Qt::QueuedConnection);
    connect(this, &NewProgressDlg::JobIoEndPartial_SI, this, &NewProgressDlg::JobIoEndPartial_SL,
            Qt::QueuedConnection);
    // Automatic instead of queued: a text set on the GUI thread shows at once, one set by a job
    // waits for the event loop.
    connect(this, &NewProgressDlg::UpdateUiTexts_SI, this, &NewProgressDlg::UpdateUiTexts_SL,
            Qt::AutoConnection);
}

NewProgressDlg::~NewProgressDlg()
{
    if (m_languageManager != nullptr)
        m_languageManager->UnregisterListener(this);
}

QProgressBar* NewProgressDlg::MainBar() const
{
    return m_ui->progressBar;
}

QProgressBar* NewProgressDlg::PartialBar() const
{
    return m_ui->partialProgressBar;
}

QPushButton* NewProgressDlg::CancelButton() const
{
    return m_ui->btnCancel;
}

QLabel* NewProgressDlg::TextLabel() const
{
    return m_ui->textLabel;
}

QLabel* NewProgressDlg::SubTextLabel() const
{
    return m_ui->subTextLabel;
}

QLabel* NewProgressDlg::StatusLabel() const
{
    return m_ui->statusLabel;
}

// With no owner set, the first thread to begin a job becomes the owner; calls from other threads
// are then silently dropped. Test and claim share one lock, so two threads starting together
// cannot both win.
bool NewProgressDlg::claimOrIsOwner()
{
    QMutexLocker lock(&m_mutex);
    const Qt::HANDLE current = QThread::currentThreadId();
    if (m_ownerThread == nullptr)
        m_ownerThread = current;
    return m_ownerThread == current;
}

// Unlike claimOrIsOwner this does not claim: steps or an end sent while no owner is set are
// dropped.
bool NewProgressDlg::isOwner()
{
    QMutexLocker lock(&m_mutex);
    return m_ownerThread != nullptr && m_ownerThread == QThread::currentThreadId();
}

// Names the owner ahead of the first begin; null frees the place for the next thread that begins a
// job.
void NewProgressDlg::SetOwnerThread(Qt::HANDLE threadId)
{
    QMutexLocker lock(&m_mutex);
    m_ownerThread = threadId;
}

void NewProgressDlg::JobIoBegin(int totalSteps)
{
    if (claimOrIsOwner())
        emit JobIoBegin_SI(totalSteps);
}

void NewProgressDlg::JobIoBeginPartial(int totalSteps)
{
    if (claimOrIsOwner())
        emit JobIoBeginPartial_SI(totalSteps);
}

void NewProgressDlg::JobIoCompletedSteps(int steps)
{
    if (isOwner())
        emit JobIoCompletedSteps_SI(steps);
}

void NewProgressDlg::JobIoSetSteps(int value)
{
    if (isOwner())
        emit JobIoSetSteps_SI(value);
}

void NewProgressDlg::JobIoEnd(long returnCode)
{
    if (isOwner())
        emit JobIoEnd_SI(returnCode);
}

void NewProgressDlg::JobIoCompletedStepsPartial(int steps)
{
    if (isOwner())
        emit JobIoCompletedStepsPartial_SI(steps);
}

void NewProgressDlg::JobIoEndPartial()
{
    if (isOwner())
        emit JobIoEndPartial_SI();
}

void NewProgressDlg::ShowError(int textCode, int systemErrorCode, const FormatArgs& args)
{
    // A system error alone, with text code 0, still gets a box.
    if (textCode == 0 && systemErrorCode == 0)
        return;
    ErrorMessage message(m_languageManager);
    const std::wstring text =
        message.FormatInterface(std::uint32_t(textCode), std::uint32_t(systemErrorCode), args);
    AppUtil::ShowMessageBox(this, QString(), QString::fromStdWString(text), true, AppUtil::MbOk, 3);
}

// A null text counts as empty and so clears the label; the overloads below do the same.
void NewProgressDlg::SetText(const wchar_t* text)
{
    SetText(text ? QString::fromWCharArray(text) : QString());
}

void NewProgressDlg::SetSubText(const wchar_t* text)
{
    SetSubText(text ? QString::fromWCharArray(text) : QString());
}

void NewProgressDlg::SetStatusText(const wchar_t* text)
{
    SetStatusText(text ? QString::fromWCharArray(text) : QString());
}

void NewProgressDlg::SetTitle(const wchar_t* text)
{
    SetTitle(text ? QString::fromWCharArray(text) : QString());
}

void NewProgressDlg::SetText(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_text = text;
    }
    // Emitted after the lock is released: on the GUI thread the slot runs inside this call and
    // locks m_mutex itself.
    emit UpdateUiTexts_SI();
}

void NewProgressDlg::SetSubText(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_subText = text;
    }
    // Jobs set the subtext from their own thread; only the GUI thread may touch the label.
    if (QThread::currentThread() == thread())
    {
        if (m_ui->subTextLabel->text() != text)
        {
            m_ui->subTextLabel->setText(text);
            growToContents();
        }
    }
    else
    {
        emit UpdateUiTexts_SI();
    }
}

void NewProgressDlg::SetStatusText(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_statusText = text;
    }
    emit UpdateUiTexts_SI();
}

void NewProgressDlg::SetTitle(const QString& text)
{
    {
        QMutexLocker lock(&m_mutex);
        m_title = text;
    }
    emit UpdateUiTexts_SI();
}

int NewProgressDlg::Exec()
{
    m_ui->btnCancel->setEnabled(m_cancelable);
    m_ui->partialRow->setVisible(m_showPartial);
    m_ui->cancelRow->setVisible(m_cancelable);
    bool noTitle;
    {
        QMutexLocker lock(&m_mutex);
        noTitle = m_title.isEmpty();
    }
    if (noTitle)
        SetTitle(QCoreApplication::translate("MTEXT", "Setting up your Tovarel device..."));
    Retranslate();
    growToContents();
    // A job's end may reach the GUI thread before the dialog runs (a nested
    // loop in between served it); running now would wait for an end already past.
    if (m_jobEnded)
        return m_result;
    // This loop delivers the queued job signals. JobIoEnd_SL stores m_result before it ends the
    // loop, so the value is ready afterwards.
    exec();
    return m_result;
}

// Negative codes mean failure; 0 and positive ones do not.
bool NewProgressDlg::Failed()
{
    return m_result < 0;
}

bool NewProgressDlg::IsCanceled()
{
    QMutexLocker lock(&m_mutex);
    return m_canceled;
}

void NewProgressDlg::reject()
{
    // Escape must not end the dialog while its job runs: the caller would go on
    // to wait for the job with the GUI thread blocked. Only JobIoEnd ends it.
    if (m_jobEnded)
        QDialog::reject();
}

void NewProgressDlg::closeEvent(QCloseEvent* event)
{
    if (!m_jobEnded)
    {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void NewProgressDlg::JobIoBegin_SL(int totalSteps)
{
    m_ui->progressBar->setRange(0, totalSteps);
    // setRange keeps an old value that fits the new range, so the bar is put back explicitly. With
    // a total of 0, Qt shows a busy indicator.
    m_ui->progressBar->setValue(0);
    m_result = 0;
    QMutexLocker lock(&m_mutex);
    m_canceled = false;
}

// Adds to the current value, where JobIoSetSteps_SL replaces it. QProgressBar ignores values
// beyond its range: at 8 of 10, one more step gives 9, but five more would make 13 and leave it at
// 8.
void NewProgressDlg::JobIoCompletedSteps_SL(int steps)
{
    m_ui->progressBar->setValue(m_ui->progressBar->value() + steps);
}

void NewProgressDlg::JobIoSetSteps_SL(int value)
{
    m_ui->progressBar->setValue(value);
}

void NewProgressDlg::JobIoEnd_SL(long returnCode)
{
    m_ui->progressBar->setValue(m_ui->progressBar->maximum());
    m_result = int(returnCode);
    m_ui->textLabel->clear();
    m_ui->subTextLabel->clear();
    m_ui->statusLabel->clear();
    setWindowTitle(QString());
    // From here on reject and closeEvent no longer hold the dialog open.
    m_jobEnded = true;
    done(m_result);
}

void NewProgressDlg::JobIoBeginPartial_SL(int totalSteps)
{
    m_ui->partialProgressBar->setRange(0, totalSteps);
    m_ui->partialProgressBar->setValue(0);
}

void NewProgressDlg::JobIoCompletedStepsPartial_SL(int steps)
{
    m_ui->partialProgressBar->setValue(m_ui->partialProgressBar->value() + steps);
}

void NewProgressDlg::JobIoEndPartial_SL()
{
    m_ui->partialProgressBar->setValue(m_ui->partialProgressBar->maximum());
}

void NewProgressDlg::UpdateUiTexts_SL()
{
    // The texts are copied under the lock and the widgets set after it, so a job calling a setter
    // does not wait for layout work.
    QString text, subText, statusText, title;
    {
        QMutexLocker lock(&m_mutex);
        text = m_text;
        subText = m_subText;
        statusText = m_statusText;
        title = m_title;
    }
    if (m_ui->textLabel->text() != text)
        m_ui->textLabel->setText(text);
    if (m_ui->subTextLabel->text() != subText)
        m_ui->subTextLabel->setText(subText);
    if (m_ui->statusLabel->text() != statusText)
        m_ui->statusLabel->setText(statusText);
    if (windowTitle() != title)
        setWindowTitle(title);
    if (m_captionFollowsTitle && !title.isEmpty())
        m_titleBar->SetCaption(title);
    growToContents();
}

// Calls the slot directly, so this belongs on the GUI thread. Switching it off keeps the caption
// last shown.
void NewProgressDlg::SetCaptionFollowsTitle(bool follows)
{
    m_captionFollowsTitle = follows;
    UpdateUiTexts_SL();
}

QString NewProgressDlg::Caption() const
{
    return m_titleBar->Caption();
}

void NewProgressDlg::growToContents()
{
    // Rows shown late and wrapped lines need room; the dialog only ever grows
    // while it runs, so it does not jump about as the texts change. Nested
    // layouts keep their sizes until told, and the style sheet's fonts count.
    ensurePolished();
    for (QLayout* nested : findChildren<QLayout*>())
        nested->invalidate();
    m_ui->mainFrame->updateGeometry();
    QSize wanted = sizeHint().expandedTo(minimumSize());
    // Wrapped text needs more height the narrower it is, so the height is asked for at the width
    // the dialog will have: the larger of the current and the wanted one.
    if (hasHeightForWidth())
        wanted.setHeight(qMax(wanted.height(), heightForWidth(qMax(width(), wanted.width()))));
    if (wanted.width() > width() || wanted.height() > height())
    {
        // Width and height grow independently: 500 x 100 with 400 x 130 wanted becomes 500 x 130.
        resize(size().expandedTo(wanted));
        // Grown downwards, it would hang below the splash screen it sits on.
        if (isVisible())
            placeOnSplash();
    }
}

void NewProgressDlg::placeOnSplash()
{
    if (!SplashScreen::IsEnabled() || !SplashScreen::Instance()->IsShown())
        return;
    // Sit on the splash screen's bottom edge, so its picture stays visible.
    const QRect splash = SplashScreen::Instance()->frameGeometry();
    const QRect own = frameGeometry();
    // QRect::bottom is the last row inside, hence the + 1: a splash over rows 100 to 399 and a
    // dialog 100 high give y = 300, so both end on row 399.
    move(splash.center().x() - own.width() / 2, splash.bottom() - own.height() + 1);
}

// The dialog stays open after the click until the job notices the flag and sends its end. The
// button is disabled so that the request is made once; Exec enables it again if canceling is
// allowed. The lock ends before SetText, which takes the same mutex.
void NewProgressDlg::on_btnCancel_clicked()
{
    {
        QMutexLocker lock(&m_mutex);
        m_canceled = true;
    }
    m_ui->btnCancel->setEnabled(false);
    if (m_cancelable)
        SetText(QCoreApplication::translate("MTEXT", "Canceling..."));
}

void NewProgressDlg::showEvent(QShowEvent* event)
{
    growToContents();
    QDialog::showEvent(event);
    // Comes after the base class, because QDialog::showEvent may position the dialog itself and
    // would undo this move.
    placeOnSplash();
}
