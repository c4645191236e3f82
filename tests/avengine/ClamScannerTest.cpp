// The engine library over libclamav, with signatures the test writes: what it
// reports for each kind of file, what each answer does to the file, and how
// initialisation fails.
#include "AvTestFiles.h"
#include "CaseName.h"
#include "ThreatScanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// Owns copies of a report's texts, so the tests can read them after the callback and the scan have
// returned.
struct Seen
{
    std::wstring file, part, subPart, name;
    std::uint32_t status = 0;
};

// Travels through the engine as the callback's context pointer. It records reports in the order
// they arrive and gives the same answer to each, so a test sets `answer` before it scans.
struct Listener
{
    std::vector<Seen> reports;
    std::uint32_t answer = TS_ANSWER_CONTINUE;

    // Static, because the engine takes a plain function pointer; the object comes back through
    // `context`.
    static void Callback(const ThreatScannerReport* report, std::uint32_t* answer, void* context)
    {
        auto* self = static_cast<Listener*>(context);
        Seen seen;
        // A report may leave a text null, and a wstring built from null is undefined, so null is
        // stored as empty. The tables below therefore write "" for a missing part or name.
        seen.file = report->file ? report->file : L"";
        seen.part = report->part ? report->part : L"";
        seen.subPart = report->subPart ? report->subPart : L"";
        seen.name = report->threatName ? report->threatName : L"";
        seen.status = report->status;
        self->reports.push_back(seen);
        *answer = self->answer;
    }
};

// Shared by the whole program and not emptied by the fixture, so a test that looks at the messages
// clears them first.
std::vector<std::string> g_messages;
int EventCallback(void*, std::uint32_t event, void* data, std::uint32_t*)
{
    // The data pointer is read as text for message events alone; for another event it is left
    // untouched.
    if (event == TS_EVENT_MESSAGE && data)
        g_messages.push_back(static_cast<const char*>(data));
    return 0;
}

// Gives each test its own folder and an engine that is shut down afterwards. The order within a
// test is: write signatures into `db`, call Init, write a sample into `files`, then Scan.
class ClamScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here also keeps the test body from running, so nothing is written
        // outside a valid temporary folder.
        ASSERT_TRUE(dir.isValid());
        // `db` is just named here and not created, which lets the failure test start from a folder
        // that is absent or empty.
        db = dir.filePath("db");
        files = dir.filePath("files");
        QDir().mkpath(files);
    }
    // The engine's state is global to the process, so it is shut down after each test, even one
    // whose Init failed or that already shut it down itself.
    void TearDown() override { ThreatScanner_Uninitialize(); }

    ThreatScannerResult Init(const QString& folder)
    {
        // Zeroing first leaves the fields not set below at zero or null.
        ThreatScannerConfig config{};
        config.size = sizeof config;
        config.eventCallback = EventCallback;
        return ThreatScanner_InitializeEx(folder.toStdWString().c_str(), L"", 0, &config);
    }

    // Scans one file with a fresh instance, answering every report `answer`.
    ThreatScannerResult Scan(const QString& path, Listener& listener)
    {
        // EXPECT is used throughout because this method returns a value, which ASSERT does not
        // allow; the caller compares the scan's result.
        ThreatScannerHandle handle = nullptr;
        EXPECT_EQ(ThreatScanner_CreateInstance(&handle), TS_OK);
        EXPECT_EQ(ThreatScanner_SetScanCallback2(handle, &Listener::Callback, &listener), TS_OK);
        // The scan's three output values are required arguments, but these tests judge by the
        // reports and the result alone.
        std::uint32_t a, b, c;
        const std::wstring wide = path.toStdWString();
        const ThreatScannerResult result =
            ThreatScanner_ScanObject(handle, 0, wide.c_str(), 0, &a, &b, &c, ::getpid(), wide.c_str());
        // Must succeed after each scan, whatever the answer was: a scan that stayed marked as
        // running would make this fail as busy.
        EXPECT_EQ(ThreatScanner_DestroyInstance(handle), TS_OK);
        return result;
    }

    QTemporaryDir dir;
    QString db, files;
};

// One row of the table below. `contents` is a function so that a sample, such as a nested zip, is
// built when its own test runs and not when the table is registered.
struct FileCase
{
    std::string name;
    std::function<QByteArray()> contents;
    std::uint32_t status;
    const char* threat;  // expected threat name ("" none)
    const char* part;    // first member
    const char* subPart; // innermost member
};

