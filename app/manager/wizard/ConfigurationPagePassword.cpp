/*
 * Changes the drive password from three edit fields, with rule marks that follow the typing. An
 * edit goes through EditChanged, which reports the page incomplete, clears m_changed and lets
 * UpdateCheckMarks decide whether Apply is enabled. Apply, or Enter in a field, runs
 * OnBnClickedSetPassword: confirm, convert to bytes, compare the old password, search the history,
 * change the drive, then append to the history. m_changed records a finished change, so showEvent
 * can report the page complete again when the user returns to it. The policy has to be loaded
 * before the marks and texts are set, because both read its minimums.
 */
#include "ConfigurationPagePassword.h"

#include "AppUtil.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "PasswordHistory.h"
#include "PasswordMarks.h"
#include "QuorExceptions.h"
#include "WizardServices.h"
#include "ClassicStyle.h"
#include "device/PropertyIndex.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_ConfigurationPagePassword.h"

#include <cryptopp/misc.h>

#include <QDialog>
#include <QKeyEvent>

#include <cstring>

namespace
{
// Holds password bytes and overwrites them when it goes out of scope, which covers every early
// return of the caller. Only the buffer held at destruction is wiped, so growing the vector or
// copying the struct would leave password bytes behind in freed memory.
struct WipedBytes
{
    std::vector<std::uint8_t> bytes;
    ~WipedBytes()
    {
        if (!bytes.empty())
            CryptoPP::SecureWipeBuffer(bytes.data(), bytes.size());
    }
};

// Converts a typed password to the bytes used for the drive and for the login comparison. A false
// return means the user has already seen the message, so callers just stop. An empty password is
// not refused here.
bool ToDriveBytes(const QString& password, WipedBytes& out, QWidget* parent)
{
    std::wstring wide = password.toStdWString();
    bool ok = true;
    try
    {
        out.bytes = AppUtil::WStringToBytes(wide);
    }
    catch (const quor::SWSConversionFailedException&)
    {
        // The failure is only noted here, so that the wide copy below is wiped on both paths
        // before the message box opens and waits for the user.
        ok = false;
    }
    if (!wide.empty())
        CryptoPP::SecureWipeBuffer(&wide[0], wide.size());
    if (!ok)
        AppUtil::ShowMessageBox(parent, WizardPage::Mt("Error"),
                                WizardPage::Mt("The password contains a character that cannot be used in a "
                                               "password. Please use other characters."),
                                true, AppUtil::MbOk, 3);
    return ok;
}
} // namespace

// askOld decides whether the old-password row is shown, and later whether the old password is
// compared. Without an application instance the policy keeps the values it was constructed with.
ConfigurationPagePassword::ConfigurationPagePassword(QWidget* parent, bool askOld)
    : WizardPage(parent), m_ui(new Ui::ConfigurationPagePassword), m_askOld(askOld)
{
    m_ui->setupUi(this);
    ClassicStyle::Apply(m_ui->m_btnApply);
    ApplyLook(QStringLiteral("ConfigurationPagePassword"));
    m_ui->m_lblOldPassword->setVisible(askOld);
    m_ui->m_edtOldPassword->setVisible(askOld);
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        m_policy.Load(*app->GetPropertyBag(), L"ConfigurationPagePassword::", "DEFAULT_MIN_PASS_LENGTH");

    // A rule with a minimum of 0 starts out marked as met. When class rules exist, the
    // UpdateCheckMarks call below clears the length and class marks again for as long as the
    // new-password field is empty.
    PasswordMarks::Set(m_ui->m_lblPwdMatchCheck, false);
    PasswordMarks::Set(m_ui->m_lblMinCharactersCheck, m_policy.MinimumLength() == 0);
    PasswordMarks::Set(m_ui->m_lblMinUppercaseCheck, m_policy.Value(PasswordPolicy::MinUpper) == 0);
    PasswordMarks::Set(m_ui->m_lblMinLowercaseCheck, m_policy.Value(PasswordPolicy::MinLower) == 0);
    PasswordMarks::Set(m_ui->m_lblMinNumeralsCheck, m_policy.Value(PasswordPolicy::MinNumerals) == 0);
    PasswordMarks::Set(m_ui->m_lblMinSpecialCheck, m_policy.Value(PasswordPolicy::MinSpecial) == 0);
    for (QLineEdit* edit : {m_ui->m_edtOldPassword, m_ui->m_edtNewPassword, m_ui->m_edtConfirmNewPassword})
    {
        edit->setMaxLength(PasswordPolicy::kMaxLength);
        edit->setEchoMode(QLineEdit::Password);
        // The filter gives eventFilter the focus and Enter events of these fields, which drive the
        // keyboard target and the step from field to field.
        edit->installEventFilter(this);
    }
    m_changed = false;
    m_ui->m_btnApply->setEnabled(UpdateCheckMarks());
    // Needs the loaded policy, since the rule labels contain its minimums.
    Retranslate();
    connect(m_ui->m_edtOldPassword, &QLineEdit::textChanged, this,
            &ConfigurationPagePassword::OnEnChangeOldPassword);
    connect(m_ui->m_edtNewPassword, &QLineEdit::textChanged, this,
            &ConfigurationPagePassword::OnEnChangeNewPassword);
    connect(m_ui->m_edtConfirmNewPassword, &QLineEdit::textChanged, this,
            &ConfigurationPagePassword::OnEnChangeConfirmNewPassword);
    connect(m_ui->m_btnApply, &QPushButton::clicked, this,
            &ConfigurationPagePassword::OnBnClickedSetPassword);
    connect(m_ui->m_keyboardButton, &QPushButton::clicked, this,
            &ConfigurationPagePassword::OnBnClickedButtonKeyboard2);
}

