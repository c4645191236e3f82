// The start-up password dialog: counts every attempt on the drive before the
// device sees the password, runs the configured action once the attempts are
// used up (erase, disable or a waiting time), and offers the on-screen
// keyboard, the owner's contact information, a factory reset and auto-run.
// It never unlocks the drive itself: the login flow does, and shows it again
// after a refusal.
#pragma once

#include "HResult.h"
#include "IMultilangSupport.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

namespace Ui
{
class LoginDlg;
}
class KeyboardDlg;
class PropertyBagHddV2;
class TTitleBar;

class CLoginDlg : public QDialog, public IMultilangSupport
{
    Q_OBJECT

public:
    // The settings come from the application's store unless `settings` names another.
    explicit CLoginDlg(QWidget* parent = nullptr, PropertyBagHddV2* settings = nullptr);
    ~CLoginDlg() override;

    bool IsLoggedIn() const { return m_accepted; }
    // Tells the user why the unlock failed; at the limit runs the exceed action.
    void ShowLoginFailure(HRESULT hr);
    bool ResetPasswordRetries();
    bool IsAntivirusDialogRequested() const { return m_antivirusRequested; }
    bool IsAutoLaunchChecked() const;
    std::wstring GetAutoLaunchPath() const { return m_autoLaunchPath; }

    // The state the login flow and the tests look at.
    int GetPasswordRetries() const { return m_passwordRetries; }
    int GetMaxPasswordRetries() const { return m_maxPasswordRetries; }
    int GetMinPasswordLength() const { return m_minPasswordLength; }
    const std::wstring& GetExceedAction() const { return m_exceedAction; }
    int GetRetryInterval() const { return m_retryInterval; }
    bool IsCountdownShown() const { return m_countdownShown; }
    bool IsResetShown() const { return m_resetShown; }
    KeyboardDlg* GetKeyboard() const { return m_keyboard; }
    QTimer& RetryTimer() { return m_retryTimer; }
    QTimer& CountdownTimer() { return m_countdownTimer; }

    void Retranslate() override;

public slots:
    void OnBnClickedButtonSecLoginLogin();
    void OnBnClickedButtonSecLoginCancel();
    void OnBnClickedFactoryDefault();
    void OnBnClickedSecQuestions();
    void OnBnClickedButtonShowKeyboard();
    void OnBnClickedButtonShowContactInfo();
    void OnRetryTimer();
    void OnRetryCountdown();
    void SetChildrenProperty(QObject* object, const char* name, bool value);
    void accept() override;
    void reject() override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void OnInitDialog();
    bool InitPasswordRetries();
    bool SavePasswordRetries();
    // A retry counter that cannot be read or written: the run ends.
    void FatalSettingsError(HRESULT hr);
    void OnRetriesExceeded();
    void OfflineLoginRetriesExceeded();
    void UpdateLayout();
    bool HasMasterPassword();
    bool IsClosing() const;

    std::unique_ptr<Ui::LoginDlg> m_ui;
    TTitleBar* m_titleBar = nullptr;
    PropertyBagHddV2* m_settings = nullptr;
    QTimer m_retryTimer;
    QTimer m_countdownTimer;
    bool m_accepted = false;
    int m_passwordRetries = 0;
    int m_maxPasswordRetries = 7;
    int m_minPasswordLength = 8;
    std::wstring m_exceedAction;
    int m_retryInterval = 0;
    int m_countdownLeft = 0;
    bool m_countdownShown = false;
    bool m_resetShown = true;
    KeyboardDlg* m_keyboard = nullptr;
    std::wstring m_autoLaunchPath;
    bool m_antivirusRequested = false;
};