class ClamScannerFileTest : public ClamScannerTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(ClamScannerFileTest, ReportsOnceWithTheMembers)
{
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    const QString path = files + "/sample.bin";
    ASSERT_TRUE(avtest::WriteFile(path, GetParam().contents()));
    Listener listener;
    EXPECT_EQ(Scan(path, listener), TS_OK);
    // Exactly one report is expected for a clean file too, and an infected member of a zip does
    // not bring a second one for the archive around it.
    ASSERT_EQ(listener.reports.size(), 1u);
    const Seen& seen = listener.reports[0];
    EXPECT_EQ(seen.status, GetParam().status);
    EXPECT_EQ(seen.file, path.toStdWString());
    EXPECT_EQ(seen.name, QString(GetParam().threat).toStdWString());
    EXPECT_EQ(seen.part, QString(GetParam().part).toStdWString());
    EXPECT_EQ(seen.subPart, QString(GetParam().subPart).toStdWString());
    EXPECT_TRUE(QFile::exists(path)) << "continue leaves the file";
}

// libclamav appends ".UNOFFICIAL" to names from signature files that are not part of its signed
// databases, so the hash signature written as "Tbm.Test.Hash" is expected as
// "Tbm.Test.Hash.UNOFFICIAL".
INSTANTIATE_TEST_SUITE_P(
    Files, ClamScannerFileTest,
    ::testing::Values(
        FileCase{"Clean", [] { return QByteArray("nothing to see here\n"); }, TS_STATUS_CLEAN, "", "", ""},
        FileCase{"Hash", [] { return avtest::kHashedBody; }, TS_STATUS_INFECTED, "Tbm.Test.Hash.UNOFFICIAL",
                 "", ""},
        FileCase{"Body", [] { return "prefix " + avtest::kBodyMarker + " suffix"; }, TS_STATUS_INFECTED,
                 "Tbm.Test.Body.UNOFFICIAL", "", ""},
        FileCase{
            "Member",
            [] {
                // The clean member comes first, so a report that simply named the first member
                // would fail the row.
                return avtest::MakeZip({{"readme.txt", "plain"}, {"bad.txt", "x " + avtest::kBodyMarker}});
            },
            TS_STATUS_INFECTED, "Tbm.Test.Body.UNOFFICIAL", "bad.txt", ""},
        FileCase{
            "NestedMember",
            [] {
                // The innermost file holds exactly the hashed text, as a hash signature needs; the
                // outer zip's member becomes `part` and the inner one's `subPart`.
                return avtest::MakeZip({{"inner.zip", avtest::MakeZip({{"deep.txt", avtest::kHashedBody}})}});
            },
            TS_STATUS_INFECTED, "Tbm.Test.Hash.UNOFFICIAL", "inner.zip", "deep.txt"},
        FileCase{"Encrypted",
                 [] {
                     // The contents cannot be read without the password, so the file has a status
                     // of its own instead of clean or infected, and no member is named.
                     return avtest::MakeZip({{"secret.txt", "hidden words"}}, "pw");
                 },
                 TS_STATUS_PASSWORD_PROTECTED, "Heuristics.Encrypted.Zip", "", ""}),
    tbmtest::CaseName());

// One answer with all it should cause: the scan's result, the statuses in order, and which of the
// original and its ".vir" copy exist afterwards. `virPresent` puts a ".vir" file there before the
// scan.
struct AnswerCase
{
    std::string name;
    std::uint32_t answer;
    bool virPresent;
    ThreatScannerResult result;
    std::vector<std::uint32_t> statuses;
    bool originalLeft;
    bool virLeft;
};

