// The application object's answers to the antivirus windows.
#include "AvUiHost.h"

#include "AppFunctions.h"
#include "AppUtilMessageBox.h"
#include "CTovarelBastynManagerApp.h"
#include "PropertyBagHddV2.h"

#include "platform/Volumes.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>

namespace
{
// Answers the antivirus windows from the application object, or from a substitute set through Set.
// Null here selects the default host, whose methods look up the application on each call and give
// an empty, false or null answer when there is none. The pointer is atomic but not owned, so a
// substitute must outlive its use.
std::atomic<AvUiHost*> g_host{nullptr};

CTovarelBastynManagerApp* App()
{
    return CTovarelBastynManagerApp::Instance();
}
} // namespace

std::wstring AvUiHost::GetMacro(const std::wstring& name)
{
    // The windows use the macros as places on the drive. One the application
    // has not defined (no drive brought up yet) is no place at all; its
    // "<undefined ...>" text would name a folder in the current directory.
    CTovarelBastynManagerApp* app = App();
    return app && app->IsMacroDefined(name) ? app->GetMacro(name) : std::wstring();
}

bool AvUiHost::IsClosing()
{
    CTovarelBastynManagerApp* app = App();
    return app && app->IsClosing();
}

void AvUiHost::ShowNotification(const std::wstring& title, const std::wstring& text, int kind, int timeoutMs)
{
    if (CTovarelBastynManagerApp* app = App())
    {
        app->ShowNotification(title, text, kind, timeoutMs);
        return;
    }
    // The fallback drops the timeout and passes only kinds 1 to 3; a kind of 5, say, becomes 0.
    AppUtil::OpenMessageBox(nullptr, QString::fromStdWString(title), QString::fromStdWString(text),
                            AppUtil::MbOk, kind >= 1 && kind <= 3 ? kind : 0);
}

// Null without an application, so callers must test it before registering.
LanguageManager* AvUiHost::Languages()
{
    CTovarelBastynManagerApp* app = App();
    return app ? app->GetLanguageManager() : nullptr;
}

bool AvUiHost::IsAntivirusDialogRequested()
{
    CTovarelBastynManagerApp* app = App();
    return app && app->IsAntivirusDialogRequested();
}

PropertyBagHddV2* AvUiHost::PropertyBag()
{
    CTovarelBastynManagerApp* app = App();
    return app ? app->GetPropertyBag() : nullptr;
}

QString AvUiHost::Translate(const char* text)
{
    if (App())
        return TranslateTextQ(text);
    return QCoreApplication::translate("MTEXT", text);
}

// Only the exact text "true" suppresses; a null bag or a failed read lets popups through.
bool AvUiHost::IsPopupSuppressed(PropertyBagHddV2* bag)
{
    std::wstring text;
    return bag && SUCCEEDED(bag->GetStringProperty(SUPPRESS_POPUP, text)) && text == L"true";
}

QString AvUiHost::DriveForm(const QString& path)
{
    // Empty, relative and already drive-style paths such as "E:\a" pass through untouched.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || (path.size() >= 2 && path[1] == QLatin1Char(':')))
        return path;
    // Cleaned first, so that "/mnt/x/../y/a" is looked up as "/mnt/y/a". If no volume matches, the
    // caller gets the path as given, not the cleaned one.
    const std::string drive = platform::Volumes::instance().drivePath(QDir::cleanPath(path).toStdString());
    return drive.empty() ? path : QString::fromStdString(drive);
}

AvUiHost& AvUiHost::Get()
{
    static AvUiHost application;
    // Loaded once, so the null test and the dereference see the same pointer even if Set runs in
    // between.
    AvUiHost* host = g_host.load();
    return host ? *host : application;
}

// Does not delete the previous host, and references already obtained from Get still point to it.
void AvUiHost::Set(AvUiHost* host)
{
    g_host.store(host);
}
