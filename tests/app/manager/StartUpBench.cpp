// The start-up's drive work beside the device library alone, by hand:
//   QT_QPA_PLATFORM=offscreen <build>/bin/startup_bench
// The start-up's bring-up (CD check, letters, library, serial, letter
// macro), its settings store and its unlock, without dialogs, against the
// library opening the drive, logging in and reading the whole hidden area.
// Medians of ten rounds on one simulated drive; the goal is at most 2 times.
#include "CTovarelBastynManagerApp.h"
#include "DeviceDefaults.h"
#include "BenchRounds.h"
#include "SimWorld.h"
#include "device/DeviceWrapper.h"
#include "device/UsbAdapterLightPrivate.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

namespace
{
constexpr int kRounds = 10;
} // namespace

// The exit code is 1 only when the simulated drive cannot be added. The ratio is printed for a
// person to judge, so going over the goal still returns 0.
int main(int, char** argv)
{
    // The last argument 0 keeps a platform the caller has already set. This has to come before the
    // first application object, which picks its platform plugin when it is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tbmtest::SimWorld world;
    if (!world.addDriveWithLetters("TBBENCH00002"))
        return 1;
    // Taken once the world has its drive, and held across both measurements.
    UsbAdapterLightPrivate::AddRef();
    const char* password = DeviceDefaults::kDefaultUserPassword;
    const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();

    const double library =
        tbmtest::MedianMs(kRounds,
                          [&]
                          {
                              DeviceWrapper* device = DeviceWrapper::Instance();
                              // Each later step runs only while ok holds. A skipped step leaves a
                              // null status.
                              bool ok = device->Initialize(folder.c_str(), "D:\\");
                              std::vector<std::string> names;
                              DWStatusPtr list = ok ? device->GetDeviceNames(names) : DWStatusPtr();
                              DWStatusPtr active = ok ? device->SetActiveDevice('D') : DWStatusPtr();
                              // A null status passes here and for the hidden read, while the login
                              // and the logout must return one that is ok.
                              ok = ok && (!list || list->IsOk()) && (!active || active->IsOk());
                              DWStatusPtr in =
                                  ok ? device->Login(password, int(std::strlen(password))) : DWStatusPtr();
                              ok = ok && in && in->IsOk();
                              std::vector<unsigned char> area(12288);
                              DWStatusPtr read = ok ? device->ReadHidden(area.data(), 48, 0) : DWStatusPtr();
                              ok = ok && (!read || read->IsOk());
                              // Logout and unload run even after a failed step, so the next round
                              // starts again from Initialize on a logged-out drive.
                              DWStatusPtr out = device->Logout(0);
                              device->Unload();
                              return ok && out && out->IsOk();
                          });

    // Laid out like main's own argv: the closing nullptr is not counted in count, and the quotes
    // are part of the argument. Both variables outlive every application made in the rounds.
    std::vector<char*> arguments{argv[0], const_cast<char*>("-l=\"D:\""), nullptr};
    int count = 2;
    const double startUp =
        tbmtest::MedianMs(kRounds,
                          [&]
                          {
                              bool ok = false;
                              {
                                  // The process id keeps the name apart from that of another bench
                                  // running at the same time.
                                  CTovarelBastynManagerApp app(QStringLiteral("StartUpBench%1").arg(getpid()),
                                                               count, arguments.data());
                                  CTovarelBastynManagerApp::SetInstance(&app);
                                  app.SetMacro(L"TBL_DEVICE_LAUNCH_PATH", L"D:");
                                  // No login dialog runs here, so the password is put in place
                                  // before CP_LOGIN.
                                  app.GetLoginPassword().Set(password, std::strlen(password));
                                  ok = app.DoInitUsb2(nullptr) && app.InitComputerIndependentProperties() &&
                                       app.DoChangePartitions(CTovarelBastynManagerApp::CP_LOGIN) == S_OK;
                                  app.DoChangePartitions(CTovarelBastynManagerApp::CP_LOGOUT);
                                  // Cleared while app still exists, since the block's end destroys
                                  // it and Instance() would be left dangling.
                                  CTovarelBastynManagerApp::SetInstance(nullptr);
                              }
                              // Comes after the block so that the application is gone before the
                              // library it used is unloaded.
                              DeviceWrapper::Instance()->Unload();
                              return ok;
                          });
    // For example, 30 ms against 20 ms prints a ratio of 1.50, within the goal.
    std::printf(
        "bring-up, settings and unlock, median of %d: start-up %.1f ms, library alone %.1f ms, ratio %.2f "
        "(goal at most 2)\n",
        kRounds, startUp, library, startUp / library);
    return 0;
}
