// The wizard's Password page: the first user password, checked live against
// the drive's password rules; the Finish page saves it.
#pragma once

#include "PasswordKeyboard.h"
#include "PasswordPolicy.h"
#include "WizardPage.h"

#include <memory>

namespace Ui
{
class SetupPagePassword;
}
class KeyboardDlg;
class QLabel;
class QLineEdit;

class CSetupPagePassword : public WizardPage
{
    Q_OBJECT

public:
    explicit CSetupPagePassword(QWidget* parent);
    ~CSetupPagePassword() override;

    void Retranslate() override;
    // Reads the rules again just before the page is shown.
    void ReloadPolicy();
    bool IsPasswordPending() const { return m_pending; }
    void ClearPasswordPending() { m_pending = false; }
    bool IsApplied() const { return m_applied; }
    const PasswordPolicy& Policy() const { return m_policy; }
    // The on-screen keyboard while it is open.
    KeyboardDlg* GetKeyboard() const { return m_keyboard.Open(); }

public slots:
    void OnEnChangePassword();
    void OnEnChangeConfirmPassword();
    void OnBnClickedSetPassword();
    void OnBnClickedButtonKeyboard3();
    void OnEnSetfocusPassword();
    void OnEnSetfocusConfirmPassword();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void EditChanged();
    bool UpdateCheckMarks();
    void SetMark(QLabel* label, bool met);

    std::unique_ptr<Ui::SetupPagePassword> m_ui;
    PasswordPolicy m_policy;
    QLineEdit* m_lastFocused = nullptr;
    PasswordKeyboard m_keyboard;
    bool m_applied = false;
    bool m_pending = false;
};
