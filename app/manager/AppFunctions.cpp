// Texts, URL segments, access-control lists and the process list.
#include "AppFunctions.h"

#include "CTovarelBastynManagerApp.h"
#include "ErrorMessage.h"
#include "LanguageManager.h"

#include "platform/Processes.h"

#include <vector>

std::wstring TranslateText(const char* text)
{
    return TranslateTextQ(text).toStdWString();
}

QString TranslateTextQ(const char* text)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    LanguageManager* languages = app ? app->GetLanguageManager() : nullptr;
    if (!languages)
        return QString::fromLatin1(text);
    return languages->TranslateQ(text);
}

std::wstring GetErrorText(HRESULT code)
{
    CTovarelBastynManagerApp* app = CTovarelBastynManagerApp::Instance();
    ErrorMessage message(app ? app->GetLanguageManager() : nullptr);
    return message.Format(code);
}

std::string UrlEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain =
            (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
        if (plain)
        {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 0x0F];
    }
    return encoded;
}

std::wstring PopListItem(std::wstring& list)
{
    if (list.empty() || list.front() != L'|')
        list.insert(list.begin(), L'|');
    if (list.back() != L'|')
        list.push_back(L'|');
    if (list.size() < 3)
        return std::wstring(); // nothing but bars: no item is left

    // The items between the bars. Removing equal items one by one keeps
    // their neighbours apart: removing "|x|" as a text would join "y" and
    // "z" of "|x|y|x|z|" into one item "yz".
    std::vector<std::wstring> items;
    for (std::size_t start = 1; start < list.size();)
    {
        const std::size_t bar = list.find(L'|', start);
        items.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    const std::wstring item = items.front();

    // What is left reads as the list with each removed item cut out together
    // with the bar before it: no bar in front (the first item always goes),
    // and a closing bar only when the last item stayed.
    std::vector<const std::wstring*> kept;
    for (const std::wstring& other : items)
        if (other != item)
            kept.push_back(&other);
    std::wstring rest;
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            rest += L'|';
        rest += *kept[i];
    }
    if (!kept.empty() && items.back() != item)
        rest += L'|';
    list = rest;
    return L"|" + item + L"|";
}

std::int64_t FindProcessIdByExeName(const std::wstring& name)
{
    const std::string wanted = QString::fromStdWString(name).toStdString();
    for (const platform::ProcessInfo& process : platform::Processes::instance().list())
        if (process.name == wanted)
            return process.pid;
    return 0;
}
