/*
 * Asks for the device password, counts the attempts in the property store and hands the password
 * to the application object; the check itself happens elsewhere, and a failure comes back through
 * ShowLoginFailure. The constructor reads the limits and the action for too many attempts, then
 * OnInitDialog loads the counter and may run that action at once. An attempt is stored before the
 * password is handed over and taken back if the device refused nothing. Reaching the limit erases
 * the device, disables it or starts a countdown. Layout, on-screen keyboard and login button
 * follow the countdown state.
 */
#include "CLoginDlg.h"

#include "AppFunctions.h"
#include "AppUtil.h"
#include "CTovarelBastynManagerApp.h"
#include "CUserInfoDlg.h"
#include "ClassicStyle.h"
#include "ErrorLogging.h"
#include "KeyboardDlg.h"
#include "LanguageManager.h"
#include "PasswordBuffer.h"
#include "QuorExceptions.h"
#include "TTitleBar.h"
#include "UiResources.h"
#include "WideScreen.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"
#include "device/StoreResults.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/SplashScreen.h"
#include "ui_LoginDlg.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstring>

namespace
{
// The defaults stand in for settings that are missing, unreadable or outside 0 to the highest
// value.
constexpr int kDefaultMaxRetries = 7;
constexpr int kHighestMaxRetries = 15;
constexpr int kDefaultMinLength = 8;
constexpr int kHighestMinLength = 256;
constexpr int kLongestEntry = 256;
// Lower limit in seconds for the countdown, applied when it starts and not when the setting is
// read.
constexpr int kShortestWait = 30;
constexpr int kWarningIcon = 2;
constexpr int kCriticalIcon = 3;
constexpr int kInformationIcon = 1;

constexpr int kNarrowWidth = 431;
constexpr int kIconSize = 71;
// Fixed heights with and without the countdown area; the reset area adds 50.
constexpr int kHeightWithCountdown = 274;
// Without the reset area 50 is taken off, so the smallest dialog is 214 - 50 = 164 high before
// scaling.
constexpr int kHeightWithoutCountdown = 214;
constexpr int kResetAreaHeight = 50;
// The reset area moves up by this much when the countdown area is hidden.
constexpr int kCountdownAreaHeight = 60;

// Stored action texts, compared exactly. Any other text leads to the countdown in
// OnRetriesExceeded.
const wchar_t* const kFormatDevice = L"format_device";
const wchar_t* const kDisableDevice = L"disable_device";

template <typename... Args> void Log(const wchar_t* format, const Args&... args)
{
    ErrorLogging::Log(ErrorLogging::GetInstance(), format, args...);
}

CTovarelBastynManagerApp* App()
{
    return CTovarelBastynManagerApp::Instance();
}

// These three codes mean that the device turned the password down; other failures do not cost an
// attempt. The cast is needed because a failing HRESULT is negative.
bool IsRefusal(HRESULT hr)
{
    const auto code = static_cast<std::uint32_t>(hr);
    return code >= 0x80040364u && code <= 0x80040366u;
}

// Writing through a volatile pointer keeps the compiler from dropping stores to memory that is not
// read again. Clearing alone would only set the length to zero.
void Wipe(std::wstring& text)
{
    if (!text.empty())
    {
        volatile wchar_t* p = &text[0];
        for (std::size_t i = 0; i < text.size(); ++i)
            p[i] = 0;
    }
    text.clear();
}

void Wipe(std::vector<std::uint8_t>& bytes)
{
    if (!bytes.empty())
    {
        volatile std::uint8_t* p = bytes.data();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            p[i] = 0;
    }
    bytes.clear();
}
} // namespace