class ClamScannerAnswerTest : public ClamScannerTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ClamScannerAnswerTest, CarriesOutTheAnswerOnce)
{
    const AnswerCase& row = GetParam();
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    const QString path = files + "/infected.exe";
    ASSERT_TRUE(avtest::WriteFile(path, avtest::kHashedBody));
    if (row.virPresent)
    {
        // Takes the name that a rename would use, so the engine has to choose between replacing
        // this file and leaving the infected one in place.
        ASSERT_TRUE(avtest::WriteFile(path + ".vir", "older capture"));
    }
    Listener listener;
    listener.answer = row.answer;
    EXPECT_EQ(Scan(path, listener), row.result);
    std::vector<std::uint32_t> statuses;
    for (const Seen& seen : listener.reports)
        statuses.push_back(seen.status);
    // Compares number and order as well: the finding comes first and its outcome second, and the
    // listener's same answer to that second report must not start another action.
    EXPECT_EQ(statuses, row.statuses);
    EXPECT_EQ(QFile::exists(path), row.originalLeft);
    EXPECT_EQ(QFile::exists(path + ".vir"), row.virLeft);
    if (row.virPresent)
    {
        QFile older(path + ".vir");
        ASSERT_TRUE(older.open(QIODevice::ReadOnly));
        EXPECT_EQ(older.readAll(), QByteArray("older capture")) << "a rename never replaces a file";
    }
    // After a rename the last report carries the new path, through which a listener can find the
    // file. With the name already taken nothing moved, so that row is left out.
    if (row.answer == TS_ANSWER_RENAME && !row.virPresent)
    {
        EXPECT_EQ(listener.reports.back().file, (path + ".vir").toStdWString());
    }
}

// Two rows need care. RenameOverExisting ends with both files in place and the status
// TS_STATUS_MOVE_AFTER_REBOOT, although the scan returns TS_OK. Disinfect removes the file and
// reports it deleted, yet the scan returns TS_E_DISINFECTION_FAILED, because the file was not
// cured.
INSTANTIATE_TEST_SUITE_P(
    Answers, ClamScannerAnswerTest,
    ::testing::Values(
        AnswerCase{"Continue", TS_ANSWER_CONTINUE, false, TS_OK, {TS_STATUS_INFECTED}, true, false},
        AnswerCase{"Zero", 0, false, TS_OK, {TS_STATUS_INFECTED}, true, false},
        AnswerCase{"Abort", TS_ANSWER_ABORT, false, TS_S_SCAN_STOPPED, {TS_STATUS_INFECTED}, true, false},
        AnswerCase{
            "Rename", TS_ANSWER_RENAME, false, TS_OK, {TS_STATUS_INFECTED, TS_STATUS_MOVED}, false, true},
        AnswerCase{"RenameOverExisting",
                   TS_ANSWER_RENAME,
                   true,
                   TS_OK,
                   {TS_STATUS_INFECTED, TS_STATUS_MOVE_AFTER_REBOOT},
                   true,
                   true},
        AnswerCase{
            "Delete", TS_ANSWER_DELETE, false, TS_OK, {TS_STATUS_INFECTED, TS_STATUS_DELETED}, false, false},
        AnswerCase{"Disinfect",
                   TS_ANSWER_DISINFECT,
                   false,
                   TS_E_DISINFECTION_FAILED,
                   {TS_STATUS_INFECTED, TS_STATUS_DELETED},
                   false,
                   false}),
    tbmtest::CaseName());

// An infected member is removed from a zip and the clean ones stay; the
// archive goes whole only when nothing else is in it, and an archive that
// cannot be rewritten is kept as it is.
struct ArchiveCase
{
    std::string name;
    std::function<QByteArray()> contents;
    std::uint32_t answer;
    ThreatScannerResult result;
    // status, then the object's members as "part" or "part=>subPart"
    std::vector<std::pair<std::uint32_t, std::string>> reports;
    // Names must be in sorted order, since they are compared with a sorted listing. Rows with
    // `unchanged` set put "kept" here merely to make the list non-empty; that text is not compared
    // with anything.
    std::vector<std::string> left; // the members kept; empty: the file is gone
    // Asks for the same bytes as before, which is stricter than the same members and also works
    // for a tar, which the zip listing cannot read.
    bool unchanged;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const ArchiveCase& row, std::ostream* out)
{
    *out << row.name;
}

class ClamScannerArchiveTest : public ClamScannerTest, public ::testing::WithParamInterface<ArchiveCase>
{
};

