/*
 * Takes the first password, checks it on each keystroke and has the security parameters generated
 * from it. Each change in either edit goes through EditChanged to UpdateCheckMarks, which sets the
 * marks and decides whether Apply is enabled. Apply converts the text to the drive's bytes and
 * passes them to SetLoginPassword; only then is the page reported complete. m_applied covers the
 * text now in the edits and falls with the next keystroke, while m_pending stays set until
 * ClearPasswordPending is called. An event filter on both edits tracks the focus for the on-screen
 * keyboard and handles Return.
 */
#include "CSetupPagePassword.h"

#include "AppUtil.h"
#include "CTovarelBastynManagerApp.h"
#include "ErrorLogging.h"
#include "PasswordHistory.h"
#include "PasswordMarks.h"
#include "QuorExceptions.h"
#include "WideScreen.h"
#include "WizardServices.h"
#include "ClassicStyle.h"
#include "ui/AppUtilMessageBox.h"
#include "ui_SetupPagePassword.h"

#include <cryptopp/misc.h>

#include <QKeyEvent>

namespace
{
// The page's own copies of a password: wiped before they are released.
struct WipedBytes
{
    // Fill this in one step. Only the buffer held at the end is wiped; storage given up by a
    // growing vector would be released with its contents intact.
    std::vector<std::uint8_t> bytes;
    // Runs on every way out of the owning scope, early returns and exceptions included, so callers
    // need no cleanup of their own.
    ~WipedBytes()
    {
        if (!bytes.empty())
            CryptoPP::SecureWipeBuffer(bytes.data(), bytes.size());
    }
};

// The same for wide text. The size passed to SecureWipeBuffer counts characters, not bytes: the
// template clears that many elements of the buffer's type.
struct WipedText
{
    std::wstring text;
    ~WipedText()
    {
        if (!text.empty())
            CryptoPP::SecureWipeBuffer(&text[0], text.size());
    }
};

// False, with the user told, for a character the drive's code page cannot hold.
bool ToDriveBytes(const QString& password, WipedBytes& out, QWidget* parent)
{
    WipedText wide{password.toStdWString()};
    try
    {
        // A failed conversion throws before the assignment, so out keeps its old contents when the
        // function returns false. Exceptions of other types go on to the caller.
        out.bytes = AppUtil::WStringToBytes(wide.text);
        return true;
    }
    catch (const quor::SWSConversionFailedException&)
    {
        AppUtil::ShowMessageBox(parent, WizardPage::Mt("Error"),
                                WizardPage::Mt("The password contains a character that cannot be used in a "
                                               "password. Please use other characters."),
                                true, AppUtil::MbOk, 3);
        return false;
    }
}
} // namespace

CSetupPagePassword::CSetupPagePassword(QWidget* parent) : WizardPage(parent), m_ui(new Ui::SetupPagePassword)
{
    m_ui->setupUi(this);
    m_ui->iconLabel->setFixedSize(WideScreen::Scaled(QSize(100, 100)));
    m_ui->iconLabel->setStyleSheet(QStringLiteral("border-image: url(:/images/TBM.png);"));
    ClassicStyle::Apply(m_ui->m_btnApply);
    // At least 75 x 25: longer translations ("Übernehmen") widen it.
    m_ui->m_btnApply->setMinimumSize(WideScreen::Scaled(QSize(75, 25)));
    if (WideScreen::IsWide())
        m_ui->bottomSpacer->changeSize(20, 40);
    ApplyLook(QStringLiteral("SetupPagePassword"));

    // Has to come before the marks and Retranslate below, which take their minimums from m_policy.
    // Without an application object the policy keeps its default values.
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        m_policy.Load(*app->GetPropertyBag(), L"CSetupPagePassword");

    const bool classes = m_policy.HasClassRules();
    // A rule with a minimum of 0 starts out as met. UpdateCheckMarks below clears the class and
    // length marks again for the empty edit if the policy has class rules; without them, the marks
    // set here stay.
    SetMark(m_ui->m_lblPwdMatchCheck, false);
    SetMark(m_ui->m_lblMinCharactersCheck, m_policy.MinimumLength() == 0);
    SetMark(m_ui->m_lblMinUppercaseCheck, m_policy.Value(PasswordPolicy::MinUpper) == 0);
    SetMark(m_ui->m_lblMinLowercaseCheck, m_policy.Value(PasswordPolicy::MinLower) == 0);
    SetMark(m_ui->m_lblMinNumeralsCheck, m_policy.Value(PasswordPolicy::MinNumerals) == 0);
    SetMark(m_ui->m_lblMinSpecialCheck, m_policy.Value(PasswordPolicy::MinSpecial) == 0);
    Q_UNUSED(classes);
    for (QLineEdit* edit : {m_ui->m_edtPassword, m_ui->m_edtConfirmPassword})
    {
        edit->setMaxLength(PasswordPolicy::kMaxLength);
        edit->setEchoMode(QLineEdit::Password);
        // Sends focus and key events of both edits through eventFilter first.
        edit->installEventFilter(this);
    }
    m_applied = false;
    m_ui->m_btnApply->setEnabled(UpdateCheckMarks());
    Retranslate();

    connect(m_ui->m_edtPassword, &QLineEdit::textChanged, this, &CSetupPagePassword::OnEnChangePassword);
    connect(m_ui->m_edtConfirmPassword, &QLineEdit::textChanged, this,
            &CSetupPagePassword::OnEnChangeConfirmPassword);
    connect(m_ui->m_btnApply, &QPushButton::clicked, this, &CSetupPagePassword::OnBnClickedSetPassword);
    connect(m_ui->m_keyboardButton, &QPushButton::clicked, this,
            &CSetupPagePassword::OnBnClickedButtonKeyboard3);
}

