/*
 * Keeps one on-screen keyboard across hiding and showing, and remembers in two flags why it is out
 * of sight: the page was hidden, or the window went to the background. Toggle reads the flags to
 * tell a keyboard to show again from one to close, and WindowActivated brings back only what
 * deactivation alone had hidden. The QPointer turns null when the dialog is deleted elsewhere.
 */
#include "PasswordKeyboard.h"

#include "KeyboardDlg.h"

#include <QLineEdit>

void PasswordKeyboard::Toggle(QWidget* owner, QLineEdit* target, QWidget* page)
{
    if (!keyboard_)
    {
        keyboard_ = new KeyboardDlg(owner, target);
        keyboard_->show();
        hiddenByPage_ = false;
        hiddenByDeactivation_ = false;
        if (owner)
            owner->activateWindow();
    }
    else if (hiddenByPage_ || hiddenByDeactivation_)
    {
        keyboard_->show();
        hiddenByPage_ = false;
        hiddenByDeactivation_ = false;
    }
    else
    {
        Close();
        if (page)
            page->activateWindow();
    }
    if (target)
        target->setFocus();
}

void PasswordKeyboard::SetTarget(QLineEdit* target)
{
    if (keyboard_)
        keyboard_->SetTargetEdit(target);
}

void PasswordKeyboard::PageHidden()
{
    // A keyboard already hidden by deactivation counts too: it moves to the page's flag, so that
    // WindowActivated does not show it while the page is hidden.
    if (keyboard_ && (keyboard_->isVisible() || hiddenByDeactivation_))
    {
        if (keyboard_->isVisible())
            keyboard_->reject();
        hiddenByPage_ = true;
    }
    hiddenByDeactivation_ = false;
}

void PasswordKeyboard::WindowDeactivated()
{
    if (keyboard_ && keyboard_->isVisible())
    {
        keyboard_->reject();
        hiddenByDeactivation_ = true;
    }
}

void PasswordKeyboard::WindowActivated()
{
    if (keyboard_ && hiddenByDeactivation_ && !hiddenByPage_)
        keyboard_->show();
    hiddenByDeactivation_ = false;
}

void PasswordKeyboard::Close()
{
    if (keyboard_)
    {
        keyboard_->reject();
        delete keyboard_.data();
    }
    hiddenByPage_ = false;
    hiddenByDeactivation_ = false;
}

KeyboardDlg* PasswordKeyboard::Open() const
{
    return keyboard_ && keyboard_->isVisible() ? keyboard_.data() : nullptr;
}
