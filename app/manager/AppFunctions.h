// Free functions of the device manager that every part of it uses: texts in
// the user's language, URL segments, the access-control lists and the
// process list.
#pragma once

#include "HResult.h"

#include <QString>

#include <cstdint>
#include <string>

// The translation of an English text in the context "MTEXT"; the text itself
// while no application object or language manager exists. Any thread.
std::wstring TranslateText(const char* text);
QString TranslateTextQ(const char* text);
// The user's message for a result code, in the current language. Any thread.
std::wstring GetErrorText(HRESULT code);

// Every byte that is not an ASCII letter or digit becomes "%" and two
// upper-case hexadecimal digits.
std::string UrlEncode(const std::string& text);

// Takes the first item off a list written as items between '|' characters
// and answers it with its two bars ("|item|"); every other item equal to it
// goes too. Empty when the list holds no item.
std::wstring PopListItem(std::wstring& list);

// The id of the first running process whose executable file name equals
// `name` exactly; 0 when none does.
std::int64_t FindProcessIdByExeName(const std::wstring& name);
