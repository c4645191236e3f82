// The update wizard, the updater's only window: Start, Review and Finish
// pages, a task list that shows where the wizard stands, and Prev, Next and
// Cancel, driven by the pages' window messages.
#pragma once

#include "WizardMessages.h"

#include <QDialog>

#include <memory>

class QListWidgetItem;
class TTitleBar;
class UpdaterPageStart;
class UpdatePageConfirm;
class UpdaterPageEnd;

namespace Ui
{
class UpdaterWizardDlg;
}

// Registers the updater's style sheets and icon, which live in its static library.
void InitUpdaterResources();

class UpdaterWizardDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kPageCount = 3;

    explicit UpdaterWizardDlg(QWidget* parent);
    ~UpdaterWizardDlg() override;

    int CurrentPage() const { return m_currentPage; }
    UpdaterPageStart* StartPage() const { return m_startPage; }
    UpdatePageConfirm* ConfirmPage() const { return m_confirmPage; }
    UpdaterPageEnd* EndPage() const { return m_endPage; }

public slots:
    void OnBnClickedBtnNext();
    void OnBnClickedBtnPrev();
    void OnBnClickedCancel();
    void OnLbnSelchangeLstTask(int row);
    LRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

private:
    void ShowPage();
    void OnInitDialog();
    void CreatePages();
    void FillTaskList();
    void AddTaskItem(int number, const char* title);

    std::unique_ptr<Ui::UpdaterWizardDlg> ui;
    TTitleBar* m_titleBar = nullptr;
    UpdaterPageStart* m_startPage = nullptr;
    UpdatePageConfirm* m_confirmPage = nullptr;
    UpdaterPageEnd* m_endPage = nullptr;
    int m_currentPage = 0;
    bool m_lastPageShown = false;
    bool m_pageChangeRunning = false;
};
