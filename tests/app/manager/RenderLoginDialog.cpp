// The login dialog for the screenshot program: its settings come from a
// simulated drive in a world of its own, reached through the device library
// beside the program, so that each picture shows what a drive set up that
// way shows.
#include "CLoginDlg.h"
#include "WideScreen.h"
#include "device/DeviceWrapper.h"
#include "device/PropertyBagHddV2.h"
#include "device/PropertyIndex.h"

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
// Photographs the login dialog in five set-ups of one drive. renderLoginDialogs makes and plugs
// the drive, loads the device library, opens one property bag and passes it to shootLogin for each
// picture. shootLogin clears the settings that the set-ups touch, applies the given set-up and
// only then builds the dialog from the bag. It answers 1 for a picture it could not write, and
// renderLoginDialogs returns the sum, or 1 if the drive cannot be brought up.
int shootLogin(const QString& folder, const QString& name,
               const std::function<void(PropertyBagHddV2&)>& setUp, PropertyBagHddV2& bag,
               bool countdownTick = false)
{
    // Every picture starts from the same settings.
    for (int index : {PASSWORD_RETRIES_COUNT, EXCEED_PASS_ACTION, SHOW_CONTACT_INFO, AUTOLAUNCH_ENABLED,
                      AUTOLAUNCH_PATH_WIN, RESET_SHOW, LOGIN_RETRY_INTERVAL})
        bag.DeleteProperty(index);
    setUp(bag);
    CLoginDlg dialog(nullptr, &bag);
    // Stands in for one tick of the countdown, so the picture does not have to wait for a timer.
    if (countdownTick)
        dialog.OnRetryCountdown();
    dialog.show();
    // Lets the show and layout events run before the dialog is grabbed.
    QApplication::processEvents();
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    const bool saved = dialog.grab().save(path);
    dialog.hide();
    if (!saved)
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
} // namespace

int renderLoginDialogs(const QString& folder)
{
    QTemporaryDir world;
    if (!world.isValid())
        return 1;
    ::setenv(sim::kRootVariable, world.path().toLocal8Bit().constData(), 1);
    // The root variable is already set here, so the drive is created inside the temporary folder.
    sim::DriveSettings settings;
    settings.serial = "TBSHOT000001";
    // The drive has to exist before it can be plugged in, and both have to succeed before the
    // device library looks for it.
    if (!sim::drive::create(settings) || !sim::host::plug(settings.serial))
    {
        std::fprintf(stderr, "cannot make the simulated drive\n");
        return 1;
    }
    DeviceWrapper* device = DeviceWrapper::Instance();
    const std::wstring libraries = QCoreApplication::applicationDirPath().toStdWString();
    PropertyBagHddV2 bag;
    if (!device->Initialize(libraries.c_str(), nullptr) || FAILED(bag.Init(device, nullptr)))
    {
        std::fprintf(stderr, "cannot open the simulated drive's settings\n");
        return 1;
    }

    int failures = 0;
    failures += shootLogin(
        folder, QStringLiteral("LoginDlg"), [](PropertyBagHddV2&) {}, bag);
    failures += shootLogin(
        folder, QStringLiteral("LoginDlgContactAutoRun"),
        [](PropertyBagHddV2& b)
        {
            b.SetBoolProperty(SHOW_CONTACT_INFO, L"true");
            b.SetBoolProperty(AUTOLAUNCH_ENABLED, L"true");
            // A setting that a new set-up changes must also be in the list shootLogin deletes, or
            // it carries over into the later pictures.
            b.SetStringProperty(AUTOLAUNCH_PATH_WIN, L"tools\\start.exe");
        },
        bag);
    failures += shootLogin(
        folder, QStringLiteral("LoginDlgCountdown"),
        [](PropertyBagHddV2& b)
        {
            b.SetStringProperty(EXCEED_PASS_ACTION, L"activate_timeout");
            b.SetIntProperty(LOGIN_RETRY_INTERVAL, 10);
            b.SetIntProperty(PASSWORD_RETRIES_COUNT, 7);
        },
        bag, true);
    failures += shootLogin(
        folder, QStringLiteral("LoginDlgNoReset"),
        [](PropertyBagHddV2& b) { b.SetBoolProperty(RESET_SHOW, L"false"); }, bag);
    WideScreen::SetScreenWidthOverride(3840);
    failures += shootLogin(
        folder, QStringLiteral("LoginDlg_uhd"),
        [](PropertyBagHddV2& b)
        {
            b.SetBoolProperty(SHOW_CONTACT_INFO, L"true");
            b.SetBoolProperty(AUTOLAUNCH_ENABLED, L"true");
            b.SetStringProperty(AUTOLAUNCH_PATH_WIN, L"tools\\start.exe");
        },
        bag);
    // Ends the override, so that windows drawn after this call are not laid out for the wide
    // screen.
    WideScreen::SetScreenWidthOverride(0);
    device->Unload();
    return failures;
}
