// Error texts of device statuses, of the system's own result codes and of
// system errors.
#include "ErrorMessage.h"

#include "DWStatusCodes.h"
#include "IDWStatus.h"
#include "LanguageManager.h"
#include "Quor.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace
{

// Low words from 0x350 to 0x3FF carry a device status, and subtracting the base gives the index
// into kUdwTexts. For example, 0x364 - 0x350 is 20, "UDW: Wrong Password.".
constexpr std::uint32_t kUdwBase = 0x350;
constexpr std::uint32_t kUdwLast = 0x3FF;

// The index is the status code, so the order must not change. When kDWStatusCodeCount grows, a
// text has to be added with it: entries without one are null pointers, which the callers of
// UdwStatusText don't expect. The English text is also the key for its translation, so rewording
// it detaches the existing ones.
const char* const kUdwTexts[kDWStatusCodeCount] = {
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Success"),
    QT_TRANSLATE_NOOP("MTEXT", "Device reported an error."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Operation failed."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to initialize DeviceSDK."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Unit failed."),
    QT_TRANSLATE_NOOP("MTEXT", "Timeout while waiting for the device."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to select active device."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Device enumeration failed."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Formatting device failed."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to change user password."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to change administrative password."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Login failed."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Logout failed."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to change user password"),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to reset device."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to write into hidden area"),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Failed to read from hidden area"),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Device not found."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Security partition not found."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: CD partition not found."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Wrong Password."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Input password too short."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Input password too long."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Exceeded number of attempts."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Device is in use by another application."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: New password must differ from the old password."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Function not implemented."),
    QT_TRANSLATE_NOOP("MTEXT", "UDW: Operation canceled."),
    QT_TRANSLATE_NOOP(
        "MTEXT",
        "UDW: Please assure yourself that the switch button on the device is not on the 'Lock' position"),
};
// Used for status codes outside the table, so the low words 0x36D to 0x3FF end here too.
const char* const kUdwUndocumented = QT_TRANSLATE_NOOP("MTEXT", "UDW: Undocumented error.");
const char* const kUnspecified = QT_TRANSLATE_NOOP("MTEXT", "Unspecified error occurred.");
// The placeholder takes one integer, the low word alone: 0x320 gives "Undocumented error
// 0x00000320 occurred."
const char* const kUndocumented = QT_TRANSLATE_NOOP("MTEXT", "Undocumented error 0x%08X occurred.");

struct CodeText
{
    std::uint32_t code;
    const char* text;
};

// TextOf searches this from the top, so the order is free. An entry with a low word from 0x350 to
// 0x3FF would not be found, because that range goes to kUdwTexts first. FormatInterface passes
// these texts through FormatPrintf, so a literal percent sign must be doubled.
const CodeText kCodeTexts[] = {
    {0x80040301, QT_TRANSLATE_NOOP("MTEXT", "File already exists.")},
    {0x80040302, QT_TRANSLATE_NOOP("MTEXT", "There is not enough space to continue the operation.")},
    {0x80040303, QT_TRANSLATE_NOOP("MTEXT", "Encrypted file system on the device has been tampered with.")},
    {0x80040304, QT_TRANSLATE_NOOP("MTEXT", "Failed to write to file stream.")},
    {0x80040305, QT_TRANSLATE_NOOP("MTEXT", "Failed to read from file stream.")},
    {0x80040306, QT_TRANSLATE_NOOP("MTEXT", "Failed to write into secure stream.")},
    {0x80040307, QT_TRANSLATE_NOOP("MTEXT", "Failed to read from secure stream.")},
    {0x80040308, QT_TRANSLATE_NOOP("MTEXT", "Invalid file or directory name.")},
    {0x80040309, QT_TRANSLATE_NOOP("MTEXT", "Parameter is out of range")},
    {0x8004030A, QT_TRANSLATE_NOOP("MTEXT", "Property bag not yet initialized")},
    {0x8004030B, QT_TRANSLATE_NOOP("MTEXT", "Property not set")},
    {0x8004030C, QT_TRANSLATE_NOOP("MTEXT", "Encrypted file was opened as read-only.")},
    {0x8004030D, QT_TRANSLATE_NOOP("MTEXT", "Failed to read an application property.")},
    {0x8004030E, QT_TRANSLATE_NOOP("MTEXT", "Failed to write an application property.")},
    {0x8004030F,
     QT_TRANSLATE_NOOP("MTEXT", "Failed to set a new password. Some other applications may be accessing "
                                "the device. Please close them and try again.")},
    {0x80040312,
     QT_TRANSLATE_NOOP("MTEXT", "Tovarel Bastyn HDD Manager can not continue until the Write Protect "
                                "Switch is disabled. Please move the switch to the disable position and "
                                "retry.")},
    {0x80040313,
     QT_TRANSLATE_NOOP(
         "MTEXT", "The device has not connected to the server in a long time. The data has been erased.")},
    {0x80040314, QT_TRANSLATE_NOOP("MTEXT", "Unexpected OSS status.")},
    {0x80040315, QT_TRANSLATE_NOOP("MTEXT", "Failed to initialize certificate data.")},
    {0x80040316, QT_TRANSLATE_NOOP("MTEXT", "Failed to convert certificate.")},
    {0x80040317, QT_TRANSLATE_NOOP("MTEXT", "Device is disabled. Please contact the device administrator.")},
    {0x80040318, QT_TRANSLATE_NOOP("MTEXT", "Property is too big.")},
    {0x80040601, QT_TRANSLATE_NOOP("MTEXT", "CURL error")},
    {0x80040602, QT_TRANSLATE_NOOP("MTEXT", "HTTP error")},
    {0x80040603, QT_TRANSLATE_NOOP("MTEXT", "Response is not in XML format")},
    {0x80040604, QT_TRANSLATE_NOOP("MTEXT", "Empty XML")},
    {0x80040605, QT_TRANSLATE_NOOP("MTEXT", "Fault in SOAP response")},
    {0x8004C051, QT_TRANSLATE_NOOP("MTEXT", "Password is empty or does not match")},
    {0x8004C052, QT_TRANSLATE_NOOP("MTEXT", "Buffer size must be multiple of block size.")},
    {0x8004C053, QT_TRANSLATE_NOOP("MTEXT", "Failed to initialize crypt api.")},
    {0x8004C054, QT_TRANSLATE_NOOP("MTEXT", "Encryption algorithm is not the same as decryption algorithm.")},
    {0x8004C055, QT_TRANSLATE_NOOP("MTEXT", "Buffer is too small")},
    {0x8004C056, QT_TRANSLATE_NOOP("MTEXT", "Encryption is not initialized")},
    {0x8004C057, QT_TRANSLATE_NOOP("MTEXT", "Decryption is not initialized")},
    {0x8004C058, QT_TRANSLATE_NOOP("MTEXT", "Input data is not authentic")},
    {0x8004C059, QT_TRANSLATE_NOOP("MTEXT", "Password is too short")},
    {0x8004C05A, QT_TRANSLATE_NOOP("MTEXT", "Password is too long")},
    {0x8004C05B, QT_TRANSLATE_NOOP("MTEXT", "Encryption initialization failed.")},
    {0x8004C05C, QT_TRANSLATE_NOOP("MTEXT", "Failed to save encryption parameters.")},
    {0x8004C05D, QT_TRANSLATE_NOOP("MTEXT", "Invalid encrypted file header.")},
    {0x8004C05E, QT_TRANSLATE_NOOP("MTEXT", "Failed to read file.")},
    {0x8004C05F, QT_TRANSLATE_NOOP("MTEXT", "Stream is not initialized")},
    {0x8004C060, QT_TRANSLATE_NOOP("MTEXT", "Failed to read from stream")},
    {0x8004C063,
     QT_TRANSLATE_NOOP("MTEXT", "The security database from the device is in a older format that the "
                                "current application cannot understand.\nPlease contact your "
                                "administrator.")},
    {0x8004C064,
     QT_TRANSLATE_NOOP("MTEXT", "The security database from the device is in an newer format that the "
                                "current application cannot understand.\nPlease contact your "
                                "administrator for an upgrade.")},
};

// The width of 8 with zero fill shows 5 as 0x00000005. toUpper is there for the digits but also
// changes the prefix, so the last step turns "0X" back to "0x".
QString hex8(std::uint32_t value)
{
    return QStringLiteral("0x%1")
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), "0x");
}

} // namespace