ConfigurationPagePassword::~ConfigurationPagePassword() = default;

void ConfigurationPagePassword::Retranslate()
{
    m_ui->m_gbxPassword->setTitle(Mt("Change Password"));
    m_ui->m_lblOldPassword->setText(Mt("Old Password:"));
    m_ui->m_lblNewPassword->setText(Mt("New Password:"));
    m_ui->m_lblConfirmNewPassword->setText(Mt("Confirm New Password:"));
    m_ui->m_btnApply->setText(Mt("&Apply"));
    m_ui->m_keyboardButton->setText(Mt("Keyboard"));
    m_ui->m_gbxPasswordInfo->setTitle(Mt("Password Info"));
    m_ui->m_lblPwdMatch->setText(Mt("Passwords match"));
    // The placeholder is filled in after translation, so a translated text can put the number
    // where its grammar wants it. With a minimum length of 8, "%d characters" becomes "8
    // characters".
    const struct
    {
        QLabel* label;
        const char* text;
        int rule;
    } rules[] = {{m_ui->m_lblMinCharacters, "%d characters", PasswordPolicy::MinLength},
                 {m_ui->m_lblMinUpper, "%d uppercase letters ", PasswordPolicy::MinUpper},
                 {m_ui->m_lblMinLower, "%d lowercase letters", PasswordPolicy::MinLower},
                 {m_ui->m_lblMinNumerals, "%d numerals", PasswordPolicy::MinNumerals},
                 {m_ui->m_lblMinSpecial, "%d special characters", PasswordPolicy::MinSpecial}};
    for (const auto& rule : rules)
        rule.label->setText(
            Mt(rule.text).replace(QLatin1String("%d"), QString::number(m_policy.Value(rule.rule))));
}

// Climbs the parent chain, because container widgets may sit between the page and its dialog. The
// search starts at the parent, and with no dialog above the answer is null, which callers pass on
// as the message box parent.
QWidget* ConfigurationPagePassword::Dialog() const
{
    for (QObject* ancestor = parent(); ancestor; ancestor = ancestor->parent())
        if (auto* dialog = qobject_cast<QDialog*>(ancestor))
            return dialog;
    return nullptr;
}

