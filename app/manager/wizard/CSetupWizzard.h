// The first-use setup wizard: its pages in order, numbered in a task list,
// moved through with Prev and Next, a registration check with the
// management server before the Password page, and the messages its pages send.
#pragma once

#include "ComboLangManager.h"
#include "WizardMessages.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class SetupWizzard;
}
class CSetupPagePassword;
class TTitleBar;

class CSetupWizzard : public QDialog, public ComboLangManager
{
    Q_OBJECT

public:
    explicit CSetupWizzard(QWidget* parent);
    ~CSetupWizzard() override;

    bool IsCompleted() const { return m_completed; }
    bool IsPasswordPending() const;
    void ClearPasswordPending();
    void Retranslate() override;

    // What the pages and the tests look at.
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const;
    int PasswordPageIndex() const { return m_passwordPage; }
    int CloudPageIndex() const { return m_cloudPage; }
    bool HasContactInfo() const { return m_contactInfo; }
    QWidget* Page(int index) const;
    QStringList TaskTitles() const;
    bool IsNextEnabled() const;
    bool IsPrevEnabled() const;
    bool IsResetVisible() const;

public slots:
    void OnBnClickedBtnNext();
    void OnBnClickedBtnPrev();
    void OnBnClickedBtnReset();
    void OnBnClickedCancel();
    void OnLbnSelchangeLstTask(int row);
    void OnCbnSelchangeLanguage(int index);
    LRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void DoSlideAnimation() {}

public:
    void reject() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitWizard();
    void AddPage(QWidget* page, const char* title);
    void ShowPage();
    // False when the user chose to go back.
    bool CheckTRMCInfo();
    CSetupPagePassword* PasswordPage() const;

    std::unique_ptr<Ui::SetupWizzard> m_ui;
    TTitleBar* m_titleBar = nullptr;
    int m_currentPage = 0;
    int m_passwordPage = -1;
    int m_cloudPage = -1;
    bool m_contactInfo = false;
    bool m_completed = false;
    bool m_lastPageShown = false;
    bool m_listGuard = false;
    QList<const char*> m_titles;
};
