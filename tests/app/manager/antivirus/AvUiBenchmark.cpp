// Run by hand (not a test): an on-demand scan of the whole partition started
// from the antivirus dialog's device tab, through the engine side, the event
// receiver, the scan log and the scan log window, against the engine library
// alone scanning the same files in a loop, in the same run.
//   QT_QPA_PLATFORM=offscreen <build>/bin/antivirus_ui_benchmark
// Prints the best of three rounds of each and their ratio; the goal is at most 2.
#include "AntivirusDlg.h"
#include "AntivirusTab.h"
#include "AvTestFiles.h"
#include "AvUiHost.h"
#include "AvUiManager.h"
#include "AvUpdater.h"
#include "CAntivirusScanInfoDlg.h"
#include "HostPath.h"
#include "HostTestSupport.h"
#include "PropertyBagHddV2.h"
#include "ScanLibrary.h"
#include "StoreTestSupport.h"
#include "SysTray.h"
#include "ThreatScanner.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <map>

namespace
{

// Fills a simulated partition with 200 × 100 = 20000 small files, starts the antivirus manager on
// it and times scans from the click until the tab reports no running scan. After each such scan
// the bare engine goes through the same files on the main thread. The same paths are then replayed
// into the event receiver and into its parts, to show where the extra time goes. The drive, the
// database, the property bag and the host must all be ready before the manager starts, since it
// works from them.
constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 100;

// Answers for an unattended run: the program is not closing, no dialog is asked for and
// notifications are dropped. A macro without an entry gives an empty string, and the bag is
// borrowed, not owned.
class BenchHost : public AvUiHost
{
public:
    std::wstring GetMacro(const std::wstring& name) override
    {
        const auto found = macros.find(name);
        return found == macros.end() ? std::wstring() : found->second;
    }
    bool IsClosing() override { return false; }
    bool IsAntivirusDialogRequested() override { return false; }
    void ShowNotification(const std::wstring&, const std::wstring&, int, int) override {}
    LanguageManager* Languages() override { return nullptr; }
    PropertyBagHddV2* PropertyBag() override { return bag; }

