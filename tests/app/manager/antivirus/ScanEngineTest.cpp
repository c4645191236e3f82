// The scan engine's rules against the scripted engine: every report status in
// both modes, scan results, repeated SCAN FAILED reports, archive limits,
// instance errors and the release retries; folder walks with exclusions.
#include "CaseName.h"
#include "FakeEngine.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

using avtest::Events;
using avtest::FakeEngineTest;

// Builds one scripted report. A wstring cannot be null, so a null name is carried by the flag
// nullThreatName, and L"" stays a present but empty name. An empty part means the file itself; any
// other part names a member inside it.
fakescan::Report MakeReport(const QString& file, std::uint32_t status, const wchar_t* name = nullptr,
                            std::uint32_t type = TS_THREAT_VIRUS, const wchar_t* part = L"")
{
    fakescan::Report report;
    report.file = file.toStdWString();
    report.part = part;
    report.status = status;
    report.threatType = type;
    report.nullThreatName = name == nullptr;
    report.threatName = name ? name : L"";
    return report;
}

class ScanEngineTest : public FakeEngineTest
{
protected:
    void SetUp() override
    {
        FakeEngineTest::SetUp();
        ASSERT_TRUE(library.Initialize("", "/db"));
        // Drops the lines written by Initialize, so that a journal starts with the first call of
        // the scan. SetsTheOptionsInOrderOnce compares from the very front and depends on it.
        fakescan::ClearJournal();
        file = dir.filePath("object.exe");
        Touch(file);
    }

