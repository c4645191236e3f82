// What the antivirus windows ask of the running application: its path
// macros, whether it is closing, its notices and its language manager. The
// application object answers by default; tests put their own answers here.
#pragma once

#include <QString>

#include <string>

class LanguageManager;
class PropertyBagHddV2;

class AvUiHost
{
public:
    virtual ~AvUiHost() = default;

    // Empty for a macro the application has not defined.
    virtual std::wstring GetMacro(const std::wstring& name);
    virtual bool IsClosing();
    // A balloon when the main window exists, else a message box that does not block.
    virtual void ShowNotification(const std::wstring& title, const std::wstring& text, int kind,
                                  int timeoutMs);
    virtual LanguageManager* Languages();
    virtual bool IsAntivirusDialogRequested();
    // The application's settings store.
    virtual PropertyBagHddV2* PropertyBag();

    // A message text in the user's language: the language manager's when the
    // application runs, else the installed translations of "MTEXT".
    static QString Translate(const char* text);
    // SUPPRESS_POPUP reads "true" in `bag`.
    static bool IsPopupSuppressed(PropertyBagHddV2* bag);
    // A host path inside a mounted volume in its drive form ("E:\a\b"); any
    // other path as it is.
    static QString DriveForm(const QString& path);

    static AvUiHost& Get();
    // Null returns to the application object.
    static void Set(AvUiHost* host);
};