// The settings are borrowed: those passed in, or else the application's. Both may be missing, in
// which case the defaults apply. The limits must be read before OnInitDialog, which compares the
// counter with them.
CLoginDlg::CLoginDlg(QWidget* parent, PropertyBagHddV2* settings)
    : QDialog(parent), m_ui(new Ui::LoginDlg), m_settings(settings)
{
    CTovarelBastynManagerApp* app = App();
    if (!m_settings && app)
        m_settings = app->GetPropertyBag();
    UiResources::Init();
    // Closing this dialog must not count as closing the last window, which would end the Qt
    // application.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_ui->setupUi(this);
    m_titleBar = new TTitleBar(this, TranslateTextQ("Login Dialog"), true);
    m_ui->mainVerticalLayout->insertWidget(0, m_titleBar);

    if (WideScreen::IsWide())
    {
        setFixedWidth(WideScreen::Scaled(kNarrowWidth));
        m_ui->iconLabel->setFixedSize(WideScreen::Scaled(kIconSize), WideScreen::Scaled(kIconSize));
        SetChildrenProperty(this, "uhd", true);
    }
    else
    {
        setFixedWidth(kNarrowWidth);
        m_ui->iconLabel->setFixedSize(kIconSize, kIconSize);
    }
    setStyleSheet(UiResources::StyleSheet(QStringLiteral("LoginDialog")));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);

    m_ui->m_btnLogin->setDefault(true);
    m_ui->m_btnSecQuestions->hide();
    m_ui->m_SNlabel->show();
    m_ui->m_SNlabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_accepted = false;
    m_keyboard = nullptr;

    // Offline: the drive allows only so many logins without the server.
    int maxOffline = 0;
    // The limit applies only if it was read, is above 0 and the application is offline. With a
    // limit of 5, a stored count of 5 already ends the run.
    const bool maxOfflineRead =
        m_settings && SUCCEEDED(m_settings->GetIntProperty(MAX_OFFLINE_LOGINS, maxOffline));
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::MAX_OFFLINE_LOGINS = %d", maxOfflineRead ? maxOffline : 0);
    if (maxOfflineRead && maxOffline > 0 && app && app->IsOffline())
    {
        int okCount = 0;
        if (SUCCEEDED(m_settings->GetIntProperty(OFFLINE_LOGINS_OK_COUNT, okCount)) && okCount >= maxOffline)
            OfflineLoginRetriesExceeded();
    }

    int value = 0;
    m_maxPasswordRetries = kDefaultMaxRetries;
    // A value out of range is ignored and the default stays, so 20 gives 7. A 0 passes this test
    // and is raised to 1 below.
    if (m_settings && SUCCEEDED(m_settings->GetIntProperty(PASSWORD_MAX_RETRIES, value)) && value >= 0 &&
        value <= kHighestMaxRetries)
        m_maxPasswordRetries = value;
    if (m_maxPasswordRetries < 1)
    {
        // With no attempt allowed the counter would stand at its maximum
        // before anything was typed, and the exceed action (an erase, say)
        // would run as the dialog opens: the action only ever follows a
        // refused attempt.
        Log(L"CLoginDlg::CLoginDlg - a PASSWORD_MAX_RETRIES of %d allows no attempt: 1 is used",
            m_maxPasswordRetries);
        m_maxPasswordRetries = 1;
    }
    m_minPasswordLength = kDefaultMinLength;
    if (m_settings && SUCCEEDED(m_settings->GetIntProperty(PASSWORD_MIN_LENGTH, value)) && value >= 0 &&
        value <= kHighestMinLength)
        m_minPasswordLength = value;
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::PASSWORD_MAX_RETRIES = %d", m_maxPasswordRetries);
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::PASSWORD_MIN_LENGTH = %d", m_minPasswordLength);

    // Stands above the limit, at 8 for a limit of 7, until InitPasswordRetries has read the stored
    // count. A failed read leaves it there, and the closing test in OnInitDialog then keeps the
    // exceed action from running.
    m_passwordRetries = m_maxPasswordRetries + 1;

    std::wstring action;
    // Without a stored action, a device with OSS_ENABLED set to "true" is disabled at the limit
    // and any other is erased.
    if (!m_settings || FAILED(m_settings->GetStringProperty(EXCEED_PASS_ACTION, action)))
    {
        std::wstring ossEnabled;
        const bool managed = m_settings &&
                             SUCCEEDED(m_settings->GetStringProperty(OSS_ENABLED, ossEnabled)) &&
                             ossEnabled == L"true";
        action = managed ? kDisableDevice : kFormatDevice;
    }
    m_exceedAction = action;
    bool owned = false;
    if (m_settings)
        m_settings->IsOwnerTLX(EXCEED_PASS_ACTION, owned);
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::EXCEED_PASS_ACTION = %s", m_exceedAction);
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::EXCEED_PASS_ACTION IsOwnerTLX = %d", owned ? 1 : 0);

    m_retryInterval = 0;
    // Seconds. A missing or negative value leaves 0, which OnRetriesExceeded raises to 30.
    if (m_settings && SUCCEEDED(m_settings->GetIntProperty(LOGIN_RETRY_INTERVAL, value)) && value >= 0)
        m_retryInterval = value;
    Log(L"CLoginDlg::CLoginDlg PropertyBag.App::LOGIN_RETRY_INTERVAL = %d", m_retryInterval);

    m_countdownShown = false;
    // The manager keeps this pointer, so the destructor has to take it back.
    if (app && app->GetLanguageManager())
        app->GetLanguageManager()->RegisterListener(this);
    m_antivirusRequested = false;
    OnInitDialog();
}