    static void Touch(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

    // Scans `path` on this thread; events arrive directly.
    std::uint32_t Scan(bool realTime, const QString& path, bool* keepGoing = nullptr)
    {
        // Each call builds and destroys its own engine, so the release of the instance is already
        // in the journal when Scan returns. State meant to last over several scans cannot live in
        // this object.
        ScanEngine engine(realTime);
        events.Attach(&engine, &engine, Qt::DirectConnection);
        // Empty unless a test sets it before calling Scan.
        engine.SetExcludedFolder(excluded);
        return engine.ScanPath(path.toStdWString(), nullptr, nullptr, keepGoing);
    }

    ScanLibrary library;
    QTemporaryDir dir;
    QString file;
    QString excluded;
    Events events;
};

// What one report status must lead to, the same in both modes except for the answer and the
// question, which the test derives from the mode.
struct StatusCase
{
    std::string name;
    std::uint32_t status;
    // Null where the engine names no threat.
    const wchar_t* threatName;
    ThreatTransition transition;
    int notification; // 0: none
    bool noBalloon;
    // Whether the file must still exist after the scan.
    bool fileLeft;
};

// Combines 16 statuses with both modes, which makes 32 tests.
class ScanEngineStatusTest : public ScanEngineTest,
                             public ::testing::WithParamInterface<std::tuple<StatusCase, bool>>
{
};

TEST_P(ScanEngineStatusTest, AnswersAndReportsByStatus)
{
    const auto& [row, realTime] = GetParam();
    fakescan::Current().reports[file.toStdWString()] = {MakeReport(file, row.status, row.threatName)};
    // Rename is chosen because real time answers a threat with delete: the answer in the journal
    // then shows whether it came from the user or from the mode.
    events.answer = [](FileScanAction*) { return SCAN_ACTION_RENAME; };
    EXPECT_EQ(Scan(realTime, file), 0u);

    const bool threat = row.status == TS_STATUS_INFECTED || row.status == TS_STATUS_SUSPICIOUS ||
                        row.status == TS_STATUS_HIDDEN;
    // Anything that is no threat is answered with continue. A threat is deleted unasked in real
    // time and gets the user's answer on demand.
    const std::uint32_t expected = !threat    ? SCAN_ACTION_CONTINUE
                                   : realTime ? SCAN_ACTION_DELETE
                                              : SCAN_ACTION_RENAME;
    const std::vector<std::string> journal = fakescan::Journal();
    // The journal keeps each answer as the word answer, the path and the action's number,
    // separated by blanks.
    EXPECT_NE(std::find(journal.begin(), journal.end(),
                        "answer " + file.toStdString() + " " + std::to_string(expected)),
              journal.end());
    EXPECT_EQ(events.questions.size(), threat && !realTime ? 1u : 0u);

    // A single failed scan is passed over without a result; ScanFailedThreeTimesDeletesTheFile
    // shows what repetition changes.
    const bool silentFailure = row.status == TS_STATUS_SCAN_FAILED;
    ASSERT_EQ(events.progress.size(), silentFailure ? 0u : 1u);
    if (!silentFailure)
    {
        EXPECT_EQ(events.progress[0].initial, row.transition);
        // With a single report there is no second state to move to, so only the initial transition
        // is set.
        EXPECT_EQ(events.progress[0].final, TT_NONE);
        EXPECT_EQ(events.progress[0].object, file);
        EXPECT_EQ(events.progress[0].realTime, realTime);
        EXPECT_EQ(events.progress[0].counters.objectsScanned, 1u);
    }
    // 0 stands for no notification, which lets the number serve as the condition.
    if (row.notification)
    {
        ASSERT_EQ(events.notifications.size(), 1u);
        EXPECT_EQ(events.notifications[0].type, row.notification);
        EXPECT_EQ(events.notifications[0].noBalloon, row.noBalloon);
        EXPECT_EQ(events.notifications[0].object, file.toStdWString());
    }
    else
        EXPECT_TRUE(events.notifications.empty());
    // Giving an answer does not by itself remove the file: Infected in real time is answered with
    // delete and the file still stays. Only the Deleted row expects it gone.
    EXPECT_EQ(QFile::exists(file), row.fileLeft);
}

// Hidden is shown as infected. The Odd row uses 99, a status outside the named ones, and must end
// like Unknown: skipped, with a notification but no balloon. The generator joins row and mode, as
// in CleanRealTime, to keep the names unique.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ScanEngineStatusTest,
    ::testing::Combine(
        ::testing::Values(
            StatusCase{"ScanFailed", TS_STATUS_SCAN_FAILED, nullptr, TT_NONE, 0, false, true},
            StatusCase{"Clean", TS_STATUS_CLEAN, nullptr, TT_CLEAN, 0, false, true},
            StatusCase{"Disinfected", TS_STATUS_DISINFECTED, L"V", TT_DISINFECTED, SN_DISINFECTED, false,
                       true},
            StatusCase{"Infected", TS_STATUS_INFECTED, L"V", TT_INFECTED, 0, false, true},
            StatusCase{"Suspicious", TS_STATUS_SUSPICIOUS, L"V", TT_SUSPICIOUS, 0, false, true},
            StatusCase{"Deleted", TS_STATUS_DELETED, L"V", TT_DELETED, SN_DELETED, false, false},
            StatusCase{"Moved", TS_STATUS_MOVED, L"V", TT_MOVED, SN_MOVED, false, true},
            StatusCase{"Hidden", TS_STATUS_HIDDEN, L"V", TT_INFECTED, 0, false, true},
            StatusCase{"UpdateFailed", TS_STATUS_UPDATE_FAILED, L"V", TT_ARCHIVE_REPACK_FAILED,
                       SN_ARCHIVE_NOT_UPDATED, true, true},
            StatusCase{"DeleteAfterReboot", TS_STATUS_DELETE_AFTER_REBOOT, L"V", TT_DELETION_FAILED,
                       SN_DELETE_FAILED, false, true},
            StatusCase{"PasswordProtected", TS_STATUS_PASSWORD_PROTECTED, L"V", TT_PASSWORD_PROTECTED,
                       SN_PASSWORD_PROTECTED, false, true},
            StatusCase{"MoveAfterReboot", TS_STATUS_MOVE_AFTER_REBOOT, L"V", TT_MOVE_FAILED, SN_MOVE_FAILED,
                       true, true},
            StatusCase{"Skipped", TS_STATUS_SKIPPED, nullptr, TT_SKIPPED, 0, false, true},
            StatusCase{"RepackFailed", TS_STATUS_REPACK_FAILED, nullptr, TT_ARCHIVE_REPACK_FAILED,
                       SN_ARCHIVE_NOT_UPDATED, true, true},
            StatusCase{"Unknown", TS_STATUS_UNKNOWN, nullptr, TT_SKIPPED, SN_STATUS_UNKNOWN, true, true},
            StatusCase{"Odd", 99, nullptr, TT_SKIPPED, SN_STATUS_UNKNOWN, true, true}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<StatusCase, bool>>& info)
    { return std::get<0>(info.param).name + (std::get<1>(info.param) ? "RealTime" : "OnDemand"); });

TEST(ScanEngineTextTest, StatusTexts)
{
    EXPECT_EQ(BuildStatusText(1, nullptr, 0), L"[CLEAN]");
    EXPECT_EQ(BuildStatusText(3, L"X", 0), L"[INFECTED: <virus> X]");
    // Without a name the threat part is left out altogether, whatever the type; 99 is never looked
    // at in the text.
    EXPECT_EQ(BuildStatusText(3, nullptr, 99), L"[INFECTED]");
    // An empty name is not the same as a null one: the type is still shown, with no blank left
    // after it.
    EXPECT_EQ(BuildStatusText(4, L"", 1), L"[SUSPICIOUS: <spyware>]");
    EXPECT_EQ(BuildStatusText(10, L"Enc", 0), L"[PASSWORD PROTECTED: <virus> Enc]");
    EXPECT_EQ(BuildStatusText(42, nullptr, 0), L"[unknown scan status]");
}

TEST_F(ScanEngineTest, InfectedOnDemandJoinsTheReportsOfOneObject)
{
    // Two reports on one path: the threat as found and then what became of it. They must end in
    // one result, not two.
    fakescan::Current().reports[file.toStdWString()] = {MakeReport(file, TS_STATUS_INFECTED, L"X"),
                                                        MakeReport(file, TS_STATUS_DELETED, L"X")};
    events.answer = [](FileScanAction*) { return SCAN_ACTION_DELETE; };
    EXPECT_EQ(Scan(false, file), 0u);
    // Only the infected report asks; the deleted one tells of something already done.
    EXPECT_EQ(events.questions.size(), 1u);
    ASSERT_EQ(events.progress.size(), 1u);
    // The texts of both reports are joined by -> in the order of their arrival. The initial
    // transition comes from the first report and the final one from the second.
    EXPECT_EQ(events.progress[0].status, "[INFECTED: <virus> X]->[DELETED: <virus> X]");
    EXPECT_EQ(events.progress[0].initial, TT_INFECTED);
    EXPECT_EQ(events.progress[0].final, TT_DELETED);
    // The object counts as infected once although two reports name the threat.
    EXPECT_EQ(events.progress[0].counters.infectedObjects, 1u);
    EXPECT_EQ(events.progress[0].counters.virusesFound, 1u);
    // One sum checks that the other three counters stayed at zero, so the virus was counted under
    // its own type only.
    EXPECT_EQ(events.progress[0].counters.spywareFound + events.progress[0].counters.adwareFound +
                  events.progress[0].counters.unknownThreats,
              0u);
}

TEST_F(ScanEngineTest, MembersAreObjectsOfTheirOwn)
{
    fakescan::Current().reports[file.toStdWString()] = {
        MakeReport(file, TS_STATUS_CLEAN, nullptr, 0, L"x.exe"),
        MakeReport(file, TS_STATUS_CLEAN, nullptr, 0, L"y.exe")};
    EXPECT_EQ(Scan(false, file), 0u);
    // Two results for two members; the archive adds none of its own.
    ASSERT_EQ(events.progress.size(), 2u);
    EXPECT_EQ(events.progress[0].object, file + "=>x.exe");
    EXPECT_EQ(events.progress[1].object, file + "=>y.exe");
}

TEST_F(ScanEngineTest, RenamedObjectIsReportedMovedOnce)
{
    // After the rename the second report carries the new path. It must still be joined to the
    // object that was asked about, otherwise two results would appear.
    fakescan::Current().reports[file.toStdWString()] = {MakeReport(file, TS_STATUS_INFECTED, L"X"),
                                                        MakeReport(file + ".vir", TS_STATUS_MOVED, L"X")};
    events.answer = [](FileScanAction*) { return SCAN_ACTION_RENAME; };
    EXPECT_EQ(Scan(false, file), 0u);
    ASSERT_EQ(events.notifications.size(), 1u);
    EXPECT_EQ(events.notifications[0].type, SN_MOVED);
    ASSERT_EQ(events.progress.size(), 1u);
    // The engine reports the status moved, but because the answer was rename, the final transition
    // is TT_RENAMED. The result names the new path.
    EXPECT_EQ(events.progress[0].final, TT_RENAMED);
    EXPECT_EQ(events.progress[0].object, file + ".vir");
}

TEST_F(ScanEngineTest, ScanFailedThreeTimesDeletesTheFile)
{
    fakescan::Current().reports[file.toStdWString()] = {MakeReport(file, TS_STATUS_SCAN_FAILED, L"E"),
                                                        MakeReport(file, TS_STATUS_SCAN_FAILED, L"E"),
                                                        MakeReport(file, TS_STATUS_SCAN_FAILED, L"E")};
    EXPECT_EQ(Scan(false, file), 0u);
    const std::string prefix = "answer " + file.toStdString() + " ";
    std::vector<std::string> answers;
    for (const std::string& line : fakescan::Journal())
        if (line.rfind(prefix, 0) == 0)
            answers.push_back(line.substr(prefix.size()));
    // The first two failures get the same answer and the third a different one, after which the
    // file is gone. The failures must therefore be counted across the reports of one object.
    EXPECT_EQ(answers, (std::vector<std::string>{"5", "5", "1"}));
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(events.notifications.size(), 1u);
    EXPECT_EQ(events.notifications[0].type, SN_DELETED);
    // Failed scans on their own give no result; the deletion does, and only once.
    ASSERT_EQ(events.progress.size(), 1u);
    EXPECT_EQ(events.progress[0].final, TT_DELETED);
}

// What one scan result must lead to. The error columns describe the on-demand mode, and
// realTimeSilent says whether real time keeps quiet about it.
struct ResultCase
{
    std::string name;
    ThreatScannerResult result;
    int onDemandError; // -1 none
    int code;          // AvError2's code, -1 for AvError
    bool realTimeSilent;
    // What ScanPath hands back, which is not always the engine's own result.
    std::uint32_t returned;
    // False where the scan of further files must not go on.
    bool keepGoing;
};

// Combines 11 results with both modes, which makes 22 tests.
class ScanEngineResultTest : public ScanEngineTest,
                             public ::testing::WithParamInterface<std::tuple<ResultCase, bool>>
{
};

TEST_P(ScanEngineResultTest, ReportsTheScanResult)
{
    const auto& [row, realTime] = GetParam();
    fakescan::Current().scanResults[file.toStdWString()] = row.result;
    // Starts as true, so only a result that clears it can be seen; of the rows below just Busy
    // does.
    bool keepGoing = true;
    EXPECT_EQ(Scan(realTime, file, &keepGoing), row.returned);
    EXPECT_EQ(keepGoing, row.keepGoing);
    // An error can be absent for two reasons: the row has none in either mode, or the mode is real
    // time and the row is silent there.
    if (row.onDemandError < 0 || (realTime && row.realTimeSilent))
        EXPECT_TRUE(events.errors.empty());
    else
    {
        ASSERT_EQ(events.errors.size(), 1u);
        EXPECT_EQ(events.errors[0].first, row.onDemandError);
        EXPECT_EQ(events.errors[0].second, row.code);
    }
}

// FileOpen is silent in real time because the file will be tried again, and reported on demand.
// NotAccessible is the one row turned into a plain 0. Busy alone ends the run. A result with no
// error of its own travels as a number in an int, so 0xC0000123 arrives as -1073741533, which is
// why the rows cast it.
INSTANTIATE_TEST_SUITE_P(
    Results, ScanEngineResultTest,
    ::testing::Combine(
        ::testing::Values(
            ResultCase{"ScanFailed", TS_E_SCAN_FAILED, AV_ERR_SCAN_FAILED, -1, false, TS_E_SCAN_FAILED, true},
            ResultCase{"FileOpen", TS_E_FILE_OPEN, AV_ERR_SCAN_CODE, static_cast<int>(TS_E_FILE_OPEN), true,
                       TS_E_FILE_OPEN, true},
            ResultCase{"NotAccessible", TS_E_FILE_NOT_ACCESSIBLE, -1, -1, true, 0, true},
            ResultCase{"Disinfect", TS_E_DISINFECTION_FAILED, AV_ERR_DISINFECT_FAILED, -1, false,
                       TS_E_DISINFECTION_FAILED, true},
            ResultCase{"Busy", TS_E_INSTANCE_BUSY, AV_ERR_ENGINE_BUSY, -1, false, TS_E_INSTANCE_BUSY, false},
            ResultCase{"Stopped", TS_S_SCAN_STOPPED, AV_ERR_SCAN_STOPPED, -1, false, TS_S_SCAN_STOPPED, true},
            ResultCase{"Internal", TS_S_INTERNAL_ERROR, AV_ERR_INTERNAL, -1, false, TS_S_INTERNAL_ERROR,
                       true},
            ResultCase{"MaxFiles", TS_S_MAX_FILES, AV_ERR_MAX_FILES, -1, false, TS_S_MAX_FILES, true},
            ResultCase{"MaxDepth", TS_S_MAX_ARCHIVE_DEPTH, AV_ERR_MAX_ARCHIVE_LEVELS, -1, false,
                       TS_S_MAX_ARCHIVE_DEPTH, true},
            ResultCase{"MaxBytes", TS_S_MAX_SCAN_BYTES, AV_ERR_MAX_SCAN_BYTES, -1, false, TS_S_MAX_SCAN_BYTES,
                       true},
            ResultCase{"Other", 0xC0000123u, AV_ERR_SCAN_CODE, static_cast<int>(0xC0000123u), false,
                       0xC0000123u, true}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ResultCase, bool>>& info)
    { return std::get<0>(info.param).name + (std::get<1>(info.param) ? "RealTime" : "OnDemand"); });

TEST_F(ScanEngineTest, ArchiveBombAtALimitIsRenamedWithoutAnError)
{
    fakescan::Current().reports[file.toStdWString()] = {
        MakeReport(file, TS_STATUS_INFECTED, L"Bomb", TS_THREAT_ARCHBOMB)};
    // Without the report above, this result raises AV_ERR_MAX_ARCHIVE_LEVELS, as the MaxDepth row
    // shows. Here the user has already been asked about the archive bomb, so the limit must not be
    // reported a second time.
    fakescan::Current().scanResults[file.toStdWString()] = TS_S_MAX_ARCHIVE_DEPTH;
    events.answer = [](FileScanAction*) { return SCAN_ACTION_RENAME; };
    // The error is held back, but the caller still gets the engine's result.
    EXPECT_EQ(Scan(false, file), TS_S_MAX_ARCHIVE_DEPTH);
    EXPECT_TRUE(events.errors.empty());
    // No moved report is scripted, yet the file must carry the new name on the disk and the result
    // must say renamed.
    EXPECT_TRUE(QFile::exists(file + ".vir"));
    ASSERT_EQ(events.progress.size(), 1u);
    EXPECT_EQ(events.progress[0].final, TT_RENAMED);
}

TEST_F(ScanEngineTest, MissingPathIsSkipped)
{
    // A path that is gone counts as nothing to do: 0 and no event, not an error.
    EXPECT_EQ(Scan(false, dir.filePath("gone")), 0u);
    EXPECT_TRUE(events.progress.empty());
    EXPECT_TRUE(events.errors.empty());
}

// One failure while an instance is set up, either in creating it or in setting an option; the
// other field is 0. The code is -1 where the error says everything by itself.
struct InstanceCase
{
    std::string name;
    ThreatScannerResult create;
    ThreatScannerResult option;
    int error;
    int code;
};

class ScanEngineInstanceTest : public ScanEngineTest, public ::testing::WithParamInterface<InstanceCase>
{
};

TEST_P(ScanEngineInstanceTest, SetUpFailureIsReported)
{
    fakescan::Current().createResult = GetParam().create;
    if (GetParam().option)
        fakescan::Current().optionResults[TS_OPTION_SCAN_EMAILS] = GetParam().option;
    // Creation comes before the options, so its failure is the one returned if there is one.
    const ThreatScannerResult expected = GetParam().create ? GetParam().create : GetParam().option;
    EXPECT_EQ(Scan(false, file), expected);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].first, GetParam().error);
    EXPECT_EQ(events.errors[0].second, GetParam().code);
    // Matters most for OptionRefused: the instance already exists when the option fails and must
    // still be released.
    EXPECT_EQ(fakescan::LiveInstances(), 0);

