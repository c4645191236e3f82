// The binding's start and shutdown of the engine library: the balloon for
// each result, the database version, the configuration it passes, and the
// retries of a shutdown.
#include "CaseName.h"
#include "FakeEngine.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{

using avtest::FakeEngineTest;

// Drives ScanLibrary against a scripted fake engine. A test writes the results it wants into
// fakescan::Current(), calls the library, and then compares the emitted signals and the calls
// noted in fakescan::Journal(). The spies have to be attached before Initialize, since a
// QSignalSpy sees nothing emitted earlier. Two tables feed the parameterised tests, one for start
// results and one for versions.id contents, and the last test calls ParseDbVersion directly.
struct InitCase
{
    std::string name;
    ThreatScannerResult result;
    bool started;
    int balloon;
    int code; // ShowBaloon2's code, -1 when ShowBaloon is used
};

class ScanLibraryInitTest : public FakeEngineTest, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(ScanLibraryInitTest, ShowsTheBalloonOfTheResult)
{
    fakescan::Current().initResult = GetParam().result;
    ScanLibrary library;
    QSignalSpy balloon(&library, &ScanLibrary::ShowBaloon);
    QSignalSpy balloon2(&library, &ScanLibrary::ShowBaloon2);
    EXPECT_EQ(library.Initialize("init", "/nowhere/db"), GetParam().started);
    // The sign of code picks which of the two signals must have fired, and the other must stay
    // silent. The number itself is not compared: the second argument is checked against result.
    if (GetParam().code < 0)
    {
        ASSERT_EQ(balloon.count(), 1);
        EXPECT_EQ(balloon[0][0].value<AvBaloonMsgId>(), GetParam().balloon);
        EXPECT_EQ(balloon2.count(), 0);
    }
    else
    {
        ASSERT_EQ(balloon2.count(), 1);
        EXPECT_EQ(balloon2[0][0].value<AvBaloonMsgId>(), GetParam().balloon);
        // toInt() gives a signed number, so 0xC0000002 reads as -1073741822; the cast brings back
        // the unsigned value before comparing.
        EXPECT_EQ(static_cast<std::uint32_t>(balloon2[0][1].toInt()), GetParam().result);
        EXPECT_EQ(balloon.count(), 0);
    }
    EXPECT_EQ(library.IsInitialized(), GetParam().started);
}

INSTANTIATE_TEST_SUITE_P(
    Results, ScanLibraryInitTest,
    ::testing::Values(InitCase{"Success", TS_OK, true, BALOON_SCANNER_INITIALIZED, -1},
                      InitCase{"EngineLoading", TS_E_ENGINE_LOADING, false, BALOON_ENGINE_LOADING, -1},
                      InitCase{"FileOpen", TS_E_FILE_OPEN, false, BALOON_ENGINE_FILE_OPEN, -1},
                      InitCase{"PluginSystem", TS_E_PLUGIN_SYSTEM, false, BALOON_PLUGIN_SYSTEM_ERROR, -1},
                      InitCase{"Other", 0xC0000002u, false, BALOON_UNKNOWN_ERROR, 0},
                      InitCase{"Malformed", TS_E_DATABASE_MALFORMED, false, BALOON_UNKNOWN_ERROR, 0}),
    tbmtest::CaseName());

TEST_F(FakeEngineTest, PassesTheConfigurationAndAnswersTheEngineEvents)
{
    ScanLibrary library;
    ASSERT_TRUE(library.Initialize("key=1", "/db/folder"));
    const std::vector<std::string> journal = fakescan::Journal();
    // Guards the indexing below; further journal entries are allowed.
    ASSERT_GE(journal.size(), 3u);
    // The engine gets the folder first and the configuration string second, the reverse of
    // Initialize's own parameters.
    EXPECT_EQ(journal[0], "InitializeEx /db/folder key=1");
    EXPECT_EQ(journal[1], "config size " + std::to_string(sizeof(ThreatScannerConfig)));
    EXPECT_EQ(journal[2], "event 80000001 answer 0 value 0");
}

TEST_F(FakeEngineTest, SecondInitialisationCallsNothing)
{
    ScanLibrary library;
    ASSERT_TRUE(library.Initialize("", "/db"));
    // Drops the calls of the first start, so that whatever the journal holds afterwards comes from
    // the second.
    fakescan::ClearJournal();
    QSignalSpy balloon(&library, &ScanLibrary::ShowBaloon);
    QSignalSpy version(&library, &ScanLibrary::AvDbVerUInfo);
    EXPECT_TRUE(library.Initialize("", "/db"));
    EXPECT_TRUE(fakescan::Journal().empty());
    EXPECT_EQ(balloon.count(), 0);
    EXPECT_EQ(version.count(), 0);
}