CSetupPagePassword::~CSetupPagePassword() = default;

void CSetupPagePassword::Retranslate()
{
    m_ui->m_gbxPassword->setTitle(Mt("Set Password"));
    m_ui->m_lblPassword->setText(Mt("Password:"));
    m_ui->m_lblConfirmPassword->setText(Mt("Confirm Password:"));
    m_ui->m_btnApply->setText(Mt("&Apply"));
    m_ui->m_keyboardButton->setText(Mt("Keyboard"));
    m_ui->m_gbxPasswordInfo->setTitle(Mt("Password Info"));
    m_ui->m_lblPwdMatch->setText(Mt("Passwords match"));
    // The number goes in after the translation, because the text is looked up with its %d and a
    // translation may put it elsewhere. A minimum of 8 gives "8 characters".
    m_ui->m_lblMinCharacters->setText(
        Mt("%d characters").replace(QLatin1String("%d"), QString::number(m_policy.MinimumLength())));
    const struct
    {
        QLabel* label;
        const char* text;
        int rule;
    } rules[] = {{m_ui->m_lblMinUpper, "%d uppercase letters ", PasswordPolicy::MinUpper},
                 {m_ui->m_lblMinLower, "%d lowercase letters", PasswordPolicy::MinLower},
                 {m_ui->m_lblMinNumerals, "%d numerals", PasswordPolicy::MinNumerals},
                 {m_ui->m_lblMinSpecial, "%d special characters", PasswordPolicy::MinSpecial}};
    for (const auto& rule : rules)
        rule.label->setText(
            Mt(rule.text).replace(QLatin1String("%d"), QString::number(m_policy.Value(rule.rule))));
}

// Changes only the rules. The labels and marks follow in showEvent, through Retranslate and
// UpdateCheckMarks, so this has to be called before the page is shown.
void CSetupPagePassword::ReloadPolicy()
{
    // The ranges apply here too: a minimum no password can meet would keep
    // the setup from ever completing.
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        m_policy.Load(*app->GetPropertyBag(), L"CSetupPagePassword");
}

void CSetupPagePassword::SetMark(QLabel* label, bool met)
{
    PasswordMarks::Set(label, met);
}

// Sets the marks from the current text and returns whether Apply may be used. The result covers
// the whole policy, the match with the confirmation included, and is false for an empty password
// whatever the rules say.
bool CSetupPagePassword::UpdateCheckMarks()
{
    const QString candidate = m_ui->m_edtPassword->text();
    const PasswordPolicy::Marks marks = m_policy.Check(candidate, m_ui->m_edtConfirmPassword->text());
    const bool classes = m_policy.HasClassRules();
    if (classes)
    {
        // An empty edit shows each class rule as unmet, even one that Check would pass for it.
        SetMark(m_ui->m_lblMinLowercaseCheck, !candidate.isEmpty() && marks.lower);
        SetMark(m_ui->m_lblMinUppercaseCheck, !candidate.isEmpty() && marks.upper);
        SetMark(m_ui->m_lblMinSpecialCheck, !candidate.isEmpty() && marks.special);
        SetMark(m_ui->m_lblMinNumeralsCheck, !candidate.isEmpty() && marks.numerals);
    }
    if (candidate.isEmpty())
    {
        if (classes)
            SetMark(m_ui->m_lblMinCharactersCheck, false);
        return false;
    }
    SetMark(m_ui->m_lblMinCharactersCheck, marks.length);
    SetMark(m_ui->m_lblPwdMatchCheck, marks.match);
    return marks.acceptable;
}

// Any edit withdraws an earlier Apply. A user who applied a password and then types one more
// character has to apply again, because the generated parameters no longer belong to the text
// shown.
void CSetupPagePassword::EditChanged()
{
    SendApplied(kPageIncomplete);
    m_applied = false;
    m_ui->m_btnApply->setEnabled(UpdateCheckMarks());
}

void CSetupPagePassword::OnEnChangePassword()
{
    EditChanged();
}

void CSetupPagePassword::OnEnChangeConfirmPassword()
{
    EditChanged();
}