// Negative codes and those past the table both get the undocumented text, so the result is not
// null while the table is full. It points to static text that the caller must not free.
const char* UdwStatusText(int code)
{
    return code >= 0 && code < kDWStatusCodeCount ? kUdwTexts[code] : kUdwUndocumented;
}

ErrorMessage::ErrorMessage(LanguageManager* languageManager) : languageManager_(languageManager) {}

QString ErrorMessage::Translate(const char* text) const
{
    // Without a manager to hand, the application's installed translator (the
    // one the manager switches) still knows the user's language.
    return languageManager_ ? languageManager_->TranslateQ(text) : QCoreApplication::translate("MTEXT", text);
}

// The case numbers must stay in step with the values of LanguageManager::GetLanguage. LangId
// passes -1 when there is no manager, which takes the default branch.
std::uint16_t ErrorMessage::UiLangId(int languageIndex)
{
    switch (languageIndex)
    {
    case 0:
        return 0x0409;
    case 1:
        return 0x0407;
    case 2:
        return 0x040C;
    case 3:
        return 0x040A;
    default:
        return 0x0400;
    }
}

std::uint16_t ErrorMessage::LangId() const
{
    return UiLangId(languageManager_ ? languageManager_->GetLanguage() : -1);
}

std::string ErrorMessage::TextOf(std::uint32_t lowWord)
{
    // The upper half is dropped, so a full result code and its bare low word find the same text.
    lowWord &= 0xFFFF;
    if (lowWord >= kUdwBase && lowWord <= kUdwLast)
        return UdwStatusText(static_cast<int>(lowWord - kUdwBase));
    // The table holds full codes, so the upper half is put back: 0x0301 becomes 0x80040301, "File
    // already exists."
    const std::uint32_t code = 0x80040000u | lowWord;
    for (const CodeText& entry : kCodeTexts)
    {
        if (entry.code == code)
            return entry.text;
    }
    return {};
}