TEST_F(FakeEngineTest, FailedInitialisationIsTriedAgainNextTime)
{
    fakescan::Current().initResult = TS_E_FILE_OPEN;
    ScanLibrary library;
    EXPECT_FALSE(library.Initialize("", "/db"));
    // The same object is used again: a failed start must not leave it marked as initialised or as
    // permanently failed.
    fakescan::Current().initResult = TS_OK;
    EXPECT_TRUE(library.Initialize("", "/db"));
}

TEST_F(FakeEngineTest, MissingLibraryCountsAsEngineLoading)
{
    for (const QString& path : {QString("/nonexistent/libscan.so"), QString("relative/libscan.so")})
    {
        // The path is a static setting, so it is put in place before the library object that will
        // load from it exists.
        ScanLibrary::SetLibraryPath(path);
        ScanLibrary library;
        QSignalSpy balloon(&library, &ScanLibrary::ShowBaloon);
        EXPECT_FALSE(library.Initialize("", "/db"));
        ASSERT_EQ(balloon.count(), 1);
        EXPECT_EQ(balloon[0][0].value<AvBaloonMsgId>(), BALOON_ENGINE_LOADING);
    }
}

TEST_F(FakeEngineTest, ShutdownTriesFiveTimesThenCountsAsDone)
{
    auto clock = std::make_shared<platform::ManualClock>();
    auto previous = platform::Clock::install(clock);
    {
        ScanLibrary library;
        ASSERT_TRUE(library.Initialize("", "/db"));
        fakescan::ClearJournal();
        // Six failures are scripted for five expected tries, so a success can't end the loop early
        // and a sixth call would show in the journal.
        fakescan::Current().uninitResults.assign(6, 0xC0000000u);
        library.Uninitialize();
        EXPECT_FALSE(library.IsInitialized());
        EXPECT_EQ(fakescan::Journal(), std::vector<std::string>(5, "Uninitialize"));
        // Fixes the total wait across the five tries, read from the manual clock.
        EXPECT_EQ(clock->sleptMs(), 1000u);
        fakescan::ClearJournal();
        library.Uninitialize();
        EXPECT_TRUE(fakescan::Journal().empty()) << "nothing to shut down twice";
    }
    // The library was destroyed at the end of the block above, so its destructor still ran with
    // the manual clock installed.
    platform::Clock::install(previous);
}

struct VersionCase
{
    std::string name;
    const char* text; // null: no versions.id
    // Follows from whether the file exists, not from its contents: an unparsable file still emits.
    bool emitted;
    const char* id;
    const char* time;
    const char* md5;
};

class ScanLibraryVersionTest : public FakeEngineTest, public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(ScanLibraryVersionTest, ReadsTheThreeValues)
{
    QTemporaryDir dir;
    if (GetParam().text)
    {
        QFile file(dir.filePath("versions.id"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed at the end of this block, which flushes the text before Initialize
        // reads it.
        file.write(GetParam().text);
    }
    ScanLibrary library;
    QSignalSpy version(&library, &ScanLibrary::AvDbVerUInfo);
    // A missing or unparsable version file must not make the start fail.
    ASSERT_TRUE(library.Initialize("", dir.path()));
    ASSERT_EQ(version.count(), GetParam().emitted ? 1 : 0);
    if (GetParam().emitted)
    {
        EXPECT_EQ(version[0][0].toString(), GetParam().id);
        EXPECT_EQ(version[0][1].toString(), GetParam().time);
        EXPECT_EQ(version[0][2].toString(), GetParam().md5);
    }
}

// Each value is looked up independently: NoMd5 has no enclosing versions element and still yields
// id and time, with an empty md5. Garbage emits three empty strings.
INSTANTIATE_TEST_SUITE_P(
    Files, ScanLibraryVersionTest,
    ::testing::Values(VersionCase{"Complete",
                                  "<versions><id value=\"123\"/><md5 value=\"abc\"/>"
                                  "<time value=\"1262401445\">2010-01-02 03:04:05</time></versions>",
                                  true, "123", "2010-01-02 03:04:05", "abc"},
                      VersionCase{"NoMd5", "<id value=\"7\"/><time value=\"1\">2011-05-06 07:08:09</time>",
                                  true, "7", "2011-05-06 07:08:09", ""},
                      VersionCase{"Garbage", "\x01\x02 not a version file", true, "", "", ""},
                      VersionCase{"Missing", nullptr, false, "", "", ""}),
    tbmtest::CaseName());

TEST(DbVersionTest, TimeAcceptsDigitsSpacesColonsAndDashesOnly)
{
    EXPECT_EQ(ParseDbVersion("<time value=\"5\">2010-01-02 03:04:05</time>").time, "2010-01-02 03:04:05");
    // One foreign character empties the whole time; it is not cut down to "2010". The first case
    // also shows that the element's text is taken, not its value attribute.
    EXPECT_EQ(ParseDbVersion("<time value=\"5\">2010/01/02</time>").time, "");
}

} // namespace
