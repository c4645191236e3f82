// The on-screen keyboard of a password page: opened and closed by the page's
// keyboard button, hidden with the page and typing into the edit last focused.
#pragma once

#include <QPointer>

class KeyboardDlg;
class QLineEdit;
class QWidget;

class PasswordKeyboard
{
public:
    PasswordKeyboard() = default;
    ~PasswordKeyboard() { Close(); }
    PasswordKeyboard(const PasswordKeyboard&) = delete;
    PasswordKeyboard& operator=(const PasswordKeyboard&) = delete;

    // None open: opens one owned by `owner`; hidden by the page: shows it
    // again; open: closes it. The target then gets the focus.
    void Toggle(QWidget* owner, QLineEdit* target, QWidget* page);
    void SetTarget(QLineEdit* target);
    void PageHidden();
    // The owner's window went to the background or came back: the keyboard
    // goes with it and returns with it, still the same object. A keyboard
    // the page hid stays hidden until the button asks for it.
    void WindowDeactivated();
    void WindowActivated();
    void Close();
    // The keyboard while it is shown; null otherwise.
    KeyboardDlg* Open() const;

private:
    QPointer<KeyboardDlg> keyboard_;
    bool hiddenByPage_ = false;
    bool hiddenByDeactivation_ = false;
};