// The edit is remembered rather than looked up later, since a click on the keyboard button can
// take the focus away from it.
void CSetupPagePassword::OnEnSetfocusPassword()
{
    m_lastFocused = m_ui->m_edtPassword;
    m_keyboard.SetTarget(m_lastFocused);
}

void CSetupPagePassword::OnEnSetfocusConfirmPassword()
{
    m_lastFocused = m_ui->m_edtConfirmPassword;
    m_keyboard.SetTarget(m_lastFocused);
}

void CSetupPagePassword::OnBnClickedButtonKeyboard3()
{
    // Before either edit has had the focus, the keyboard types into the password edit.
    m_keyboard.Toggle(window(), m_lastFocused ? m_lastFocused : m_ui->m_edtPassword, this);
}

void CSetupPagePassword::hideEvent(QHideEvent* event)
{
    WizardPage::hideEvent(event);
    m_keyboard.PageHidden();
}

void CSetupPagePassword::showEvent(QShowEvent* event)
{
    WizardPage::showEvent(event);
    Retranslate();
    // Text is left from an earlier visit, so it is registered as the old password before a new one
    // can be applied. If it cannot be converted, the user is told and the page carries on without
    // that step.
    if (!m_ui->m_edtPassword->text().isEmpty())
    {
        WipedBytes old;
        if (ToDriveBytes(m_ui->m_edtPassword->text(), old, this))
            WizardServices::Instance().SetOldPassword(old.bytes);
    }
    // Checked again even after an Apply, since ReloadPolicy may have changed the rules. A password
    // applied with 8 characters is not reported complete if the minimum is now 10.
    const bool valid = UpdateCheckMarks();
    if (valid && m_applied)
    {
        m_keyboard.Close();
        SendApplied(kPageComplete);
        m_ui->m_btnApply->setEnabled(false);
    }
    else
    {
        m_ui->m_btnApply->setEnabled(valid);
    }
    m_ui->m_edtPassword->setFocus();
}

bool CSetupPagePassword::event(QEvent* event)
{
    // The keyboard is a window of its own: it would stay on top of whatever
    // the user switched to.
    if (event->type() == QEvent::WindowDeactivate)
        m_keyboard.WindowDeactivated();
    else if (event->type() == QEvent::WindowActivate)
        m_keyboard.WindowActivated();
    return WizardPage::event(event);
}

bool CSetupPagePassword::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->m_edtPassword || watched == m_ui->m_edtConfirmPassword)
    {
        // Focus events are only observed: they go on to the base class below, so the edit still
        // handles them.
        if (event->type() == QEvent::FocusIn)
        {
            if (watched == m_ui->m_edtPassword)
                OnEnSetfocusPassword();
            else
                OnEnSetfocusConfirmPassword();
        }
        else if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // Return applies the password once it is acceptable; until then it moves to the
                // confirmation edit. Returning true swallows the key, which would otherwise reach
                // the dialog and could press its default button.
                if (m_ui->m_btnApply->isEnabled())
                    OnBnClickedSetPassword();
                else if (m_ui->m_edtConfirmPassword->isEnabled())
                    m_ui->m_edtConfirmPassword->setFocus();
                return true;
            }
        }
    }
    return WizardPage::eventFilter(watched, event);
}

void CSetupPagePassword::OnBnClickedSetPassword()
{
    // This is a public slot and is also called for the Return key, so it does not rely on the
    // button's state for the check.
    if (!UpdateCheckMarks())
        return;
    const QString password = m_ui->m_edtPassword->text();
    WipedBytes bytes;
    // Nothing has been changed at this point: a password with an unusable character leaves both
    // flags and the page's state as they were.
    if (!ToDriveBytes(password, bytes, this))
        return;
    ErrorLogging::Write(ErrorLogging::GetInstance(),
                        L"CSetupPagePassword.OnBnClickedSetPassword - generating security parameters ...", 2);
    m_pending = true;
    const HRESULT result = WizardServices::Instance().SetLoginPassword(bytes.bytes);
    if (FAILED(result))
    {
        AppUtil::ShowMessageBox(this, Mt("Error"), ErrorText(result), true, AppUtil::MbOk, 3);
        ErrorLogging::Log(
            ErrorLogging::GetInstance(),
            L"CSetupPagePassword.OnBnClickedSetPassword - failed to generate security parameters: "
            L"0x%08X",
            static_cast<std::uint32_t>(result));
        return;
    }
    // Reached only with the parameters generated. Apply stays disabled until the text changes, and
    // m_applied lets a later showEvent report the page complete without another Apply.
    m_applied = true;
    m_ui->m_btnApply->setEnabled(false);
    m_keyboard.Close();
    SendApplied(kPageComplete);
    // Stored last, so that a password for which the generation failed does not enter the history.
    if (CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance())
        PasswordHistory::StoreFirstHistoryEntry(*app->GetPropertyBag(),
                                                PasswordHistory::MakeHistoryEntry(password));
}
