// The application as the antivirus windows see it, set by the test: the
// drive's places, the closing state, the dialog request, the store, and the
// notifications it was asked to show ("title|text").
#pragma once

#include "AvUiHost.h"

#include <QStringList>

#include <map>
#include <string>

class TestHost : public AvUiHost
{
public:
    std::wstring GetMacro(const std::wstring& name) override
    {
        const auto found = macros.find(name);
        return found == macros.end() ? std::wstring() : found->second;
    }
    bool IsClosing() override { return closing; }
    bool IsAntivirusDialogRequested() override { return dialogRequested; }
    void ShowNotification(const std::wstring& title, const std::wstring& text, int, int) override
    {
        notices << QString::fromStdWString(title) + QLatin1Char('|') + QString::fromStdWString(text);
    }
    LanguageManager* Languages() override { return nullptr; }
    PropertyBagHddV2* PropertyBag() override { return bag; }

    std::map<std::wstring, std::wstring> macros;
    bool closing = false;
    bool dialogRequested = false;
    QStringList notices;
    PropertyBagHddV2* bag = nullptr;
};