CLoginDlg::~CLoginDlg()
{
    m_retryTimer.stop();
    m_countdownTimer.stop();
    if (CTovarelBastynManagerApp* app = App())
        if (app->GetLanguageManager())
            app->GetLanguageManager()->UnregisterListener(this);
    // The keyboard works on the password field and must go while that field still exists.
    delete m_keyboard;
    m_keyboard = nullptr;
    m_ui->m_edtPassword->clear();
}

// Fills the controls, loads the counter and connects the signals. The decision about the limit
// comes last, because the countdown it may start needs the layout and the timers connected.
void CLoginDlg::OnInitDialog()
{
    ClassicStyle::Apply(m_ui->m_btnLogin);
    ClassicStyle::Apply(m_ui->m_SNlabel);
    setWindowTitle(TranslateTextQ("Login"));
    m_ui->m_edtPassword->setMaxLength(kLongestEntry);
    UpdateLayout();

    std::wstring autoLaunch;
    if (m_settings)
        m_settings->GetStringProperty(AUTOLAUNCH_ENABLED, autoLaunch);
    Log(L"CLoginDlg::OnInitDialog PropertyBag.App::AUTOLAUNCH_ENABLED = %s", autoLaunch);
    m_autoLaunchPath.clear();
    if (autoLaunch != L"true")
    {
        m_ui->m_chkAutoLaunch->hide();
    }
    else
    {
        // m_settings needs no test here: without it autoLaunch would be empty and the branch above
        // would be taken.
        m_settings->GetStringProperty(AUTOLAUNCH_PATH_WIN, m_autoLaunchPath);
        Log(L"CLoginDlg::OnInitDialog PropertyBag.App::AUTOLAUNCH_PATH_WIN = %s", m_autoLaunchPath);
        if (m_autoLaunchPath.empty())
        {
            m_ui->m_chkAutoLaunch->hide();
        }
        else
        {
            m_ui->m_chkAutoLaunch->setChecked(true);
            m_ui->m_chkAutoLaunch->setText(
                TranslateTextQ("Auto Run : %s ")
                    .replace(QLatin1String("%s"), QString::fromStdWString(m_autoLaunchPath)));
        }
    }

    const CTovarelBastynManagerApp* app = App();
    QString serial =
        QStringLiteral("SN: ") + QString::fromLocal8Bit(app ? app->GetDeviceSerial().c_str() : "");
    // Also removes the blank after the colon, so a serial "AB 12" is shown as "SN:AB12".
    serial.remove(QLatin1Char(' '));
    m_ui->m_SNlabel->setText(serial);

    // The result is not needed here: a failure marks the application as closing, and that is
    // tested below.
    InitPasswordRetries();

    setFocus();
    m_ui->m_edtPassword->setFocus();
    Retranslate();

    connect(&m_retryTimer, &QTimer::timeout, this, &CLoginDlg::OnRetryTimer);
    connect(&m_countdownTimer, &QTimer::timeout, this, &CLoginDlg::OnRetryCountdown);
    connect(m_ui->m_btnCancel, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedButtonSecLoginCancel);
    connect(m_ui->m_btnLogin, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedButtonSecLoginLogin);
    connect(m_ui->m_btnFactoryDefault, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedFactoryDefault);
    connect(m_ui->m_btnSecQuestions, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedSecQuestions);
    connect(m_ui->m_contactButton, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedButtonShowContactInfo);
    connect(m_ui->m_keyboardButton, &QPushButton::clicked, this, &CLoginDlg::OnBnClickedButtonShowKeyboard);

    // A run that is already ending (offline limit, unreadable counter) shows
    // nothing more.
    if (IsClosing())
        return;
    // With a limit of 7, a stored 6 opens the dialog with one attempt left, while a stored 7 runs
    // the exceed action at once. Restarting the program therefore gives no attempts back.
    if (m_passwordRetries < m_maxPasswordRetries)
    {
        std::wstring showContact;
        if (m_settings)
            m_settings->GetStringProperty(SHOW_CONTACT_INFO, showContact);
        Log(L"CLoginDlg::OnInitDialog PropertyBag.App::SHOW_CONTACT_INFO = %s", showContact);
        if (showContact != L"true")
            m_ui->m_contactButton->hide();
    }
    else
    {
        Log(L"CLoginDlg.OnInitDialog - too many password retries %d, reseting device", m_passwordRetries);
        OnRetriesExceeded();
    }
}

