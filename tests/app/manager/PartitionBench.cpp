// Prints what an unlock and lock through ChangePartitions (worker thread,
// progress dialog, flush, eject, closed-gracefully mark) costs beside the
// device library's Login and Logout called directly on the same simulated
// drive, measured in the same run. The job runner hands out the bar's rest in
// ten slices 50 ms apart after every job, so each change keeps its dialog up
// for half a second by design; the goal is for everything else: the time
// without those fixed finishes at most 1.5 times the library's (the job's end
// is seen at once, no waiting for the next tick). Not a test: run it by hand
// and read the ratio.
//   QT_QPA_PLATFORM=offscreen <build>/bin/partition_bench
#include "CTovarelBastynManagerApp.h"
#include "DeviceDefaults.h"
#include "BenchRounds.h"
#include "SimWorld.h"
#include "device/DeviceWrapper.h"
#include "ui/StepsGenerator.h"

#include "platform/Clock.h"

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

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tbmtest::SimWorld world;
    if (!world.addDriveWithLetters("TBBENCH00001"))
        return 1;

    CTovarelBastynManagerApp app(QStringLiteral("PartitionBench%1").arg(getpid()), argc, argv);
    CTovarelBastynManagerApp::SetInstance(&app);
    DeviceWrapper* device = DeviceWrapper::Instance();
    if (!device->Initialize(QString::fromUtf8(TBM_BIN_DIR).toStdWString().c_str(), nullptr) ||
        FAILED(app.GetPropertyBag()->Init(device, nullptr)))
        return 1;
    app.SetMacro(L"TBL_DEVICE_DOCUMENT_LETTER", L"E:");
    const char* password = DeviceDefaults::kDefaultUserPassword;
    app.GetLoginPassword().Set(password, std::strlen(password));

    const double direct = tbmtest::MedianMs(kRounds,
                                            [&]
                                            {
                                                DWStatusPtr in =
                                                    device->Login(password, int(std::strlen(password)));
                                                DWStatusPtr out = device->Logout(0);
                                                return in && in->IsOk() && out && out->IsOk();
                                            });
    const double job = tbmtest::MedianMs(
        kRounds,
        [&]
        {
            return app.ChangePartitions(CTovarelBastynManagerApp::CP_LOGIN, nullptr) == S_OK &&
                   app.ChangePartitions(CTovarelBastynManagerApp::CP_LOGOUT, nullptr) == S_OK;
        });
    // The job's body alone (unlock; flush, lock, eject, mark): what the
    // session adds, without the worker and the dialog.
    const double body =
        tbmtest::MedianMs(kRounds,
                          [&]
                          {
                              return app.DoChangePartitions(CTovarelBastynManagerApp::CP_LOGIN) == S_OK &&
                                     app.DoChangePartitions(CTovarelBastynManagerApp::CP_LOGOUT) == S_OK;
                          });
    // An unlock and a lock: two jobs, two finishes, each as long as this
    // machine takes to sleep the slices' pauses (a loaded one oversleeps).
    const double finish =
        tbmtest::MedianMs(kRounds,
                          []
                          {
                              for (int i = 0; i < StepsGenerator::FinishingSlices; ++i)
                                  platform::Clock::instance().sleepMs(StepsGenerator::FinishingSliceMs);
                              return true;
                          });
    const double finishes = 2.0 * finish;
    const double ratio = (job - finishes) / direct;
    std::printf("unlock and lock, median of %d: library %.1f ms, ChangePartitions %.1f ms, of which %.0f ms\n"
                "  are the progress bar's fixed finishes; without them ratio %.2f (goal 1.5): %s\n",
                kRounds, direct, job, finishes, ratio, ratio <= 1.5 ? "met" : "MISSED");
    std::printf("  the job's body without worker and dialog: %.1f ms, ratio %.2f\n", body, body / direct);
    CTovarelBastynManagerApp::SetInstance(nullptr);
    return 0;
}