TEST_P(ClamScannerArchiveTest, RemovesOnlyWhatIsInfected)
{
    const ArchiveCase& row = GetParam();
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    const QString path = files + "/archive.bin";
    // Built once and held, so that the `unchanged` rows compare with the very bytes that were
    // written.
    const QByteArray original = row.contents();
    ASSERT_TRUE(avtest::WriteFile(path, original));
    Listener listener;
    listener.answer = row.answer;
    EXPECT_EQ(Scan(path, listener), row.result);
    std::vector<std::pair<std::uint32_t, std::string>> reports;
    for (const Seen& seen : listener.reports)
    {
        // Joins the members as the table writes them: part "inner.zip" and subPart "deep.com" give
        // "inner.zip=>deep.com". A report about the whole file has neither and gives "".
        std::wstring object = seen.part;
        if (!seen.subPart.empty())
            object += L"=>" + seen.subPart;
        reports.emplace_back(seen.status, QString::fromStdWString(object).toStdString());
        // Even for a member deep inside, the file named is the outer archive on disk.
        EXPECT_EQ(seen.file, path.toStdWString());
    }
    EXPECT_EQ(reports, row.reports);
    // An empty list means that the archive itself had to go, so nothing is left to open.
    if (row.left.empty())
    {
        EXPECT_FALSE(QFile::exists(path));
        return;
    }
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray bytes = kept.readAll();
    if (row.unchanged)
    {
        EXPECT_EQ(bytes, original);
        return;
    }
    // Reading the result back as a zip also proves that the rewritten archive is valid, at both
    // levels: a member of an inner zip is listed as "inner.zip/keep.txt".
    EXPECT_EQ(avtest::ZipListing(bytes), row.left);
}

// Shared by the delete, disinfect and continue rows, so they differ in the answer alone.
QByteArray ZipWithClean()
{
    return avtest::MakeZip({{"readme.txt", "plain words"}, {"eicar.com", avtest::TestVirus()}});
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ClamScannerArchiveTest,
    ::testing::Values(
        ArchiveCase{"DeleteKeepsTheCleanMember",
                    ZipWithClean,
                    TS_ANSWER_DELETE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "eicar.com"}, {TS_STATUS_DELETED, "eicar.com"}},
                    {"readme.txt"},
                    false},
        ArchiveCase{"DisinfectKeepsTheCleanMember",
                    ZipWithClean,
                    TS_ANSWER_DISINFECT,
                    TS_E_DISINFECTION_FAILED,
                    {{TS_STATUS_INFECTED, "eicar.com"}, {TS_STATUS_DELETED, "eicar.com"}},
                    {"readme.txt"},
                    false},
        ArchiveCase{"EveryInfectedMember",
                    []
                    {
                        // Infected members stand on both sides of the clean one, so stopping after
                        // the first removal would leave "dir/c.txt" behind. The reports come in
                        // pairs, each finding followed by its own removal.
                        return avtest::MakeZip({{"a.com", avtest::TestVirus()},
                                                {"b.txt", "clean"},
                                                {"dir/c.txt", avtest::kHashedBody}});
                    },
                    TS_ANSWER_DELETE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "a.com"},
                     {TS_STATUS_DELETED, "a.com"},
                     // the engine names a member by its last part; the
                     // removal by its whole name
                     {TS_STATUS_INFECTED, "c.txt"},
                     {TS_STATUS_DELETED, "dir/c.txt"}},
                    {"b.txt"},
                    false},
        ArchiveCase{"MemberOfANestedZip",
                    []
                    {
                        // Both levels hold a clean member, so the removal has to rewrite the inner
                        // zip and then the outer one around it, losing neither "keep.txt" nor
                        // "notes.txt".
                        return avtest::MakeZip(
                            {{"notes.txt", "outer"},
                             {"inner.zip",
                              avtest::MakeZip({{"keep.txt", "inner"}, {"deep.com", avtest::TestVirus()}})}});
                    },
                    TS_ANSWER_DELETE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "inner.zip=>deep.com"}, {TS_STATUS_DELETED, "inner.zip=>deep.com"}},
                    {"inner.zip/keep.txt", "notes.txt"},
                    false},
        ArchiveCase{"NestedZipLeftEmptyGoesWhole",
                    []
                    {
                        // Taking "deep.com" out would leave the inner zip empty, so that zip is
                        // removed as a member of the outer one. The deletion is therefore reported
                        // for "inner.zip", while the finding still names "inner.zip=>deep.com".
                        return avtest::MakeZip(
                            {{"notes.txt", "outer"},
                             {"inner.zip", avtest::MakeZip({{"deep.com", avtest::TestVirus()}})}});
                    },
                    TS_ANSWER_DELETE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "inner.zip=>deep.com"}, {TS_STATUS_DELETED, "inner.zip"}},
                    {"notes.txt"},
                    false},
        ArchiveCase{"OnlyMemberDeletesTheArchive",
                    [] {
                        // The same rule one level up: with no other member the file on disk is
                        // deleted, and its report names no member.
                        return avtest::MakeZip({{"eicar.com", avtest::TestVirus()}});
                    },
                    TS_ANSWER_DELETE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "eicar.com"}, {TS_STATUS_DELETED, ""}},
                    {},
                    false},
        ArchiveCase{
            "TarIsKept",
            [] {
                // The infected member is found in a tar, but the engine does not rewrite that
                // format. The listener learns this from TS_STATUS_REPACK_FAILED, as the scan
                // itself still returns TS_OK.
                return avtest::MakeTar({{"readme.txt", "plain words"}, {"eicar.com", avtest::TestVirus()}});
            },
            TS_ANSWER_DELETE,
            TS_OK,
            {{TS_STATUS_INFECTED, "eicar.com"}, {TS_STATUS_REPACK_FAILED, "eicar.com"}},
            {"kept"},
            true},
        ArchiveCase{"ContinueChangesNothing",
                    ZipWithClean,
                    TS_ANSWER_CONTINUE,
                    TS_OK,
                    {{TS_STATUS_INFECTED, "eicar.com"}},
                    {"kept"},
                    true}),
    tbmtest::CaseName());

