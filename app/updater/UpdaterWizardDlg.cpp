// The update wizard.
#include "UpdaterWizardDlg.h"

#include "ClassicStyle.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "UpdatePageConfirm.h"
#include "UpdaterPageEnd.h"
#include "UpdaterPageStart.h"
#include "UpdaterText.h"
#include "WideScreen.h"
#include "ui_UpdaterWizardDlg.h"

#include <QIcon>
#include <QListWidgetItem>

// Runs the update wizard as three stacked pages with a task list beside them. m_currentPage is the
// state everything turns on: the button and list handlers change it, and ShowPage then applies it
// to the buttons, the list and the stack, or closes the dialog when it lies outside the pages.
// ShowPage disables Next each time, and a page gets it enabled by sending a message that arrives
// in OnWndMsg.
void InitUpdaterResources()
{
    // The macro refers to a function in the global namespace, so this wrapper must stay outside
    // any namespace.
    Q_INIT_RESOURCE(updater);
}

UpdaterWizardDlg::UpdaterWizardDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::UpdaterWizardDlg>())
{
    UiResources::Init();
    InitUpdaterResources();
    ui->setupUi(this);
    if (WideScreen::IsWide())
    {
        SetChildrenProperty(this, "uhd", true);
        ui->verticalSpacer->changeSize(80, 185, QSizePolicy::Minimum, QSizePolicy::Fixed);
        setFixedSize(1200, 1000);
    }
    else
    {
        setFixedSize(599, 449);
    }
    m_titleBar = new TTitleBar(this, tr("Tovarel Bastyn HDD Manager - Updater Wizard"), true);
    ui->mainVerticalLayout->insertWidget(0, m_titleBar);
    // Closing the wizard must not count as the last window closing and so end the application; its
    // modal run simply returns.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("SetupWizzard")));
    // The frameless window has no system title bar; m_titleBar stands in for it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(TranslateQ("TBMH Update Tool"));
    setWindowIcon(QIcon(QStringLiteral(":/images/TBMH.png")));
    ui->mainListWidget->setViewMode(QListView::ListMode);
    ui->mainListWidget->setMovement(QListView::Static);
    ui->mainListWidget->setSpacing(10);
    // It shows where the wizard stands; it is not for clicking.
    ui->mainListWidget->setEnabled(false);
    m_lastPageShown = false;
    m_pageChangeRunning = false;
    OnInitDialog();
    // The pages came after the first marking; on a wide screen they are children too.
    if (WideScreen::IsWide())
        SetChildrenProperty(this, "uhd", true);
}

UpdaterWizardDlg::~UpdaterWizardDlg() = default;

void UpdaterWizardDlg::OnInitDialog()
{
    for (QWidget* button :
         {static_cast<QWidget*>(ui->prevPushButton), static_cast<QWidget*>(ui->nextPushButton),
          static_cast<QWidget*>(ui->cancelPushButton)})
        ClassicStyle::Apply(button);
    setEnabled(false);
    FillTaskList();
    CreatePages();
    m_currentPage = 0;
    ShowPage();
    setEnabled(true);
    ui->prevPushButton->setEnabled(false);
    // Connected only after the first ShowPage, so setting up the list and the first page triggers
    // none of these handlers.
    connect(ui->nextPushButton, &QPushButton::clicked, this, &UpdaterWizardDlg::OnBnClickedBtnNext);
    connect(ui->prevPushButton, &QPushButton::clicked, this, &UpdaterWizardDlg::OnBnClickedBtnPrev);
    connect(ui->cancelPushButton, &QPushButton::clicked, this, &UpdaterWizardDlg::OnBnClickedCancel);
    connect(ui->mainListWidget, &QListWidget::currentRowChanged, this,
            &UpdaterWizardDlg::OnLbnSelchangeLstTask);
}

void UpdaterWizardDlg::FillTaskList()
{
    AddTaskItem(1, "Start");
    AddTaskItem(2, "Review");
    AddTaskItem(3, "Finish");
}

void UpdaterWizardDlg::AddTaskItem(int number, const char* title)
{
    auto* item = new QListWidgetItem(QString::number(number) + QStringLiteral(". ") + TranslateQ(title));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    ui->mainListWidget->addItem(item);
}