    // Real time: only the first instance error of the run is shown.
    events.errors.clear();
    // Each Scan builds a new engine, so the note that an error was already shown has to outlive a
    // single engine object.
    Scan(true, file);
    Scan(true, file);
    EXPECT_EQ(events.errors.size(), 1u);
}

// The first four results have errors of their own. OtherCode and OptionRefused end in the general
// error, which carries the engine's number, so the two can be told apart only by that code.
INSTANTIATE_TEST_SUITE_P(
    Errors, ScanEngineInstanceTest,
    ::testing::Values(
        InstanceCase{"NoMemory", TS_E_OUT_OF_MEMORY, 0, AV_ERR_NO_MEMORY, -1},
        InstanceCase{"SharedMemory", TS_E_SHAREDMEM_MAPPING, 0, AV_ERR_SHAREDMEM_MAPPING, -1},
        InstanceCase{"InitRequired", TS_E_INIT_REQUIRED, 0, AV_ERR_INIT_REQUIRED, -1},
        InstanceCase{"Busy", TS_E_INSTANCE_BUSY, 0, AV_ERR_INSTANCE_BUSY, -1},
        InstanceCase{"OtherCode", 0xC0000777u, 0, AV_ERR_INSTANCE_CODE, static_cast<int>(0xC0000777u)},
        InstanceCase{"OptionRefused", 0, 0xC0000042u, AV_ERR_INSTANCE_CODE, static_cast<int>(0xC0000042u)}),
    tbmtest::CaseName());

