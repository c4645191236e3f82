// The configuration's "Password Settings" page: changes the password at
// once, checks the old one and refuses passwords of the history.
#pragma once

#include "PasswordKeyboard.h"
#include "PasswordPolicy.h"
#include "WizardPage.h"

#include <memory>

namespace Ui
{
class ConfigurationPagePassword;
}
class KeyboardDlg;
class QLabel;
class QLineEdit;

class ConfigurationPagePassword : public WizardPage
{
    Q_OBJECT

public:
    ConfigurationPagePassword(QWidget* parent, bool askOld);
    // Defined in the .cpp, where the Ui class is complete; unique_ptr cannot delete the type that
    // is only forward-declared here.
    ~ConfigurationPagePassword() override;

    void Retranslate() override;
    // True from a successful change until the next edit in any of the three fields.
    bool IsChanged() const { return m_changed; }
    const PasswordPolicy& Policy() const { return m_policy; }
    // The on-screen keyboard while it is open.
    KeyboardDlg* GetKeyboard() const { return m_keyboard.Open(); }

public slots:
    void OnEnChangeOldPassword();
    void OnEnChangeNewPassword();
    void OnEnChangeConfirmNewPassword();
    void OnBnClickedSetPassword();
    void OnBnClickedButtonKeyboard2();
    void OnEnSetfocusOldPassword();
    void OnEnSetfocusNewPassword();
    void OnEnSetfocusConfirmNewPassword();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void EditChanged();
    bool UpdateCheckMarks();
    QWidget* Dialog() const;

    std::unique_ptr<Ui::ConfigurationPagePassword> m_ui;
    PasswordPolicy m_policy;
    // When false, the old-password row is hidden, the comparison with the login password is
    // skipped and showEvent puts the focus on the new-password field.
    bool m_askOld = false;
    bool m_changed = false;
    // Points to one of the page's own edit fields and is not owned; null until a field has had
    // focus.
    QLineEdit* m_lastFocused = nullptr;
    PasswordKeyboard m_keyboard;
};