// Repaints the marks from the current texts and answers whether the new password may be applied.
// The old password plays no part in the answer; it is checked when the change is made.
bool ConfigurationPagePassword::UpdateCheckMarks()
{
    const QString candidate = m_ui->m_edtNewPassword->text();
    const PasswordPolicy::Marks marks = m_policy.Check(candidate, m_ui->m_edtConfirmNewPassword->text());
    if (m_policy.HasClassRules())
    {
        // While the field is empty no class rule is shown as met, whatever Check answers for an
        // empty text.
        PasswordMarks::Set(m_ui->m_lblMinLowercaseCheck, !candidate.isEmpty() && marks.lower);
        PasswordMarks::Set(m_ui->m_lblMinUppercaseCheck, !candidate.isEmpty() && marks.upper);
        PasswordMarks::Set(m_ui->m_lblMinSpecialCheck, !candidate.isEmpty() && marks.special);
        PasswordMarks::Set(m_ui->m_lblMinNumeralsCheck, !candidate.isEmpty() && marks.numerals);
    }
    if (candidate.isEmpty())
    {
        if (m_policy.HasClassRules())
            PasswordMarks::Set(m_ui->m_lblMinCharactersCheck, false);
        // An empty new password is refused here even if the policy sets no minimum at all.
        return false;
    }
    PasswordMarks::Set(m_ui->m_lblMinCharactersCheck, marks.length);
    PasswordMarks::Set(m_ui->m_lblPwdMatchCheck, marks.match);
    return marks.acceptable;
}

// Any edit, including one in the old-password field, cancels an earlier success: the page is
// incomplete again until another change goes through.
void ConfigurationPagePassword::EditChanged()
{
    SendApplied(kPageIncomplete);
    m_changed = false;
    m_ui->m_btnApply->setEnabled(UpdateCheckMarks());
}

void ConfigurationPagePassword::OnEnChangeOldPassword()
{
    EditChanged();
}
void ConfigurationPagePassword::OnEnChangeNewPassword()
{
    EditChanged();
}
void ConfigurationPagePassword::OnEnChangeConfirmNewPassword()
{
    EditChanged();
}
// The three focus slots record the same field as the FocusIn branch of eventFilter, but they do
// not retarget the keyboard.
void ConfigurationPagePassword::OnEnSetfocusOldPassword()
{
    m_lastFocused = m_ui->m_edtOldPassword;
}
void ConfigurationPagePassword::OnEnSetfocusNewPassword()
{
    m_lastFocused = m_ui->m_edtNewPassword;
}
void ConfigurationPagePassword::OnEnSetfocusConfirmNewPassword()
{
    m_lastFocused = m_ui->m_edtConfirmNewPassword;
}

void ConfigurationPagePassword::OnBnClickedButtonKeyboard2()
{
    // Clicking the keyboard button can take the focus away from the edit field, so the remembered
    // field is used. Before any field has had focus, the first visible one is chosen: old password
    // if shown, otherwise new password.
    QLineEdit* target = m_lastFocused ? m_lastFocused
                                      : (m_ui->m_edtOldPassword->isVisible() ? m_ui->m_edtOldPassword
                                                                             : m_ui->m_edtNewPassword);
    m_keyboard.Toggle(window(), target, this);
}

void ConfigurationPagePassword::hideEvent(QHideEvent* event)
{
    WizardPage::hideEvent(event);
    m_keyboard.PageHidden();
}

// Starts from incomplete and upgrades to complete only if the texts still pass and the change was
// already made. In that state Apply stays disabled, since the drive has this password; the next
// edit enables it again through EditChanged.
void ConfigurationPagePassword::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    SendApplied(kPageIncomplete);
    const bool valid = UpdateCheckMarks();
    if (valid && m_changed)
    {
        SendApplied(kPageComplete);
        m_ui->m_btnApply->setEnabled(false);
    }
    else
    {
        m_ui->m_btnApply->setEnabled(valid);
    }
    (m_askOld ? m_ui->m_edtOldPassword : m_ui->m_edtNewPassword)->setFocus();
}

// Watches the three edit fields only; everything else goes straight to the base class. Focus
// events are noted but not consumed, so the field still handles them itself.
bool ConfigurationPagePassword::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_ui->m_edtOldPassword || edit == m_ui->m_edtNewPassword ||
                 edit == m_ui->m_edtConfirmNewPassword))
    {
        if (event->type() == QEvent::FocusIn)
        {
            m_lastFocused = edit;
            m_keyboard.SetTarget(edit);
        }
        else if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // Enter applies when Apply is enabled, whichever field has the focus. Otherwise it
                // moves from old to new and from new to confirm, and in the confirm field it does
                // nothing.
                if (m_ui->m_btnApply->isEnabled())
                    OnBnClickedSetPassword();
                else if (edit == m_ui->m_edtOldPassword)
                    m_ui->m_edtNewPassword->setFocus();
                else if (edit == m_ui->m_edtNewPassword)
                    m_ui->m_edtConfirmNewPassword->setFocus();
                // Consuming the key keeps it from travelling up to the dialog, where Qt would
                // press the default button.
                return true;
            }
        }
    }
    return WizardPage::eventFilter(watched, event);
}