TEST_F(ScanEngineTest, SetsTheOptionsInOrderOnce)
{
    Scan(false, file);
    std::vector<std::string> expected = {"CreateInstance",      "SetScanCallback2",  "SetIntOption 4081 1",
                                         "SetIntOption 26 1",   "SetIntOption 27 1", "SetIntOption 25 1",
                                         "SetIntOption 4080 1", "SetIntOption 71 0"};
    const std::vector<std::string> journal = fakescan::Journal();
    // Guards the range below: begin() + 8 on a shorter journal would run past its end.
    ASSERT_GE(journal.size(), expected.size());
    // Only the front is compared, because the calls of the scan itself follow the set-up.
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + expected.size()), expected);
}

TEST_F(ScanEngineTest, ReleaseRetriesABusyInstanceWithTheStopOption)
{
    // Taken one after the other: the first release finds the instance busy and the second
    // succeeds.
    fakescan::Current().destroyResults = {TS_E_INSTANCE_BUSY, TS_OK};
    Scan(false, file);
    const std::vector<std::string> journal = fakescan::Journal();
    // The release is the last thing a scan does, so its calls are the last three lines. They show
    // that the option is set between the two tries, not before the first.
    const std::vector<std::string> tail(journal.end() - 3, journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"DestroyInstance", "SetIntOption 56 1", "DestroyInstance"}));
    // A release that succeeds on a retry is no failure for the user.
    EXPECT_TRUE(events.errors.empty());
    EXPECT_EQ(fakescan::LiveInstances(), 0);
}