TEST_F(ClamScannerTest, RefusesWhatIsNotARegularFileWithoutBlocking)
{
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    const QString fifo = files + "/pipe";
    // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString loop = files + "/loop";
    // A link that points to itself, which no open can resolve.
    ASSERT_EQ(::symlink("loop", loop.toLocal8Bit().constData()), 0);
    const QString link = files + "/link";
    ASSERT_TRUE(avtest::WriteFile(files + "/target", avtest::kHashedBody));
    // The target is an infected regular file, so following the link would produce a report; the
    // empty report list below shows that it was not followed.
    ASSERT_EQ(::symlink("target", link.toLocal8Bit().constData()), 0);

    for (const QString& path : {fifo, loop, link, files})
    {
        Listener listener;
        EXPECT_EQ(Scan(path, listener), TS_E_FILE_NOT_ACCESSIBLE) << path.toStdString();
        EXPECT_TRUE(listener.reports.empty());
    }
    // A path that does not exist has another code than one that exists but is refused, so callers
    // can tell the two apart.
    Listener listener;
    EXPECT_EQ(Scan(files + "/missing", listener), TS_E_FILE_OPEN);
}

TEST_F(ClamScannerTest, KeepsNamesOutsideAsciiWhateverTheLocale)
{
    // The signature folder has a name outside ASCII as well, so both the path given to Init and
    // the path given to the scan have to survive the conversion from wide characters.
    avtest::WriteSignatures(db + QString::fromUtf8("/Sign\u00e4turen"));
    ASSERT_EQ(Init(db + QString::fromUtf8("/Sign\u00e4turen")), TS_OK);
    const QString path = files + QString::fromUtf8("/\u00fcbel \u65e5\u672c.txt");
    ASSERT_TRUE(avtest::WriteFile(path, avtest::kHashedBody));
    Listener listener;
    // Renaming makes the engine build a new path from the name, so a lossy conversion would show
    // on disk and not just in the report.
    listener.answer = TS_ANSWER_RENAME;
    EXPECT_EQ(Scan(path, listener), TS_OK);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.reports[0].file, path.toStdWString());
    EXPECT_TRUE(QFile::exists(path + ".vir"));
}

TEST_F(ClamScannerTest, ReadsThePluginsFolderToo)
{
    // This also creates `db`, which gets no signatures of its own: Init succeeds on the strength
    // of the subfolder alone, and the marker below occurs in no other signature.
    QDir().mkpath(db + "/Plugins");
    avtest::WriteFile(db + "/Plugins/extra.ndb",
                      QByteArray("Tbm.Test.Plugin:0:*:") + QByteArray("PLUGIN-ONLY-MARKER").toHex() + "\n");
    ASSERT_EQ(Init(db), TS_OK);
    const QString path = files + "/p.txt";
    avtest::WriteFile(path, "xx PLUGIN-ONLY-MARKER xx");
    Listener listener;
    EXPECT_EQ(Scan(path, listener), TS_OK);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].status, TS_STATUS_INFECTED);
}