// The user reads shownCode, while lookupCode is what the system is asked for. They differ when a
// system error is wrapped as a result code.
QString ErrorMessage::SystemErrorText(HRESULT shownCode, std::uint32_t lookupCode) const
{
    const std::wstring message = quor::FormatSystemMessage(lookupCode, LangId());
    // The message is joined on after arg() has run, so a "%1" inside it is not taken for a
    // placeholder.
    return QStringLiteral("Os error (%1): ").arg(hex8(static_cast<std::uint32_t>(shownCode))) +
           (message.empty() ? QStringLiteral("<Undocumented>") : QString::fromStdWString(message));
}

std::wstring ErrorMessage::FormatWithArgs(HRESULT code, const FormatArgs& args)
{
    const auto bits = static_cast<std::uint32_t>(code);
    // Bits 16 to 28 hold the facility, and the mask leaves the severity bit out. 0x80040301 gives
    // 4 and goes to our own texts with low word 0x0301; 0x80070005 gives 7 and goes to the system.
    // The arguments are not used on the system path.
    if (((bits >> 16) & 0x1FFF) == 4)
        FormatInterface(bits & 0xFFFF, 0, args);
    else
        FormatSystem(code);
    // Nothing was produced for a code of 0 or more outside facility 4, or for facility 4 with a
    // low word of 0. The user still gets a sentence then.
    if (text_.empty())
        text_ = Translate(kUnspecified).toStdWString();
    return text_;
}

std::wstring ErrorMessage::FormatInterface(std::uint32_t lowWord, std::uint32_t systemError,
                                           const FormatArgs& args)
{
    text_.clear();
    if (lowWord == 0 && systemError == 0)
        return text_;
    QString text;
    // The texts are used only with a manager. Without one the arguments are ignored and the bare
    // number is shown, 0x301 as "0x00000301".
    if (lowWord != 0 && languageManager_)
    {
        // The temporary string lives until the end of this statement, so the pointer from c_str()
        // is valid during the call.
        const QString translated = Translate(TextOf(lowWord).c_str());
        // Translations are outside input: their placeholders are checked
        // against the arguments, and a mismatch gives the undocumented text.
        if (!translated.isEmpty() && !FormatPrintf(translated, args, text))
            text.clear();
        // The translated text is tried first, then the English one, in case the translation's
        // placeholders don't fit either. FormatPrintf leaves text empty when it fails, so no
        // half-filled message gets through.
        if (text.isEmpty() && !FormatPrintf(Translate(kUndocumented), {lowWord}, text))
            FormatPrintf(QString::fromLatin1(kUndocumented), {lowWord}, text);
    }
    else if (lowWord != 0)
        text = hex8(lowWord);
    if (systemError != 0)
    {
        // The system error code itself has the system's message; it is shown
        // in its result-code form.
        const QString system = SystemErrorText(HResultFromSystemError(systemError), systemError);
        // Our own text comes first and the system's follows on a new line; a system text alone
        // gets no leading line break.
        text = text.isEmpty() ? system : text + QLatin1Char('\n') + system;
    }
    text_ = text.toStdWString();
    return text_;
}

std::wstring ErrorMessage::FormatSystem(HRESULT code)
{
    text_.clear();
    // HRESULT is signed and failures have the top bit set, so a value of 0 or more is a success
    // and has no error text.
    if (code >= 0)
        return text_;
    // A system error wrapped as a result code has its message under the
    // system error code; other codes are asked as they are.
    const auto bits = static_cast<std::uint32_t>(code);
    // 0x80070005 has facility 7 and is looked up as 5, though the message still shows 0x80070005.
    // 0x80004005 has facility 0 and is looked up whole.
    const std::uint32_t lookup = ((bits >> 16) & 0x1FFF) == 7 ? (bits & 0xFFFF) : bits;
    text_ = SystemErrorText(code, lookup).toStdWString();
    return text_;
}

std::wstring ErrorMessage::StatusText(IDWStatus* status)
{
    if (!status)
        return {};
    // text_ is left alone, so Text() still returns the last formatted error. The text does not
    // pass through FormatPrintf, so placeholders in it would not be filled.
    return Translate(UdwStatusText(status->GetCode())).toStdWString();
}