TEST_F(ScanEngineTest, ReleaseGivesUpAfterSevenTriesWithOneError)
{
    // The pauses between the tries run on this clock, so the test does not really sleep and can
    // read their sum.
    auto clock = std::make_shared<platform::ManualClock>();
    auto previous = platform::Clock::install(clock);
    // Eight results for eight calls: were there fewer, a late try could succeed and the count
    // below would prove nothing.
    fakescan::Current().destroyResults.assign(8, 0xC0000005u);
    Scan(false, file);
    // Put back before the first assertion, so that a failing ASSERT cannot leave the manual clock
    // to the tests that follow.
    platform::Clock::install(previous);
    int destroys = 0;
    for (const std::string& line : fakescan::Journal())
        destroys += line == "DestroyInstance";
    EXPECT_EQ(destroys, 8) << "seven tries and the handle's own last one";
    // Seven tries have six gaps between them; 6000 ms is 1000 ms for each, and nothing is waited
    // after the last.
    EXPECT_EQ(clock->sleptMs(), 6000u);
    // Eight failed calls, but a single error for the user.
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0],
              std::make_pair(static_cast<int>(AV_ERR_INSTANCE_CODE), static_cast<int>(0xC0000005u)));
}

TEST_F(ScanEngineTest, FolderWalkScansFilesAndSkipsHiddenFoldersAndTheExclusion)
{
    const QString root = dir.filePath("tree");
    for (const char* folder : {"a", ".hidden", "SYSTEM", "SYSTEM/AvLogs", "SYSTEMX", "System backup"})
        QDir().mkpath(root + "/" + folder);
    for (const char* name : {"top.txt", ".dot.txt", "a/in.txt", ".hidden/h.txt", "SYSTEM/s.txt",
                             "SYSTEM/AvLogs/l.txt", "SYSTEMX/x.txt", "System backup/b.txt"})
        Touch(root + "/" + name);
    // Opening a pipe nobody writes to would block the scan, so the walk must leave out what is not
    // a regular file.
    ASSERT_EQ(::mkfifo((root + "/pipe").toLocal8Bit().constData(), 0600), 0);
    // The link's target lies in the same tree; following it would scan top.txt under a second
    // name.
    ASSERT_EQ(QFile::link(root + "/top.txt", root + "/link.txt"), true);
    // Written in lower case and with a backslash on purpose: the exclusion must match SYSTEM
    // whatever the case and the separator.
    excluded = root + "\\system";
    Scan(false, root);
    QStringList scanned;
    for (const std::string& line : fakescan::Journal())
        if (line.rfind("ScanObject ", 0) == 0)
            scanned << QString::fromStdString(line.substr(11)).mid(root.size() + 1).replace('\\', '/');
    scanned.sort();
    // A leading dot excludes folders but not files: .dot.txt is here and .hidden/h.txt is not. The
    // list is sorted because the order of a directory walk is not fixed, and capital Y comes
    // before small y, hence SYSTEMX before System backup.
    EXPECT_EQ(scanned,
              (QStringList{".dot.txt", "SYSTEMX/x.txt", "System backup/b.txt", "a/in.txt", "top.txt"}));
}