    std::map<std::wstring, std::wstring> macros;
    PropertyBagHddV2* bag = nullptr;
};

QByteArray SmallFile(int i)
{
    QByteArray text = "File " + QByteArray::number(i) + " of the benchmark partition.\n";
    // The least size cycles through seven steps from 256 to 856 bytes; i = 3 gives at least 556.
    // Whole lines are added, so a file usually ends a little above its step. The number in the
    // text makes the contents differ.
    while (text.size() < 256 + (i % 7) * 100)
        text += "Lorem ipsum dolor sit amet " + QByteArray::number(i * 31) + ".\n";
    return text;
}

void NoReport(const ThreatScannerReport*, std::uint32_t* answer, void*)
{
    *answer = TS_ANSWER_CONTINUE;
}

// Creating and destroying the instance stay outside the measured time, while walking the folders
// is inside it. Paths that start with `excluded` are skipped, so the database and logs in SYSTEM
// do not count as scanned files.
double EngineAlone(const QString& root, const QString& excluded)
{
    const ThreatScannerFunctions* engine = ScanLibrary::Functions();
    ThreatScannerHandle handle = nullptr;
    engine->CreateInstance(&handle);
    engine->SetScanCallback2(handle, &NoReport, nullptr);
    QElapsedTimer timer;
    timer.start();
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    std::uint32_t a, b, c;
    while (it.hasNext())
    {
        const QString path = it.next();
        if (path.startsWith(excluded))
            continue;
        const std::wstring wide = path.toStdWString();
        engine->ScanObject(handle, 0, wide.c_str(), 0, &a, &b, &c, 0, wide.c_str());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    engine->DestroyInstance(handle);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The partition of an unlocked simulated drive, scanned by its drive
    // letter as the device tab scans it.
    tbmtest::SimWorld world;
    // The drive has to be unlocked before its secure letter is read below, as the scan and the
    // SYSTEM path are both built from that letter.
    if (!world.addDrive(tbmtest::testDrive("AVUIBENCH1")) || !tbmtest::setDriveUnlocked("AVUIBENCH1", true))
        return 1;
    const QString drive =
        QStringLiteral("%1:").arg(QLatin1Char(sim::drive::status("AVUIBENCH1")->secureLetter));
    const QString root = quor::HostPath(drive + QStringLiteral("/"));
    for (int f = 0; f < kFolders; ++f)
    {
        const QString folder = root + QStringLiteral("/folder%1").arg(f, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i)
            avtest::WriteFile(folder + QStringLiteral("/file%1.txt").arg(i, 3, 10, QLatin1Char('0')),
                              SmallFile(f * kFilesPerFolder + i));
    }
    const QString system = root + QStringLiteral("/SYSTEM");
    avtest::WriteSignatures(system + QStringLiteral("/AvCurrentDb"), 100);
    {
        // The states are written and this updater is gone before the manager starts: the current
        // database complete, the other two empty.
        AvUpdater states;
        states.Init(system, QString(), 0, 0, QString(), QString(), false, true);
        states.WriteState(AvUpdater::kCurrentDb, AvDbComplete);
        states.WriteState(AvUpdater::kNewDb, AvDbEmpty);
        states.WriteState(AvUpdater::kPrevDb, AvDbEmpty);
    }

    storetest::BoundFake device;
    PropertyBagHddV2 bag;
    if (bag.Init(&device.proxy, nullptr) != S_OK)
        return 1;
    // Keeps other work out of the measured time: no update, no real-time scan of the same files,
    // and no pop-up that would wait for an answer.
    bag.SetStringProperty(AVUPDATE_DISABLED, L"true");
    bag.SetStringProperty(AV_RTS_ENABLED, L"false");
    bag.SetStringProperty(SUPPRESS_POPUP, L"true");
    BenchHost host;
    host.bag = &bag;
    host.macros[L"TBL_DEVICE_DOCUMENT_LETTER"] = drive.toStdWString();
    host.macros[L"TBL_DEVICE_SYSTEM_PATH"] = (drive + QStringLiteral("\\SYSTEM")).toStdWString();
    AvUiHost::Set(&host);

    // The tray and the menu are declared before the manager, so they outlive it.
    SysTray tray;
    QMenu menu;
    AvUiManager av;
    av.Initialize(&bag, false, &tray);
    av.CreateTrayActions();
    av.ConnectTrayActions();
    av.AddTrayMenu(&menu);
    // Connected before Start, so the signal cannot be missed. The wait below runs the event loop
    // for up to 60 seconds.
    QSignalSpy valid(&av.GetEvents(), &EventsFromAv::ValidAvDbAssured2);
    av.Start();
    if (!valid.wait(60000))
    {
        std::fprintf(stderr, "the engine did not start on %s\n", qPrintable(system));
        return 1;
    }

    // Open, as the user has it while scanning from it.
    av.GetDialog().show();
    AntivirusTab* tab = av.GetDialog().Tab(ScanTabDevice);
    QTableWidget* rows = tab->ScanInfo()->findChild<QTableWidget*>(QStringLiteral("tblScanInfo"));
    double bestUi = 1e9;
    double bestEngine = 1e9;
    int shownRows = 0;
    for (int round = 0; round < 3; ++round)
    {
        // The log starts afresh in each round, so the size printed at the end is that of the last
        // round.
        QFile::remove(system + QStringLiteral("/AvLogs/TovarelAv.log"));
        QElapsedTimer timer;
        timer.start();
        tab->OnClickedAvStartScan();
        // Results from the scanning thread reach the dialog through this thread, so events have to
        // be served here for the scan to be seen to end.
        while (tab->IsScanRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        bestUi = std::min(bestUi, timer.nsecsElapsed() / 1e9);
        shownRows = rows ? rows->rowCount() : -1;
        bestEngine = std::min(bestEngine, EngineAlone(root, system));
    }
    // The size and the first row are read now because the replay below adds lines to this log and
    // clears the window's rows.
    const qint64 logSize = QFileInfo(system + QStringLiteral("/AvLogs/TovarelAv.log")).size();
    const QString firstRow = rows && rows->rowCount() ? rows->item(0, 0)->text() : QString();

    // The receiver's own share: the same results handed to it on this thread,
    // without the scanning thread and the hand-overs.
    QStringList paths;
    // The paths are collected before the clock starts, so the walk is not charged to the receiver.
    // They are turned into drive letter and backslash form.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QString path = it.next(); !path.startsWith(system))
            paths << drive + path.mid(root.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    QElapsedTimer receiver;
    receiver.start();
    // The tab runs, but no scan starts.
    QObject::disconnect(&av.GetDialog(), &AntivirusDlg::ODStart, nullptr, nullptr);
    tab->OnClickedAvStartScan();
    StatisticInfo counters{};
    // Called directly, so each call runs to its end on this thread and the sum holds the
    // receiver's whole work.
    for (const QString& path : paths)
        av.GetEvents().ScanProgress(false, path, QStringLiteral("[CLEAN]"), TT_CLEAN, TT_NONE, counters);
    const double receiverSeconds = receiver.nsecsElapsed() / 1e9;
    // And its parts: the scan log's lines, the scan log window's rows, the counters.
    QElapsedTimer part;
    part.start();
    for (const QString& path : paths)
        av.GetEvents().ScanLog().WriteScanEvent(false, QStringLiteral("status: 'clean' File '%1'").arg(path));
    const double logSeconds = part.nsecsElapsed() / 1e9;
    part.restart();
    // The rows of the replay go first, so the window fills from empty; the clearing is part of the
    // measured time.
    tab->ScanInfo()->Clear();
    for (const QString& path : paths)
        tab->ScanInfo()->AddRow(path, QStringLiteral("[CLEAN]"), QStringLiteral("clean"), QString());
    const double rowSeconds = part.nsecsElapsed() / 1e9;
    part.restart();
    for (const QString& path : paths)
        av.GetDialog().UpdateStatistics(path, QStringLiteral("[CLEAN]"), counters);
    const double counterSeconds = part.nsecsElapsed() / 1e9;
    // The manager stops while the host is still set. The host is a local object, so the global
    // pointer to it is cleared before it goes.
    av.Stop();
    AvUiHost::Set(nullptr);

    const int files = kFolders * kFilesPerFolder;
    std::printf("files: %d; scan log window rows: %d (first %s); scan log %lld bytes\n", files, shownRows,
                qPrintable(firstRow), static_cast<long long>(logSize));
    std::printf("device scan through dialog, receiver and log: %8.3f s %10.0f files/s\n", bestUi,
                files / bestUi);
    std::printf("engine library alone in a loop:              %8.3f s %10.0f files/s\n", bestEngine,
                files / bestEngine);
    std::printf("the receiver alone on the GUI thread: %.3f s (scan log lines %.3f s, window rows %.3f s, "
                "counters %.3f s)\n",
                receiverSeconds, logSeconds, rowSeconds, counterSeconds);
    // Each side's best round is used, and the two need not come from the same round. A dialog scan
    // of 3 s against 2 s for the engine gives 1.50.
    std::printf("ratio %.2f (goal at most 2)\n", bestUi / bestEngine);
    return 0;
}