void UpdaterWizardDlg::CreatePages()
{
    // Qt needs these types registered under the names used in the signals to carry them across
    // threads in queued calls.
    qRegisterMetaType<UINT>("UINT");
    qRegisterMetaType<WPARAM>("WPARAM");
    qRegisterMetaType<LPARAM>("LPARAM");
    qRegisterMetaType<LRESULT*>("LRESULT*");
    m_startPage = new UpdaterPageStart(this);
    m_confirmPage = new UpdatePageConfirm(this);
    m_endPage = new UpdaterPageEnd(this);
    // The order must match FillTaskList, because ShowPage uses m_currentPage as the index of both
    // the stack and the list.
    ui->mainStackedWidget->addWidget(m_startPage);
    ui->mainStackedWidget->addWidget(m_confirmPage);
    ui->mainStackedWidget->addWidget(m_endPage);
    connect(m_startPage, &UpdaterPageStart::OnWndMsg_SI, this, &UpdaterWizardDlg::OnWndMsg);
    connect(m_confirmPage, &UpdatePageConfirm::OnWndMsg_SI, this, &UpdaterWizardDlg::OnWndMsg);
    connect(m_endPage, &UpdaterPageEnd::OnWndMsg_SI, this, &UpdaterWizardDlg::OnWndMsg);
}

void UpdaterWizardDlg::ShowPage()
{
    // Next on the last page raises the index from 2 to 3, which ends the dialog as accepted; an
    // index below 0 ends it as rejected.
    if (m_currentPage == kPageCount)
    {
        accept();
        return;
    }
    if (m_currentPage < 0 || m_currentPage > kPageCount - 1)
    {
        reject();
        return;
    }
    // Each page has to earn Next anew through EnableNext, even when the user comes back to it.
    ui->nextPushButton->setEnabled(false);
    ui->prevPushButton->setEnabled(m_currentPage != 0);
    if (m_currentPage == kPageCount - 1 && m_currentPage != 0)
    {
        ui->nextPushButton->setText(QStringLiteral("&") + TranslateQ("Finish"));
        m_lastPageShown = true;
    }
    else
    {
        ui->nextPushButton->setText(TranslateQ("&Next"));
    }
    // setCurrentRow emits currentRowChanged at once; without the flag OnLbnSelchangeLstTask would
    // call ShowPage again from inside this one.
    m_pageChangeRunning = true;
    ui->mainListWidget->setCurrentRow(m_currentPage);
    ui->mainStackedWidget->setCurrentIndex(m_currentPage);
    m_pageChangeRunning = false;
}

void UpdaterWizardDlg::OnBnClickedBtnNext()
{
    // The slot is public, so a direct call can arrive while the button is disabled.
    if (!ui->nextPushButton->isEnabled())
        return;
    ++m_currentPage;
    ShowPage();
}

void UpdaterWizardDlg::OnBnClickedBtnPrev()
{
    if (!ui->prevPushButton->isEnabled())
        return;
    --m_currentPage;
    ShowPage();
}

void UpdaterWizardDlg::OnBnClickedCancel()
{
    if (!m_lastPageShown)
    {
        reject();
        return;
    }
    // On the finish page Cancel acts like Finish: the index goes from 2 to 3 and ShowPage accepts.
    if (ui->nextPushButton->isEnabled())
    {
        ++m_currentPage;
        ShowPage();
    }
    m_lastPageShown = false;
}

void UpdaterWizardDlg::OnLbnSelchangeLstTask(int row)
{
    if (m_pageChangeRunning)
        return;
    // Only a neighbouring row counts, and only if the matching button would allow the step.
    // Otherwise ShowPage moves the marking back to the current page.
    if ((row == m_currentPage + 1 && ui->nextPushButton->isEnabled()) ||
        (row == m_currentPage - 1 && ui->prevPushButton->isEnabled()))
        m_currentPage = row;
    ShowPage();
}

LRESULT UpdaterWizardDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM, LRESULT*)
{
    if (message == WizardMessage::EnableNext)
    {
        // Exactly 1 enables Next and any other value disables it, whereas EnablePrev takes every
        // nonzero value as on.
        if (wParam == 1)
        {
            ui->nextPushButton->setEnabled(true);
            setFocus();
            ui->nextPushButton->setFocus();
        }
        else
        {
            ui->nextPushButton->setEnabled(false);
        }
        return 1;
    }
    if (message == WizardMessage::EnablePrev)
    {
        ui->prevPushButton->setEnabled(wParam != 0);
        return 1;
    }
    // 0 tells a direct caller that the message was not handled; the two known messages return 1.
    return 0;
}