bool CLoginDlg::IsClosing() const
{
    const CTovarelBastynManagerApp* app = App();
    return app && app->IsClosing();
}

// Returns false only after FatalSettingsError has run. Without settings the count starts at 0 and
// lives in memory alone.
bool CLoginDlg::InitPasswordRetries()
{
    if (!m_settings)
    {
        m_passwordRetries = 0;
        return true;
    }
    int count = 0;
    const HRESULT read = m_settings->GetIntProperty(PASSWORD_RETRIES_COUNT, count);
    // Both cases report the property as not set; this list is what tells a counter that was lost
    // from one that never existed. With a limit of 7 a lost one is counted as 6.
    const std::vector<int>& recovered = m_settings->GetRecoveredProperties();
    if (read == E_PROP_NOT_SET &&
        std::find(recovered.begin(), recovered.end(), int(PASSWORD_RETRIES_COUNT)) != recovered.end())
    {
        // The drive went away while the counter was being saved: what it
        // held is unknown. A fresh count would give the attempts back to
        // whoever pulls the drive, and a used-up one would run the exceed
        // action (an erase, perhaps) before anyone typed: one attempt is
        // left, so that action only ever follows a refused attempt.
        m_passwordRetries = std::max(0, m_maxPasswordRetries - 1);
        Log(L"CLoginDlg::InitPasswordRetries - the retry counter was lost, counted as %d", m_passwordRetries);
        return SavePasswordRetries();
    }
    // No count was ever stored. The 0 is written at once, so that a store that cannot be written
    // shows up before the first attempt.
    if (read == E_PROP_NOT_SET)
    {
        m_passwordRetries = 0;
        Log(L"CLoginDlg::InitPasswordRetries PropertyBag.App::PASSWORD_RETRIES_COUNT = %d",
            m_passwordRetries);
        return SavePasswordRetries();
    }
    if (FAILED(read))
    {
        FatalSettingsError(read);
        return false;
    }
    m_passwordRetries = count;
    Log(L"CLoginDlg::InitPasswordRetries PropertyBag.App::PASSWORD_RETRIES_COUNT = %d", m_passwordRetries);
    return true;
}

// A false result means the run is already ending, so callers should leave without doing more.
bool CLoginDlg::SavePasswordRetries()
{
    if (!m_settings)
        return true;
    const HRESULT written = m_settings->SetIntProperty(PASSWORD_RETRIES_COUNT, m_passwordRetries);
    if (FAILED(written))
    {
        FatalSettingsError(written);
        return false;
    }
    return true;
}

bool CLoginDlg::ResetPasswordRetries()
{
    m_passwordRetries = 0;
    return SavePasswordRetries();
}

// A counter that cannot be read or written would make the limit meaningless, so the run ends.
void CLoginDlg::FatalSettingsError(HRESULT hr)
{
    CTovarelBastynManagerApp* app = App();
    if (app)
    {
        // Both flags are set before the box opens, so code that runs while it is shown already
        // sees the application closing. The event loops end only after the box was answered.
        app->SetClosedGracefully(true);
        app->SetClosing();
    }
    AppUtil::ShowMessageBox(this, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(hr)), true,
                            AppUtil::MbOk, kCriticalIcon);
    if (app)
        app->ExitEventLoops();
}

bool CLoginDlg::IsAutoLaunchChecked() const
{
    return m_ui->m_chkAutoLaunch->isChecked();
}