// Runs the checks in order of cost to the user: nothing is written until the confirmation, the
// conversion, the old password and the history have all let the change pass.
void ConfigurationPagePassword::OnBnClickedSetPassword()
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    // Reaches only the wrong-password, already-used and success boxes. The confirmation and the
    // conversion and drive errors pass true regardless.
    const bool popups = !(app && app->IsPopupSuppressed());
    const int answer = AppUtil::ShowMessageBox(
        Dialog(), Mt("Attention!"),
        Mt("Note: The password change process may interrupt active file transfers. Please allow any ongoing "
           "file "
           "transfers to complete\nbefore changing your password. Do you want to continue with the password "
           "change?"),
        true, AppUtil::MbYes | AppUtil::MbNo, 2);
    // The marks are evaluated again because this is a public slot and can be called without going
    // through the enabled button.
    if (answer != AppUtil::MbYes || !UpdateCheckMarks() || !app)
        return;
    const QString newText = m_ui->m_edtNewPassword->text();
    WipedBytes oldPassword;
    WipedBytes newPassword;
    if (!ToDriveBytes(m_ui->m_edtOldPassword->text(), oldPassword, Dialog()) ||
        !ToDriveBytes(newText, newPassword, Dialog()))
        return;

    const PasswordBuffer& login = app->GetLoginPassword();
    // The lengths are compared first so that memcmp does not read past the shorter buffer: a login
    // password of 8 bytes against 6 typed bytes is refused without comparing content.
    if (m_askOld && !login.IsEmpty() &&
        (login.Length() != oldPassword.bytes.size() ||
         std::memcmp(login.Data(), oldPassword.bytes.data(), login.Length()) != 0))
    {
        AppUtil::ShowMessageBox(
            Dialog(), Mt("Attention!"),
            Mt("Your old password is incorrect.\nPasswords are case sensitive, please make sure "
               "Caps Lock is off and try again."),
            popups, AppUtil::MbOk, 2);
        return;
    }

    PropertyBagHddV2& bag = *app->GetPropertyBag();
    // A limit that is unreadable, zero or negative turns the history off: the new password is
    // neither looked up nor appended.
    int limit = -1;
    if (FAILED(bag.GetIntProperty(NR_PASS_ITERATIONS, limit)))
        limit = -1;
    PasswordHistory::List history;
    if (limit > 0)
    {
        // Checked before the drive changes; the new entry is added only once it has.
        const HRESULT read = PasswordHistory::ReadPasswordHistory(bag, history, limit);
        if (SUCCEEDED(read) && PasswordHistory::IsInPasswordHistory(history, newText))
        {
            AppUtil::ShowMessageBox(Dialog(), Mt("Attention!"),
                                    Mt("This password has already been used. Please try another password."),
                                    popups, AppUtil::MbOk, 2);
            return;
        }
    }

    WizardServices& services = WizardServices::Instance();
    // Each step runs only if the one before it succeeded, and result keeps the first failure for
    // the message below.
    HRESULT result = services.SetPasswordChange(m_askOld, oldPassword.bytes, newPassword.bytes);
    if (SUCCEEDED(result))
        result = services.SaveSecurityParameters(this, 0);
    // The login buffer takes the new password only once the drive has it.
    if (SUCCEEDED(result))
        result = services.SetLoginPassword(newPassword.bytes);
    // On failure the history is left alone and the page is not reported complete, so the user can
    // correct the entry and apply again.
    if (FAILED(result))
    {
        AppUtil::ShowMessageBox(this, Mt("Error"), ErrorText(result), true, AppUtil::MbOk, 3);
        return;
    }
    if (limit > 0)
        PasswordHistory::AppendToPasswordHistory(bag, history, PasswordHistory::MakeHistoryEntry(newText),
                                                 limit);
    AppUtil::ShowMessageBox(Dialog(), QString(), Mt("Password successfully changed."), popups, AppUtil::MbOk,
                            1);
    // Set while the fields still hold the new password, so a later showEvent finds valid texts and
    // m_changed together and reports the page complete.
    m_changed = true;
    m_ui->m_btnApply->setEnabled(false);
    m_keyboard.Close();
    SendApplied(kPageComplete);
}