// A folder outside every drive letter is named in the host's notation down
// to its files: one notation in every event and so in the scan log.
TEST_F(ScanEngineTest, AHostFolderKeepsTheHostsNotationBelowIt)
{
    const QString root = dir.filePath("outside");
    QDir().mkpath(root + "/sub");
    Touch(root + "/o.com");
    Touch(root + "/sub/p.com");
    Scan(false, root);
    QStringList objects;
    // Read from the events and not from the journal, as the notation shown to the user is what
    // counts here.
    for (const Events::Progress& progress : events.progress)
        objects << progress.object;
    objects.sort();
    EXPECT_EQ(objects, (QStringList{root + "/o.com", root + "/sub/p.com"}));
}

TEST_F(ScanEngineTest, ExclusionIsTheFolderAndBelowOnly)
{
    struct Row
    {
        const char* path;
        bool inside;
    };
    for (const Row& row : {Row{"E:\\SYSTEM", true}, Row{"E:\\system\\AvLogs", true}, Row{"E:/SYSTEM/x", true},
                           Row{"E:\\SYSTEMX", false}, Row{"E:\\System backup", false}, Row{"E:\\", false}})
        EXPECT_EQ(ScanEngine::IsInFolder(row.path, "E:\\SYSTEM\\"), row.inside) << row.path;
}