// The attempt is counted and stored before the password goes to the application. Pulling the drive
// during the check therefore does not save the attempt; ShowLoginFailure takes it back if the
// device refused nothing.
void CLoginDlg::OnBnClickedButtonSecLoginLogin()
{
    // A disabled button is not enough, because keyPressEvent calls this method directly on Enter.
    if (m_countdownShown)
        return;
    QString typed = m_ui->m_edtPassword->text();
    typed.truncate(511);
    std::wstring entry = typed.toStdWString();
    typed.fill(QChar(0));
    std::vector<std::uint8_t> bytes;
    bool convertible = true;
    if (!entry.empty())
    {
        // The conversion throws for a character it cannot represent. That is turned into a flag so
        // that the buffers are wiped in one place.
        try
        {
            bytes = AppUtil::WStringToBytes(entry);
        }
        catch (const quor::SWSConversionFailedException&)
        {
            convertible = false;
        }
    }
    if (entry.empty() || !convertible)
    {
        // Neither reaches the device, so neither is counted.
        Wipe(entry);
        Wipe(bytes);
        if (!convertible)
            AppUtil::ShowMessageBox(
                this, TranslateTextQ("Error"),
                TranslateTextQ("The password contains a character that cannot be used in a "
                               "password. Please use other characters."),
                true, AppUtil::MbOk, kCriticalIcon);
        return;
    }

    ++m_passwordRetries;
    // The error was already shown and the event loops told to end; the password must not go on to
    // the device uncounted.
    if (!SavePasswordRetries())
    {
        Log(L"CLoginDlg.OnBnClickedButtonSecLoginLogin - failed to update password retries %d, exiting",
            m_passwordRetries);
        Wipe(entry);
        Wipe(bytes);
        return;
    }
    // With a limit of 7 the seventh attempt still goes through. An eighth would be caught here,
    // before its password reaches the device.
    if (m_passwordRetries > m_maxPasswordRetries)
    {
        Log(L"CLoginDlg.OnBnClickedButtonSecLoginLogin - too many password retries %d, reseting device",
            m_passwordRetries);
        Wipe(entry);
        Wipe(bytes);
        OnRetriesExceeded();
        return;
    }

    // Hiding the dialog also closes the on-screen keyboard, through hideEvent.
    hide();
    if (SplashScreen::IsEnabled())
        SplashScreen::Instance()->ShowSplash();
    if (CTovarelBastynManagerApp* app = App())
    {
        PasswordBuffer block;
        // The block must be filled and handed over before the bytes are wiped below.
        block.Set(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        app->SetLoginPassword(&block);
    }
    Wipe(entry);
    Wipe(bytes);
    // The field's own copy goes too; the next attempt is typed again.
    m_ui->m_edtPassword->clear();
    accept();
}

// Called after the device has answered an attempt that the login handler already counted, so the
// counter includes the attempt that failed.
void CLoginDlg::ShowLoginFailure(HRESULT hr)
{
    if (!IsRefusal(hr))
    {
        // The device refused nothing (it did not answer, or went away):
        // the attempt does not count, here or at the next start.
        if (m_passwordRetries > 0)
        {
            --m_passwordRetries;
            if (!SavePasswordRetries())
                return;
        }
        AppUtil::ShowMessageBox(this, TranslateTextQ("Error"), QString::fromStdWString(GetErrorText(hr)),
                                true, AppUtil::MbOk, kCriticalIcon);
        return;
    }
    // With a limit of 7, a refusal at 7 runs the exceed action, at 6 warns about the last attempt,
    // and below that only reports a mismatch. With a limit of 1 the first refusal ends here,
    // without a warning.
    if (m_passwordRetries == m_maxPasswordRetries)
    {
        OnRetriesExceeded();
        return;
    }
    if (m_passwordRetries == m_maxPasswordRetries - 1)
    {
        // The warning follows the configured action, so the user learns whether the next refusal
        // erases or disables the device. Other actions get the general text.
        const char* text =
            m_exceedAction == kFormatDevice
                ? "You have only one more attempt before all data on this device will be wiped."
            : m_exceedAction == kDisableDevice
                ? "Beware! You have almost exceeded the allotted number of password retries.\nOne "
                  "more incorrect retry and your device will be disabled!"
                : "You have almost exceeded the maximum amount of password attempts.";
        AppUtil::ShowMessageBox(this, TranslateTextQ("Error"), TranslateTextQ(text), true, AppUtil::MbOk,
                                kWarningIcon);
        return;
    }
    AppUtil::ShowMessageBox(this, TranslateTextQ("Error"),
                            TranslateTextQ("Your password does not match. Please try again."), true,
                            AppUtil::MbOk, kCriticalIcon);
}

// Runs when the limit is reached, after a refusal or as the dialog opens. Erasing and disabling
// end the run; any other action makes the user wait and leaves the dialog open.
void CLoginDlg::OnRetriesExceeded()
{
    CTovarelBastynManagerApp* app = App();
    if (m_exceedAction == kFormatDevice)
    {
        Log(L"reseting device");
        // With a master password the device is also marked as disabled, before the data is erased.
        if (HasMasterPassword() && m_settings)
            m_settings->SetBoolProperty(OSS_DEVICE_DISABLED, L"true");
        if (app)
            app->DeleteAllInfo(this, true);
        AppUtil::ShowMessageBox(
            this, TranslateTextQ("Error"),
            TranslateTextQ("The allotted number of password retries has been exceeded!\nYour "
                           "password information, and data have all been deleted."),
            true, AppUtil::MbOk, kCriticalIcon);
        reject();
        if (app)
            app->ExitEventLoops();
        return;
    }
    if (m_exceedAction == kDisableDevice)
    {
        Log(L"disabling device");
        // The mark is stored in the device's settings and so outlasts this run.
        if (m_settings)
            m_settings->SetBoolProperty(OSS_DEVICE_DISABLED, L"true");
        AppUtil::ShowMessageBox(
            this, TranslateTextQ("Error"),
            TranslateTextQ(
                "The maximum amount of password attempts has been reached.\nThe device has been disabled."),
            true, AppUtil::MbOk, kCriticalIcon);
        if (app)
        {
            app->SetClosedGracefully(true);
            app->ExitEventLoops();
        }
        return;
    }

    // An interval of 0 or 10 becomes 30 seconds, and 300 stays. The text below names seconds under
    // 60 and minutes from there on, so 300 reads as 5 minutes.
    m_retryInterval = std::max(m_retryInterval, kShortestWait);
    Log(L"Starting timeout %d seconds", m_retryInterval);
    // Set before UpdateLayout, which reads it to show the countdown area and choose the height.
    m_countdownShown = true;
    UpdateLayout();
    m_ui->m_btnLogin->setEnabled(false);
    m_countdownLeft = m_retryInterval;
    QString info;
    if (m_retryInterval < 60)
        info = TranslateTextQ(
                   "If you close the application before the countdown completes, the timeout period will "
                   "reset and you are required to wait for %d seconds.")
                   .replace(QLatin1String("%d"), QString::number(m_retryInterval));
    else
        info = TranslateTextQ(
                   "If you close the application before the countdown completes, the timeout period will "
                   "reset and you are required to wait for %d minutes.")
                   .replace(QLatin1String("%d"), QString::number(m_retryInterval / 60));
    m_ui->m_lblCountdownInfo->setText(info);
    // Two timers run side by side: this one ends the wait after the whole interval, the other only
    // refreshes the button text each second.
    m_retryTimer.start(m_retryInterval * 1000);
    m_countdownTimer.start(1000);
}

void CLoginDlg::OnRetryCountdown()
{
    // Shows the rest before lowering it, so the first tick of a 95 second wait reads "(01:35)".
    // The test below keeps it from going negative.
    m_ui->m_btnLogin->setText(QString::asprintf("(%02d:%02d)", m_countdownLeft / 60, m_countdownLeft % 60));
    if (m_countdownLeft > 0)
        --m_countdownLeft;
}

void CLoginDlg::OnRetryTimer()
{
    // A QTimer repeats by default; left running, the countdown would keep overwriting the button
    // text.
    m_retryTimer.stop();
    m_countdownTimer.stop();
    m_ui->m_btnLogin->setEnabled(true);
    m_ui->m_btnLogin->setText(QStringLiteral("Login"));
    // One more attempt; the stored counter stays at the limit, so a restart
    // waits the whole time again.
    m_passwordRetries = m_maxPasswordRetries - 1;
    m_countdownShown = false;
    UpdateLayout();
}

// Reached from the constructor when the stored offline count has met its limit. The constructor
// carries on afterwards, so this must not rely on the dialog being complete or shown.
void CLoginDlg::OfflineLoginRetriesExceeded()
{
    Log(L"CLoginDlg.OfflineLoginRetriesExceeded() - close TBM");
    AppUtil::ShowMessageBox(
        this, TranslateTextQ("Error"),
        TranslateTextQ("The maximum amount of offline login attempts has been reached.\nThe "
                       "device has been disabled."),
        true, AppUtil::MbOk, kCriticalIcon);
    if (CTovarelBastynManagerApp* app = App())
    {
        app->SetClosedGracefully(true);
        app->ExitEventLoops();
    }
}

// Only the yes or no is used here; type and source are required by the call and dropped. Without
// an application object the answer is no.
bool CLoginDlg::HasMasterPassword()
{
    CTovarelBastynManagerApp* app = App();
    if (!app)
        return false;
    bool has = false;
    int type = 0;
    std::wstring source;
    app->HasMasterPassword(&has, &type, &source);
    return has;
}

// Has to run again after each change of m_countdownShown, since visibility, height and positions
// all derive from it.
void CLoginDlg::UpdateLayout()
{
    std::wstring resetShow;
    if (m_settings)
        m_settings->GetStringProperty(RESET_SHOW, resetShow);
    Log(L"CLoginDlg::UpdateLayout PropertyBag.App::RESET_SHOW = %s", resetShow);
    // The reset area is shown unless the setting is exactly "false" or a master password exists. A
    // missing setting therefore shows it.
    m_resetShown = resetShow != L"false" && !HasMasterPassword();

    m_ui->m_pSeparatorCountdown->setVisible(m_countdownShown);
    m_ui->m_lblCountdownInfo->setVisible(m_countdownShown);
    m_ui->m_pSeparator->setVisible(m_resetShown);
    m_ui->m_lblResetData->setVisible(m_resetShown);
    m_ui->m_btnFactoryDefault->setVisible(m_resetShown);

    // Gives 274 with both areas, 224 with the countdown alone, 214 with the reset area alone and
    // 164 with neither.
    int height = m_countdownShown ? kHeightWithCountdown : kHeightWithoutCountdown;
    if (!m_resetShown)
        height -= kResetAreaHeight;
    // Wide screens double the whole dialog, its fixed height included.
    setFixedHeight(WideScreen::Scaled(height));

    // Without the countdown the reset controls close the gap: the separator moves from 180 up to
    // 120.
    const int up = m_countdownShown ? 0 : kCountdownAreaHeight;
    auto place = [](QWidget* widget, int x, int y, int w, int h)
    {
        widget->setGeometry(WideScreen::Scaled(x), WideScreen::Scaled(y), WideScreen::Scaled(w),
                            WideScreen::Scaled(h));
    };
    place(m_ui->m_pSeparator, 0, 180 - up, 492, 20);
    place(m_ui->m_lblResetData, 0, 187 - up, 311, 51);
    place(m_ui->m_btnFactoryDefault, 320, 195 - up, 101, 25);
    // The grid keeps the reset area's room free below its rows.
    m_ui->resetAreaSpacer->changeSize(0, m_resetShown ? WideScreen::Scaled(kCountdownAreaHeight) : 0,
                                      QSizePolicy::Minimum, QSizePolicy::Fixed);
    // A layout does not notice changeSize on a spacer it already holds and would keep the old room
    // without this.
    m_ui->gridLayout->invalidate();
}

// Works as a switch on the object, not on its visibility: a keyboard that was only hidden is
// deleted by the next click.
void CLoginDlg::OnBnClickedButtonShowKeyboard()
{
    if (m_keyboard)
    {
        m_keyboard->reject();
        delete m_keyboard;
        m_keyboard = nullptr;
    }
    else
    {
        m_keyboard = new KeyboardDlg(this, m_ui->m_edtPassword);
        m_keyboard->MoveBelowParent();
        m_keyboard->show();
    }
    // The new keyboard window may have taken the activation; typing has to go on in the password
    // field.
    activateWindow();
    m_ui->m_edtPassword->setFocus();
}

void CLoginDlg::OnBnClickedButtonShowContactInfo()
{
    std::wstring contactList;
    const bool listRead = m_settings && SUCCEEDED(m_settings->GetStringProperty(CONTACT_LIST, contactList));
    // A list that cannot be read counts as limited, so the fields are held back when in doubt.
    const bool limited = !listRead || contactList == L"limited";
    std::wstring values[5];
    const int ids[5] = {EMPLOYEE_ID_NAME, USER_NUMBER, USER_EMAIL, USER_DEPARTMENT, USER_COMMENTS};
    // The first two entries are always read, the other three only for a full list. The order of
    // ids must match the arguments of the dialog below.
    for (int i = 0; i < 5 && m_settings; ++i)
        if (i < 2 || !limited)
            if (FAILED(m_settings->GetStringProperty(ids[i], values[i])))
                values[i].clear();
    CUserInfoDlg dialog(limited, QString::fromStdWString(values[0]), QString::fromStdWString(values[1]),
                        QString::fromStdWString(values[2]), QString::fromStdWString(values[3]),
                        QString::fromStdWString(values[4]), nullptr);
    dialog.exec();
}

void CLoginDlg::OnBnClickedFactoryDefault()
{
    const int answer = AppUtil::ShowMessageBox(
        this, TranslateTextQ("Attention!"),
        TranslateTextQ(
            "Your password information and all your data will be permanently erased!\nAre you sure you "
            "want to reset the device?"),
        true, AppUtil::MbYes | AppUtil::MbNo, kWarningIcon);
    if (answer != AppUtil::MbYes)
        return;
    CTovarelBastynManagerApp* app = App();
    // Passes false where the exceed action passes true, since here the user asked for the erase. A
    // missing application counts as a failure.
    const HRESULT hr = app ? app->DeleteAllInfo(this, false) : E_FAIL;
    if (FAILED(hr))
        AppUtil::ShowMessageBox(
            this, TranslateTextQ("Error"),
            QStringLiteral("%1\n\n(%2)")
                .arg(TranslateTextQ("Failed to erase security info. Please restart and try again."),
                     QString::fromStdWString(GetErrorText(hr))),
            true, AppUtil::MbOk, kCriticalIcon);
    else
        AppUtil::ShowMessageBox(
            this, TranslateTextQ("Attention!"),
            TranslateTextQ("Data was successfully erased. Tovarel Bastyn HDD Manager will now "
                           "close itself."),
            true, AppUtil::MbOk, kInformationIcon);
    // The dialog closes after a failed erase as well; the message asks for a restart.
    reject();
}

void CLoginDlg::OnBnClickedButtonSecLoginCancel()
{
    reject();
}

void CLoginDlg::OnBnClickedSecQuestions() {}

// The base class is not called, so QDialog cannot also press the default button on Enter and start
// a second login.
void CLoginDlg::keyPressEvent(QKeyEvent* e)
{
    // V with any modifier except the keypad one sets the request, Shift as well as Ctrl. A plain V
    // does nothing here.
    if (e->key() == Qt::Key_V && (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        m_antivirusRequested = true;
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OnBnClickedButtonSecLoginLogin();
    else if (e->key() == Qt::Key_Escape)
        reject();
}

// Keeps the keyboard's visibility in step with the activation of the dialog. The event still goes
// to the base class in each case.
bool CLoginDlg::event(QEvent* e)
{
    if (m_keyboard)
    {
        // The keyboard hands the activation straight back; only another
        // window taking it over closes the keyboard.
        if (e->type() == QEvent::WindowActivate && !m_keyboard->isVisible())
            m_keyboard->show();
        else if (e->type() == QEvent::WindowDeactivate && QApplication::activeWindow() != m_keyboard)
            m_keyboard->reject();
    }
    return QDialog::event(e);
}

// The keyboard is a window of its own and would stay behind when the dialog is dragged.
void CLoginDlg::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    if (m_keyboard)
        m_keyboard->MoveBelowParent();
}

// The keyboard is closed but not deleted; it comes back when the dialog is activated again.
void CLoginDlg::hideEvent(QHideEvent* e)
{
    if (m_keyboard)
        m_keyboard->reject();
    QDialog::hideEvent(e);
}

// The flag is set before done(), which hides the dialog and emits its signals; whatever runs from
// there sees the outcome already.
void CLoginDlg::accept()
{
    m_accepted = true;
    QDialog::done(QDialog::Accepted);
}

void CLoginDlg::reject()
{
    m_accepted = false;
    QDialog::done(QDialog::Rejected);
}

// The member hides the free function of the same name. The leading :: is needed, or the call would
// go back to this method without end.
void CLoginDlg::SetChildrenProperty(QObject* object, const char* name, bool value)
{
    ::SetChildrenProperty(object, name, value);
}

// Sets the login text even during a countdown; the next tick puts the remaining time back within a
// second.
void CLoginDlg::Retranslate()
{
    m_ui->m_btnLogin->setText(TranslateTextQ("&Login"));
    m_ui->m_btnFactoryDefault->setText(TranslateTextQ("Reset"));
    m_ui->m_lblResetData->setText(TranslateTextQ(
        "Forgot your password? The device can be reset. NOTE: All data from the device will be lost."));
    m_ui->m_lblPassword->setText(TranslateTextQ("Password:"));
    m_ui->m_btnCancel->setText(TranslateTextQ("&Cancel"));
}