TEST_F(ClamScannerTest, InitialisationFailuresNameTheirCause)
{
    // The steps build on each other: the folder is absent, then empty, then holds a file that
    // cannot be parsed. The first two share one code, and the last has its own.
    EXPECT_EQ(Init(dir.filePath("absent")), TS_E_FILE_OPEN);
    QDir().mkpath(db);
    EXPECT_EQ(Init(db), TS_E_FILE_OPEN) << "no signatures";
    avtest::WriteFile(db + "/broken.ndb", "this is not a signature line\n");
    // Drops messages left by earlier calls, so that what is found below comes from the malformed
    // file.
    g_messages.clear();
    EXPECT_EQ(Init(db), TS_E_DATABASE_MALFORMED);
    EXPECT_FALSE(g_messages.empty()) << "the engine's complaint reaches the event callback";
    // A failed Init leaves no engine behind, so making an instance is refused as if Init had not
    // been called.
    ThreatScannerHandle handle = nullptr;
    EXPECT_EQ(ThreatScanner_CreateInstance(&handle), TS_E_INIT_REQUIRED);
}

TEST_F(ClamScannerTest, ShutdownKeepsTheSignaturesOfLiveInstances)
{
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    ThreatScannerHandle handle = nullptr;
    // The instance has to exist before the shutdown, since it is what keeps the signatures loaded.
    ASSERT_EQ(ThreatScanner_CreateInstance(&handle), TS_OK);
    Listener listener;
    ThreatScanner_SetScanCallback2(handle, &Listener::Callback, &listener);
    ASSERT_EQ(ThreatScanner_Uninitialize(), TS_OK);
    const QString path = files + "/h.txt";
    avtest::WriteFile(path, avtest::kHashedBody);
    std::uint32_t a, b, c;
    const std::wstring wide = path.toStdWString();
    // A finding here, and not just TS_OK, proves that the signatures are still in use after the
    // shutdown.
    EXPECT_EQ(ThreatScanner_ScanObject(handle, 0, wide.c_str(), 0, &a, &b, &c, 0, wide.c_str()), TS_OK);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].status, TS_STATUS_INFECTED);
    EXPECT_EQ(ThreatScanner_DestroyInstance(handle), TS_OK);
    // The shutdown does hold for newcomers: the old instance could still scan and be destroyed,
    // but a new one needs another Init.
    ThreatScannerHandle next = nullptr;
    EXPECT_EQ(ThreatScanner_CreateInstance(&next), TS_E_INIT_REQUIRED);
}

TEST_F(ClamScannerTest, DestroyingDuringAScanIsRefused)
{
    avtest::WriteSignatures(db);
    ASSERT_EQ(Init(db), TS_OK);
    ThreatScannerHandle handle = nullptr;
    ASSERT_EQ(ThreatScanner_CreateInstance(&handle), TS_OK);
    // Carries the handle into the callback and the result of the destroy call back out, since the
    // callback can capture nothing.
    struct Context
    {
        ThreatScannerHandle handle;
        ThreatScannerResult destroy = 0;
    } context{handle};
    // The callback runs inside the scan, on the same instance. Destroying has to be refused at
    // once: waiting for the scan to end would deadlock, as the scan itself waits for this callback
    // to return.
    ThreatScanner_SetScanCallback2(
        handle,
        [](const ThreatScannerReport*, std::uint32_t* answer, void* raw)
        {
            auto* ctx = static_cast<Context*>(raw);
            ctx->destroy = ThreatScanner_DestroyInstance(ctx->handle);
            *answer = TS_ANSWER_CONTINUE;
        },
        &context);
    // A clean file is enough, because it is reported too and so the callback runs.
    const QString path = files + "/c.txt";
    avtest::WriteFile(path, "clean");
    std::uint32_t a, b, c;
    const std::wstring wide = path.toStdWString();
    EXPECT_EQ(ThreatScanner_ScanObject(handle, 0, wide.c_str(), 0, &a, &b, &c, 0, wide.c_str()), TS_OK);
    EXPECT_EQ(context.destroy, TS_E_INSTANCE_BUSY);

    // The refused call left the instance whole, so the handle is still valid and can be destroyed
    // once the scan has ended.
    EXPECT_EQ(ThreatScanner_DestroyInstance(handle), TS_OK);
}

} // namespace