// Stop callback that says go on for two calls. It raises the counter first and then compares, so a
// counter starting at 0 gives true at 1 and 2 and false from the third call on. The int behind
// context must live as long as the scan.
bool StopAfterTwo(void* context)
{
    return ++*static_cast<int*>(context) <= 2;
}

TEST_F(ScanEngineTest, StopEndsALargeFolderBeforeTheNextFile)
{
    const QString root = dir.filePath("big");
    QDir().mkpath(root);
    for (int i = 0; i < 50; ++i)
        Touch(root + QString("/f%1").arg(i));
    ScanEngine engine(false);
    int asked = 0;
    // The counter is local to the test, which is enough because ScanPath works on this thread and
    // has returned before it is read. Null is passed for the keep-going flag, which this test does
    // not need.
    engine.ScanPath(root.toStdWString(), &StopAfterTwo, &asked, nullptr);
    int scanned = 0;
    for (const std::string& line : fakescan::Journal())
        scanned += line.rfind("ScanObject ", 0) == 0;
    // An upper limit and not an exact number: a question asked elsewhere than before a file would
    // use up one of the two.
    EXPECT_LE(scanned, 2);
}

TEST_F(ScanEngineTest, StopDuringAReportAborts)
{
    // Two threats on the same file, so that the stop can fall between their reports while the
    // engine is still inside one scan.
    fakescan::Current().reports[file.toStdWString()] = {MakeReport(file, TS_STATUS_INFECTED, L"X"),
                                                        MakeReport(file, TS_STATUS_INFECTED, L"X")};
    ScanEngine engine(false);
    events.Attach(&engine, &engine, Qt::DirectConnection);
    int asked = 1; // the next question is the third: false
    engine.ScanPath(file.toStdWString(), &StopAfterTwo, &asked, nullptr);
    const std::string prefix = "answer " + file.toStdString() + " ";
    std::vector<std::string> answers;
    for (const std::string& line : fakescan::Journal())
        if (line.rfind(prefix, 0) == 0)
            answers.push_back(line.substr(prefix.size()));
    // From a counter of 1, one call still returns true (2 <= 2) and the next returns false (3 <=
    // 2). The first report gets the ordinary answer 1; the second, after the stop, gets 2,
    // although it is just as infected.
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "2"}));
}

} // namespace
