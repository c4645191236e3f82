// Turns a result code or a device status into the user's message: the
// program's own texts for its own codes, the system's message table for the
// rest, both in the user-interface language.
#pragma once

#include "FormatArg.h"
#include "HResult.h"

#include <cstdint>
#include <string>

class IDWStatus;
class LanguageManager;

// The English text of a device status code; "UDW: Undocumented error." above 28.
const char* UdwStatusText(int code);

class ErrorMessage
{
public:
    explicit ErrorMessage(LanguageManager* languageManager = nullptr);

    // The arguments fill the placeholders of the code's text. A translation
    // whose placeholders do not fit them gives the undocumented-error text.
    template <typename... Args> std::wstring Format(HRESULT code, const Args&... args)
    {
        return FormatWithArgs(code, FormatArgs{FormatArg(args)...});
    }
    std::wstring FormatWithArgs(HRESULT code, const FormatArgs& args);
    // A code of our own facility by its low word, then, when systemError is
    // not 0, the system's text for that system error code.
    std::wstring FormatInterface(std::uint32_t lowWord, std::uint32_t systemError,
                                 const FormatArgs& args = {});
    // The text of any other failure code; empty for a code of 0 or more.
    std::wstring FormatSystem(HRESULT code);
    // The translated text of the status's code (not its own message).
    std::wstring StatusText(IDWStatus* status);

    // The untranslated table text of a low word; empty when there is none.
    static std::string TextOf(std::uint32_t lowWord);
    // The system-message language of a language slot; the user's default
    // (0x0400) for any other.
    static std::uint16_t UiLangId(int languageIndex);

    const std::wstring& Text() const { return text_; }

private:
    QString Translate(const char* text) const;
    std::uint16_t LangId() const;
    QString SystemErrorText(HRESULT shownCode, std::uint32_t lookupCode) const;

    std::wstring text_;
    LanguageManager* languageManager_;
};
