// The update of simulated drives through the device library of the real
// payload: the search, the settings, the image, a result per drive, and the
// whole wizard driven by clicks.
#include "AppUtilMessageBox.h"
#include "CaseName.h"
#include "BurningProcess.h"
#include "CryptFile.h"
#include "NewProgressDlg.h"
#include "DeviceWrapper.h"
#include "LegacyArea.h"
#include "LegacyPropertyLayout.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "UpdaterAppSupport.h"
#include "UpdaterTestSupport.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterConfigRecord.h"
#include "UpdaterPageStart.h"
#include "WideScreen.h"
#include "UpdaterManager.h"
#include "UpdaterPageEnd.h"
#include "UpdatePageConfirm.h"
#include "UpdaterSession.h"
#include "UpdaterWizardDlg.h"

#include "SimWorld.h"
#include "sim/Drive.h"
#include "sim/Host.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QSet>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace updatertest;

namespace
{

// The tests run the updater against simulated drives: each adds its drives, lays a settings store
// or faults on them, queues answers for the message boxes, updates through UpdaterManager or the
// wizard, and checks boxes, CD image and store. The DriveUpdate fixture holds the simulated world,
// the scratch folders, the fakes and the session they share. Stores are read back in a second
// process: ReadBackElsewhere starts this same program with a variable set, which makes it register
// StoreReadBack, and parses the key=value file that test writes. Faults and stores go on before
// the update, and Image needs a session started first.
const char* const kReadBackVariable = "TBM_UPDATER_READBACK"; // "serial:output file"

// The reading side, in a process of its own: the drive's store as the
// device manager will open it next.
class StoreReadBack : public ::testing::Test
{
public:
    // A failed ASSERT leaves the body at once, so the output file stays short and gtest does not
    // report the test as passed. The parent process looks at both the file and that report.
    void TestBody() override
    {
        // The test is registered only when the variable is set, so getenv has a value here. In
        // "UPDLEGACY:/tmp/out" the first section is the serial; the second takes everything after
        // the first colon, so a path holding colons stays whole.
        const QString request = QString::fromLocal8Bit(std::getenv(kReadBackVariable));
        const QString serial = request.section(':', 0, 0);
        std::ofstream out(request.section(':', 1).toStdString());
        DeviceWrapper proxy;
        ASSERT_TRUE(proxy.Initialize(QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString().c_str(), nullptr));
        const auto status = sim::drive::status(serial.toStdString());
        ASSERT_TRUE(status);
        std::vector<std::string> names;
        ASSERT_TRUE(proxy.GetDeviceNames(names)->IsOk());
        ASSERT_TRUE(proxy.SetActiveDevice(status->cdLetter)->IsOk());
        PropertyBagHddV2 bag;
        const HRESULT hr = bag.Init(&proxy, nullptr);
        // The cast makes a failure print as a positive number the parent can parse with toUInt:
        // 0x80004005 is written as 2147500037, where the signed HRESULT would come out negative.
        out << "init=" << static_cast<std::uint32_t>(hr) << "\n";
        std::wstring text;
        bag.GetStringProperty(LIVE_UPDATE_STATE, text);
        out << "live=" << QString::fromStdWString(text).toStdString() << "\n";
        int rate = -1;
        bag.GetIntProperty(OSS_REFRESH_RATE, rate);
        out << "rate=" << rate << "\n";
        // Cleared so that the live-update state read above cannot be reported as the URL if this
        // read leaves the string as it was.
        text.clear();
        bag.GetStringProperty(TRMC_URL, text);
        out << "trmc=" << QString::fromStdWString(text).toStdString() << "\n";
        // The bag lives until the end of the body, after the library is unloaded, so whatever it
        // holds is dropped while the library is still there.
        bag.AbandonChanges();
        proxy.Unload();
    }
};

// Runs during static initialization, before main. Without the variable the first operand is false
// and nothing is registered, so an ordinary run does not list this test. It has to stay above the
// DriveUpdate tests: gtest compares a test's fixture class with that of the first test in its
// suite, and this one uses plain ::testing::Test.
[[maybe_unused]] const bool readBackRegistered =
    std::getenv(kReadBackVariable) != nullptr &&
    ::testing::RegisterTest("DriveUpdate", "StoreReadBack", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new StoreReadBack; }) != nullptr;

// The defaults remain for lines the reader did not write. An init of 0 equals S_OK, so it means
// success only together with the passed report that ReadBackElsewhere checks.
struct ReadBack
{
    std::uint32_t init = 0;
    QString live;
    int rate = -1;
    QString trmc;
};

// Drives are named by serial throughout, and letters are looked up when needed. Helpers that
// return void may use ASSERT, which leaves only the helper and not the calling test; those that
// return a value use EXPECT and carry on.
class DriveUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fake is already installed at this point; changing its map works because the
        // installed pointer and this one share the same object. The updater's temporary folder
        // then lies in the scratch directory and goes away with it.
        folders->folders[platform::KnownFolder::Temp] = scratch.filePath("tmp").toStdString();
        QDir().mkpath(scratch.filePath("tmp"));
        QDir().mkpath(appDir);
        UpdaterTempFolder::SetPayloadResource(QStringLiteral(TBM_UPDATER_PAYLOAD_ZIP));
    }
    void TearDown() override
    {
        // The session ends while the fakes, the simulated world and the test's payload path are
        // still in place. The payload path is static state, so it is put back for tests outside
        // this fixture.
        session.reset();
        UpdaterTempFolder::SetPayloadResource(":/payload/updater-dependencies.zip");
    }

    // A drive whose CD volume holds a version file, plugged in.
    void AddDrive(const std::string& serial, const char* version, int kind = 2)
    {
        const QString cd = scratch.filePath(QString::fromStdString("cd-" + serial));
        QDir().mkpath(cd);
        QFile file(cd + "/version.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        if (version)
            file.write(QStringLiteral("Version Number: %1\r\nSpecialBuildNo: %2\r\n")
                           .arg(version)
                           .arg(kind)
                           .toUtf8());
        file.close();
        // A null version leaves the CD folder without a version file: the file is created empty
        // above and removed here, before the folder becomes the drive's CD source.
        if (!version)
            QFile::remove(cd + "/version.ini");
        sim::DriveSettings settings;
        settings.serial = serial;
        settings.cdSource = cd.toStdString();
        ASSERT_TRUE(world.addDrive(settings));
    }

    // The serial must belong to an added drive, because the status is dereferenced unchecked. It
    // also works for a drive that has been pulled out, which the tests rely on when they compare
    // error messages.
    char Letter(const std::string& serial) { return sim::drive::status(serial)->cdLetter; }
    QString Mount(const std::string& serial) { return QString(QLatin1Char(Letter(serial))) + ':'; }

    // A current store on the drive with the live-update state of a server's update.
    void LayCurrentStore(const std::string& serial, const std::wstring& live = L"pak_received uniqueId=77")
    {
        // This helper loads the library for itself and unloads it again, so it is called before
        // Start gives the session its turn with the drive.
        DeviceWrapper proxy;
        ASSERT_TRUE(proxy.Initialize(QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString().c_str(), nullptr));
        std::vector<std::string> names;
        ASSERT_TRUE(proxy.GetDeviceNames(names)->IsOk());
        ASSERT_TRUE(proxy.SetActiveDevice(Letter(serial))->IsOk());
        {
            // The scope destroys the bag before the library is unloaded, so anything the bag still
            // does on its way out has a library to go through.
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(&proxy, nullptr), S_OK);
            ASSERT_EQ(bag.SetStringProperty(LIVE_UPDATE_STATE, live), S_OK);
            ASSERT_EQ(bag.SetStringProperty(TRMC_URL, L"trmc.example:443"), S_OK);
        }
        proxy.Unload();
    }

    // The older layout, laid through the tool as a person would.
    void LayLegacyStore(const std::string& serial)
    {
        LegacyArea area;
        // The 120 laid at 94 is what the tests later read as OSS_REFRESH_RATE, which shows that
        // the conversion carried the value over. The state's position is taken from the layout
        // table, so the test follows the table if it changes.
        area.OlderVersion().Number(94, 120).Text(LegacyPropertyLayout::Find(LIVE_UPDATE_STATE)->position,
                                                 "pak_received uniqueId=77");
        const QString file = scratch.filePath(QString::fromStdString(serial + ".bin"));
        ASSERT_TRUE(WriteFile(file, QByteArray(reinterpret_cast<const char*>(area.bytes.data()),
                                               static_cast<int>(area.bytes.size()))));
        ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL),
                                    {"load-hidden", QString::fromStdString(serial), file}),
                  0);
    }

    // The default switches replace any the session picked up from the environment, so a variable
    // set on the test machine cannot turn a run into a repair. The returned manager belongs to the
    // session and is gone after TearDown or another Start.
    UpdaterManager& Start(const QStringList& arguments = {"TbmUpdater", "-LiveUpdate"})
    {
        session = std::make_unique<UpdaterSession>(appDir.toStdWString());
        EXPECT_TRUE(session->Start());
        session->GetManager()->SetArguments(arguments);
        session->GetManager()->SetRepairSwitches(RepairSwitches());
        return *session->GetManager();
    }

    QByteArray Image() const
    {
        return ReadFile(QString::fromStdWString(session->GetTempFolder().GetPath()) + "/TBMH_updater.iso");
    }

    // Only the first image.size() bytes are compared, so a longer cd.img still matches. An empty
    // image would match any cd.img that opens, so a test expecting a match must make sure its
    // image has content.
    bool HoldsImage(const std::string& serial, const QByteArray& image)
    {
        QFile cd(QString::fromStdString(world.root() + "/drives/" + serial + "/cd.img"));
        return cd.open(QIODevice::ReadOnly) && cd.read(image.size()) == image;
    }

    QString CdVersion(const std::string& serial)
    {
        QDir cd(QString::fromStdString(world.root() + "/drives/" + serial + "/cd"));
        for (const QString& name : cd.entryList(QDir::Files))
            if (name.compare("version.ini", Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(ReadFile(cd.filePath(name)))
                    .section("Version Number: ", 1)
                    .section('\r', 0, 0)
                    .trimmed();
        return QString();
    }

    // A fresh process sees only what reached the simulated drive, not anything the library or a
    // bag in this process still holds in memory.
    ReadBack ReadBackElsewhere(const std::string& serial)
    {
        const QString out = scratch.filePath(QString::fromStdString("readback-" + serial));
        QProcess reader;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child finds the same simulated drives only through this root; the second variable
        // both makes it register the reading test and tells it which drive to read.
        environment.insert(QString::fromUtf8(sim::kRootVariable), QString::fromStdString(world.root()));
        environment.insert(kReadBackVariable, QString::fromStdString(serial) + ':' + out);
        reader.setProcessEnvironment(environment);
        reader.setProcessChannelMode(QProcess::MergedChannels);
        reader.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=DriveUpdate.StoreReadBack"});
        EXPECT_TRUE(reader.waitForFinished(120000));
        const QString output = QString::fromUtf8(reader.readAll());
        // The exit code would not be enough: gtest also succeeds when its filter matches no test,
        // and then reports 0 tests passed. The text proves that the reader itself ran to its end.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        ReadBack result;
        for (const QString& line : QString::fromUtf8(ReadFile(out)).split('\n'))
        {
            const QString key = line.section('=', 0, 0);
            // Everything after the first equals sign is kept, since values hold the sign too:
            // "live=pak_received uniqueId=77" gives the key "live" and the value "pak_received
            // uniqueId=77".
            const QString value = line.section('=', 1);
            if (key == "init")
                result.init = value.toUInt();
            else if (key == "live")
                result.live = value;
            else if (key == "rate")
                result.rate = value.toInt();
            else if (key == "trmc")
                result.trmc = value;
        }
        return result;
    }

    // Does the search and the update in the order the wizard's pages do, without a window. The
    // result of UpdateDevices is left aside and the count of updated drives returned; -1 would
    // mean that the count was never set.
    int Update(UpdaterManager& manager)
    {
        std::wstring mounts;
        EXPECT_EQ(manager.GetConnectedDevices(mounts, nullptr), S_OK);
        int updated = -1;
        manager.UpdateDevices(nullptr, updated);
        return updated;
    }

    // The order of the members matters. appDir is built from scratch, foldersInstalled from
    // folders, and session comes last so that it is destroyed before everything it uses.
    tbmtest::SimWorld world;
    QTemporaryDir scratch;
    QString appDir = scratch.filePath("app");
    std::shared_ptr<FakeKnownFolders> folders = std::make_shared<FakeKnownFolders>();
    Installed<platform::KnownFolders> foldersInstalled{folders};
    Installed<platform::Processes> processesInstalled{std::make_shared<FakeProcesses>()};
    Boxes boxes;
    std::unique_ptr<UpdaterSession> session;
};

// Sends a real mouse click, which a disabled button ignores, so tests wait for the button to be
// enabled before they call this.
void Click(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(DriveUpdate, TheWizardUpdatesTwoDrivesAndReportsTheOnePulledOutDuringItsWrite)
{
    AddDrive("UPDCURRENT", "1.1.1.6");
    AddDrive("UPDLEGACY", "1.0.7.3");
    AddDrive("UPDPULLED", "1.1.1.6");
    LayCurrentStore("UPDCURRENT");
    LayLegacyStore("UPDLEGACY");
    LayCurrentStore("UPDPULLED");
    // Set after the store is laid, so the fault strikes during the update and not while the test
    // prepares the drive.
    ASSERT_TRUE(sim::drive::setFaults("UPDPULLED", "cdunplug=3"));
    Start();
    boxes.Answer(AppUtil::MbOk);

    UpdaterWizardDlg wizard(nullptr);
    wizard.show();
    auto* next = wizard.findChild<QPushButton*>("nextPushButton");
    auto* review = wizard.findChild<QLabel*>("m_lblStartText");
    auto* result = wizard.findChild<QLabel*>("successLabel");
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    for (const char* serial : {"UPDCURRENT", "UPDLEGACY", "UPDPULLED"})
        EXPECT_TRUE(review->text().contains(Mount(serial))) << review->text().toStdString();
    EXPECT_TRUE(review->text().contains("to version 1.1.1.7"));
    Click(next);
    // Next was already enabled before the click, so its state alone could end the wait too early;
    // the visible result label shows that the last page has been reached. The limit is four
    // minutes for three drives.
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled() && result->isVisible(); }, 240000));
    EXPECT_TRUE(result->text().startsWith("2 applications were updated.")) << result->text().toStdString();
    EXPECT_EQ(next->text(), "&Finish");
    Click(next);
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    // The drive that fails gets a box of its own and does not stop the others: the finish page
    // still counts two.
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Error");
    EXPECT_EQ(asked[0].text, "Failed to update application on Bastyn device " + Mount("UPDPULLED") +
                                 ".\nError code returned: 0x80004005");

    const QByteArray image = Image();
    ASSERT_FALSE(image.isEmpty());
    for (const char* serial : {"UPDCURRENT", "UPDLEGACY"})
    {
        EXPECT_TRUE(HoldsImage(serial, image)) << serial;
        EXPECT_EQ(CdVersion(serial), "1.1.1.7") << serial;
        const ReadBack store = ReadBackElsewhere(serial);
        EXPECT_EQ(store.init, 0u) << serial;
        EXPECT_EQ(store.live, "live_update_applied uniqueId=77") << serial;
    }
    // The value laid in the older layout survives both the conversion and the image write.
    EXPECT_EQ(ReadBackElsewhere("UPDLEGACY").rate, 120);
    // The third one left the bus; plugged back, it has its old image and an unmarked store.
    ASSERT_TRUE(sim::host::plug("UPDPULLED"));
    EXPECT_EQ(CdVersion("UPDPULLED"), "1.1.1.6");
    const ReadBack pulled = ReadBackElsewhere("UPDPULLED");
    EXPECT_EQ(pulled.init, 0u);
    EXPECT_EQ(pulled.live, "pak_received uniqueId=77");
}

// Settings are converted before the image is written, so a failed write leaves a current store
// behind an old version file. The second run has to judge the store by its content; converting it
// again would put the rate of 120 at risk.
TEST_F(DriveUpdate, ALegacyDriveWhoseWriteFailedKeepsItsConvertedSettingsOnTheNextRun)
{
    AddDrive("UPDLEGACY", "1.0.7.3");
    LayLegacyStore("UPDLEGACY");
    ASSERT_TRUE(sim::drive::setFaults("UPDLEGACY", "cdunplug=1"));
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 0);
    ASSERT_EQ(boxes.Asked().size(), 1);

    // Plugged back: the version file still says 1.0.7.3, the store is current now.
    ASSERT_TRUE(sim::host::plug("UPDLEGACY"));
    // The second run shows its own box, so another answer is queued for it.
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const ReadBack store = ReadBackElsewhere("UPDLEGACY");
    EXPECT_EQ(store.init, 0u);
    EXPECT_EQ(store.rate, 120);
    EXPECT_EQ(store.live, "live_update_applied uniqueId=77");
}

// With one drive updated and one failed, the failure box is the only one shown; the success box is
// left out although the count is 1.
TEST_F(DriveUpdate, TheSecondOfTwoFailsWithOneBoxAndNoSuccess)
{
    AddDrive("UPDFIRST", "1.1.1.6");
    AddDrive("UPDSECOND", "1.1.1.6");
    ASSERT_TRUE(sim::drive::setFaults("UPDSECOND", "cdunplug=2"));
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(Mount("UPDSECOND")));
    // The sentence is exactly 28 characters long, so left(28) checks it and ignores whatever
    // follows it.
    EXPECT_EQ(UpdaterPageEnd::ResultText(1).left(28), "One application was updated.");
}

TEST_F(DriveUpdate, BothSucceedWithOneSuccessBoxNamingBoth)
{
    AddDrive("UPDFIRST", "1.1.1.6");
    AddDrive("UPDSECOND", "1.0.9.0");
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 2);
    const auto asked = boxes.Asked();
    // Both mount points stand in one box in the order the drives were added, joined by a comma
    // without a space, even though the drives started from different versions.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Success");
    EXPECT_TRUE(asked[0].text.startsWith("Successfully updated application on Bastyn device(s) " +
                                         Mount("UPDFIRST") + "," + Mount("UPDSECOND") +
                                         " to version 1.1.1.7."))
        << asked[0].text.toStdString();
}

TEST_F(DriveUpdate, AnUnselectedSameVersionDriveGetsItsSettingsButNoImage)
{
    AddDrive("UPDSAME", "1.1.1.7");
    LayCurrentStore("UPDSAME");
    UpdaterManager& manager = Start();
    // No is the answer to the question about a drive that already has the target version. It only
    // keeps the image off the drive: the count stays 0, yet the live-update state is still moved
    // on to applied.
    boxes.Answer(AppUtil::MbNo);
    EXPECT_EQ(Update(manager), 0);
    EXPECT_FALSE(HoldsImage("UPDSAME", Image()));
    EXPECT_EQ(ReadBackElsewhere("UPDSAME").live, "live_update_applied uniqueId=77");
}

TEST_F(DriveUpdate, ARefusedKindLeavesTheStoreAlone)
{
    // The version equals that of the previous test; only the kind differs, 3 instead of the
    // default 2. That alone keeps the updater from marking the settings as applied.
    AddDrive("UPDKIND", "1.1.1.7", 3);
    LayCurrentStore("UPDKIND");
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 0);
    EXPECT_EQ(ReadBackElsewhere("UPDKIND").live, "pak_received uniqueId=77");
}

TEST_F(DriveUpdate, ANewerStoreIsRefusedWithItsCodeAndNothingWritten)
{
    AddDrive("UPDNEWER", "1.0.5.0");
    LegacyArea area;
    // The area is not marked with OlderVersion here, unlike in LayLegacyStore, so the old version
    // file and the content of the store disagree, and the update is refused.
    area.Text(6606, "5;150");
    ASSERT_TRUE(sim::drive::loadHidden(
        "UPDNEWER", std::string(reinterpret_cast<const char*>(area.bytes.data()), area.bytes.size())));
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 0);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith("0x8004C064"));
    // The whole hidden area is compared byte for byte, so even a small change made before the
    // refusal would show.
    EXPECT_EQ(sim::drive::readHidden("UPDNEWER").value_or(""),
              std::string(reinterpret_cast<const char*>(area.bytes.data()), area.bytes.size()));
}

TEST_F(DriveUpdate, WithoutLiveUpdateTheStateIsNotTouchedAndTheImageIsStillWritten)
{
    AddDrive("UPDPLAIN", "1.1.1.6");
    LayCurrentStore("UPDPLAIN");
    // Without -LiveUpdate among the arguments the image is written as usual, but the state the
    // server's update left in the store stays as received.
    UpdaterManager& manager = Start({"TbmUpdater"});
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    EXPECT_TRUE(HoldsImage("UPDPLAIN", Image()));
    EXPECT_EQ(ReadBackElsewhere("UPDPLAIN").live, "pak_received uniqueId=77");
}

TEST_F(DriveUpdate, RepairSwitchesResetTheDriveAndMaySkipTheImage)
{
    AddDrive("UPDREPAIR", "1.1.1.6");
    LayCurrentStore("UPDREPAIR");
    UpdaterManager& manager = Start({"TbmUpdater"});
    manager.SetRepairSwitches(UpdaterSettings::ParseRepairSwitches("erase-hidden, no-image"));
    EXPECT_TRUE(manager.IsRepairMode());
    boxes.Answer(AppUtil::MbYes).Answer(AppUtil::MbOk);
    // The drive counts as updated although no image was written, since resetting it was the work
    // asked for.
    EXPECT_EQ(Update(manager), 1);
    EXPECT_FALSE(HoldsImage("UPDREPAIR", Image()));
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].text.contains("is up to date")) << "repair mode compares a drive with itself";
    EXPECT_EQ(asked[1].title, "Success");
}

// A drive as it ships, its CD made from the project's CD files with their
// older version file, is updated; its CD then shows the image's files with
// their modes, so the manager on it can be started.
TEST_F(DriveUpdate, AShippedDriveIsUpdatedAndItsManagerStaysAProgram)
{
    sim::DriveSettings settings;
    settings.serial = "UPDSHIPPED";
    settings.cdSource = TBM_SHIPPED_CD;
    ASSERT_TRUE(world.addDrive(settings));
    UpdaterManager& manager = Start({"TbmUpdater"});
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Success");
    EXPECT_EQ(CdVersion("UPDSHIPPED"), QString::fromStdWString(UpdaterManager::kTargetVersion));
    const QDir cd(QString::fromStdString(world.root() + "/drives/UPDSHIPPED/cd"));
    const QFileInfo program(cd.filePath("TBMH"));
    ASSERT_TRUE(program.exists()) << cd.entryList().join(' ').toStdString();
    // The modes must come from the image file by file. The program has to be executable and
    // AUTORUN.INF must not be, which rules out one mode given to everything.
    EXPECT_TRUE(program.permissions() & QFile::ExeOwner);
    EXPECT_TRUE(program.permissions() & QFile::ReadOwner);
    EXPECT_FALSE(QFileInfo(cd.filePath("AUTORUN.INF")).permissions() & QFile::ExeOwner);
}

// The updater a live update starts inherits the environment of whoever
// started the manager, and nobody watches its pages.
TEST_F(DriveUpdate, RepairSwitchesAreRefusedInALiveUpdate)
{
    AddDrive("UPDLIVE", "1.1.1.6");
    LayCurrentStore("UPDLIVE");
    ::setenv(UpdaterSettings::kRepairVariable, "erase-hidden no-image", 1);
    // The variable exists only while the session is constructed, so the constructor is where the
    // switches are taken in; Start runs after it is gone. The fixture's Start is not used here
    // because it would replace those switches with empty ones.
    session = std::make_unique<UpdaterSession>(appDir.toStdWString());
    ::unsetenv(UpdaterSettings::kRepairVariable);
    ASSERT_TRUE(session->Start());
    UpdaterManager& manager = *session->GetManager();
    EXPECT_TRUE(manager.IsRepairMode()) << "a run started by hand takes them";
    // The argument turns repair mode off although the switches are already set, and setting new
    // ones afterwards does not bring it back. The order of the two calls therefore makes no
    // difference.
    manager.SetArguments({"TbmUpdater", "-LiveUpdate"});
    EXPECT_FALSE(manager.IsRepairMode());
    manager.SetRepairSwitches(UpdaterSettings::ParseRepairSwitches("erase-security"));
    EXPECT_FALSE(manager.IsRepairMode());

    boxes.Answer(AppUtil::MbOk);
    // The run behaves like an ordinary live update: one box, the image written although no-image
    // was asked for, and the state marked as applied in a store that was not erased.
    EXPECT_EQ(Update(manager), 1);
    EXPECT_TRUE(HoldsImage("UPDLIVE", Image()));
    EXPECT_EQ(ReadBackElsewhere("UPDLIVE").live, "live_update_applied uniqueId=77");
}

// The expected outcome follows from usersOwnPassword alone: the test derives the count, the
// passwords and the image from it, and only the text is given for each case. The %1 in result is
// filled with the drive's mount point.
struct LockedEraseCase
{
    const char* name;
    bool usersOwnPassword; // else the drive still has its factory user password
    const char* result;    // the box after the drive, or the start of it
};

// A suite of its own lets the cases run with a parameter while they keep every helper of
// DriveUpdate.
class LockedDriveErase : public DriveUpdate, public ::testing::WithParamInterface<LockedEraseCase>
{
};

// Erase-security on a locked drive whose administrator password was changed.
TEST_P(LockedDriveErase, ResetsTheDriveOrFailsItWithTheDevicesCode)
{
    const LockedEraseCase& c = GetParam();
    AddDrive("UPDERASE", "1.1.1.6");
    {
        DeviceWrapper proxy;
        ASSERT_TRUE(proxy.Initialize(QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString().c_str(), nullptr));
        std::vector<std::string> names;
        ASSERT_TRUE(proxy.GetDeviceNames(names)->IsOk());
        ASSERT_TRUE(proxy.SetActiveDevice(Letter("UPDERASE"))->IsOk());
        // Both passwords are nine characters long, and the length is passed separately. The
        // administrator password is changed before the logout, and the user password, where the
        // case asks for it, after it.
        ASSERT_TRUE(proxy.SetMasterPassword("admin-own", 9)->IsOk());
        ASSERT_TRUE(proxy.Logout(0)->IsOk());
        if (c.usersOwnPassword)
        {
            ASSERT_TRUE(proxy.ChangePassword("", 0, "users-own", 9)->IsOk());
        }
        proxy.Unload();
    }
    const auto before = sim::drive::status("UPDERASE");
    // Makes sure the preparation worked. On an unlocked drive, or one with its factory
    // administrator password, the test would pass without trying the hard case.
    ASSERT_TRUE(before && !before->unlocked && !before->adminIsFactory);

    UpdaterManager& manager = Start({"TbmUpdater"});
    manager.SetRepairSwitches(UpdaterSettings::ParseRepairSwitches("erase-security"));
    boxes.Answer(AppUtil::MbYes).Answer(AppUtil::MbOk);
    const bool reset = !c.usersOwnPassword;
    EXPECT_EQ(Update(manager), reset ? 1 : 0);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].text.startsWith(QString::fromLatin1(c.result).arg(Mount("UPDERASE"))))
        << asked[1].text.toStdString();
    const auto after = sim::drive::status("UPDERASE");
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->unlocked);
    // All three results move together. A successful reset brings back both factory passwords and
    // lets the image be written; a failed one leaves both passwords changed and the CD without the
    // image. The drive is locked afterwards in either case.
    EXPECT_EQ(after->adminIsFactory, reset);
    EXPECT_EQ(after->userIsFactory, reset);
    EXPECT_EQ(HoldsImage("UPDERASE", Image()), reset);
}

// The space after %1 in the success text makes the check exact: with a second drive in the list a
// comma would follow there.
INSTANTIATE_TEST_SUITE_P(
    Drives, LockedDriveErase,
    ::testing::Values(
        LockedEraseCase{"FactoryUserPassword", false,
                        "Successfully updated application on Bastyn device(s) %1 "},
        LockedEraseCase{
            "UsersOwnPassword", true,
            "Failed to update application on Bastyn device %1.\nError code returned: 0x80040364"}),
    tbmtest::CaseName());

// ---- The wizard ----

TEST_F(DriveUpdate, WithoutDrivesReviewSaysSoAndBackThenNextSearchesAgain)
{
    Start();
    UpdaterWizardDlg wizard(nullptr);
    wizard.show();
    auto* next = wizard.findChild<QPushButton*>("nextPushButton");
    auto* prev = wizard.findChild<QPushButton*>("prevPushButton");
    auto* cancel = wizard.findChild<QPushButton*>("cancelPushButton");
    auto* tasks = wizard.findChild<QListWidget*>("mainListWidget");
    auto* review = wizard.findChild<QLabel*>("m_lblStartText");
    // The list only shows the current step; being disabled, it cannot be used to jump between
    // pages.
    EXPECT_FALSE(tasks->isEnabled());
    EXPECT_EQ(tasks->count(), 3);
    EXPECT_EQ(tasks->item(1)->text(), "2. Review");
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    EXPECT_FALSE(prev->isEnabled());
    Click(next);
    // Waits for the text and not for Next, because Next stays disabled when there is nothing to
    // update and such a wait would run out.
    ASSERT_TRUE(WaitUntil([&] { return review->text().startsWith("No known-updateable devices"); }));
    EXPECT_EQ(tasks->currentRow(), 1);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());

    // A drive plugged in meanwhile is found by the next search.
    AddDrive("UPDLATE", "1.1.1.6");
    Click(prev);
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_EQ(tasks->currentRow(), 0);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    EXPECT_TRUE(review->text().startsWith("The following Tovarel Bastyn HDD devices are connected"));
    EXPECT_TRUE(review->text().contains(Mount("UPDLATE")));
    // Cancelling on the review page rejects the wizard; on the finish page the same button accepts
    // it, as the next test shows.
    Click(cancel);
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(DriveUpdate, CancelOnTheFinishPageFinishesTheWizard)
{
    AddDrive("UPDONE", "1.1.1.6");
    Start();
    boxes.Answer(AppUtil::MbOk);
    UpdaterWizardDlg wizard(nullptr);
    wizard.show();
    auto* next = wizard.findChild<QPushButton*>("nextPushButton");
    auto* prev = wizard.findChild<QPushButton*>("prevPushButton");
    auto* result = wizard.findChild<QLabel*>("successLabel");
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled() && result->isVisible(); }, 240000));
    // There is no way back once the drives have been written, and Cancel here counts as Finish
    // because the work is done.
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(result->text().startsWith("One application was updated."));
    Click(wizard.findChild<QPushButton*>("cancelPushButton"));
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
}

// Each step's progress dialog draws the title of its step.
TEST_F(DriveUpdate, TheProgressDialogsDrawTheirOwnTitles)
{
    AddDrive("UPDTITLE", "1.1.1.6");
    Start();
    boxes.Answer(AppUtil::MbOk);
    UpdaterWizardDlg wizard(nullptr);
    wizard.show();
    auto* next = wizard.findChild<QPushButton*>("nextPushButton");
    auto* result = wizard.findChild<QLabel*>("successLabel");
    QSet<QString> captions;
    QTimer poll;
    // The dialogs come and go while the test waits for the buttons, so a short timer collects the
    // captions of those that are visible. It fires only while events are processed, and the set
    // keeps each caption once.
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         for (auto* dialog : wizard.findChildren<NewProgressDlg*>())
                             if (dialog->isVisible())
                                 captions.insert(dialog->Caption());
                     });
    poll.start(2);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled(); }));
    Click(next);
    ASSERT_TRUE(WaitUntil([&] { return next->isEnabled() && result->isVisible(); }, 240000));
    EXPECT_TRUE(captions.contains("Updating applications ...")) << captions.values().join('|').toStdString();
    // A step that showed a dialog without giving it a title of its own would leave this general
    // caption in the set.
    EXPECT_FALSE(captions.contains("Please wait ...")) << captions.values().join('|').toStdString();
}

TEST_F(DriveUpdate, OnAWideScreenTheWizardDoublesAndMarksEveryChild)
{
    Start();
    WideScreen::SetScreenWidthOverride(3200);
    {
        UpdaterWizardDlg wizard(nullptr);
        // Only the icon doubles exactly, from 100 to 200 pixels a side. The window goes from 599
        // by 449 to a size of its own, 1200 by 1000.
        EXPECT_EQ(wizard.size(), QSize(1200, 1000));
        EXPECT_EQ(wizard.findChild<QLabel*>("iconLabel")->size(), QSize(200, 200));
        for (QWidget* child : wizard.findChildren<QWidget*>())
            EXPECT_TRUE(child->property("uhd").toBool()) << child->objectName().toStdString();
    }
    // The override is static and would reach later tests, so it is taken back here. The checks
    // above are EXPECTs, which do not leave the test, so this line is reached even when they fail.
    WideScreen::SetScreenWidthOverride(0);
    UpdaterWizardDlg normal(nullptr);
    EXPECT_EQ(normal.size(), QSize(599, 449));
    EXPECT_EQ(normal.findChild<QLabel*>("iconLabel")->size(), QSize(100, 100));
}

// A current store is never taken for an older one because the version file
// is old: the drive converted by an earlier run whose write failed, say.
TEST_F(DriveUpdate, ACurrentStoreBehindAnOldVersionFileIsNotConvertedAgain)
{
    AddDrive("UPDOLDFILE", "1.0.7.3");
    LayCurrentStore("UPDOLDFILE");
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const ReadBack store = ReadBackElsewhere("UPDOLDFILE");
    EXPECT_EQ(store.init, 0u);
    // The URL was laid by LayCurrentStore. Treating the store as an older one would read its bytes
    // by the wrong layout, so finding the URL again shows that no conversion took place.
    EXPECT_EQ(store.trmc, "trmc.example:443");
    EXPECT_EQ(store.live, "live_update_applied uniqueId=77");
}

// A drive pulled out while a save rewrote a sector of its store: the store
// resets what it cannot trust, and the update's message names it instead of
// saying the drive was updated and nothing more.
TEST_F(DriveUpdate, SettingsACutSaveResetAreNamedInTheDrivesMessage)
{
    AddDrive("UPDCUT", "1.1.1.6");
    const QString blank = scratch.filePath("blank.bin");
    ASSERT_TRUE(WriteFile(blank, QByteArray(12288, '\xFF')));
    // The stored list is 18 + 600 = 618 characters long and this one 12 + 300 = 312, so the save
    // under the fault has a clearly different value to write.
    const std::wstring shorter = L"192.168.0.1;" + std::wstring(300, L'2');
    bool cut = false;
    // The save's first commands only move its mark on: pulled at each in
    // turn until one leaves the rewritten sector erased.
    for (int pull = 1; pull <= 12 && !cut; ++pull)
    {
        // Each try starts from an erased area, so what an earlier try left behind cannot affect
        // the next one.
        ASSERT_EQ(QProcess::execute(QStringLiteral(TBM_SIM_TOOL), {"load-hidden", "UPDCUT", blank}), 0);
        LayCurrentStore("UPDCUT");
        DeviceWrapper proxy;
        ASSERT_TRUE(proxy.Initialize(QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString().c_str(), nullptr));
        std::vector<std::string> names;
        ASSERT_TRUE(proxy.GetDeviceNames(names)->IsOk());
        ASSERT_TRUE(proxy.SetActiveDevice(Letter("UPDCUT"))->IsOk());
        {
            PropertyBagHddV2 bag;
            ASSERT_EQ(bag.Init(&proxy, nullptr), S_OK);
            // Flushing is held back while the three settings are changed and switched on again
            // before the fault is set. They are thus stored completely, and only the next change
            // can be cut.
            ASSERT_EQ(bag.SetAutoFlush(false), S_OK);
            bag.SetStringProperty(ACCESS_CONTROL_IP_LIST, L"10.0.0.1-10.0.0.9;" + std::wstring(600, L'1'));
            bag.SetStringProperty(USER_NUMBER, L"555-0100");
            bag.SetStringProperty(OSS_ENABLED, L"true");
            ASSERT_EQ(bag.SetAutoFlush(true), S_OK);
            ASSERT_TRUE(sim::drive::setFaults("UPDCUT", "unplug=" + std::to_string(pull)));
            // The result is not checked, because in the try that matters the drive disappears
            // during this very save.
            bag.SetStringProperty(ACCESS_CONTROL_IP_LIST, shorter);
            bag.AbandonChanges();
        }
        proxy.Unload();
        // The fault is cleared first because it may not have struck: when the save needs fewer
        // commands than pull, the drive is still plugged in and must not be pulled by a later
        // step.
        sim::drive::setFaults("UPDCUT", "");
        if (!sim::drive::status("UPDCUT")->plugged)
        {
            ASSERT_TRUE(sim::host::plug("UPDCUT"));
        }
        // The cut is the wanted one when the first 4096 of the 12288 bytes are all 0xFF: the
        // sector was erased and the drive left before it was written again.
        cut = sim::drive::readHidden("UPDCUT").value_or("").substr(0, 4096) == std::string(4096, '\xFF');
    }
    ASSERT_TRUE(cut);

    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, "Success");
    // Skips the first two lines of the success message, leaving the part about lost settings.
    const QString lost = asked[0].text.section('\n', 2);
    EXPECT_TRUE(lost.startsWith("Some settings on Bastyn device " + Mount("UPDCUT") +
                                " were lost when the device was removed during an earlier save,\nand were "
                                "reset:\n"))
        << asked[0].text.toStdString();
    for (const char* name : {"ACCESS_CONTROL_IP_LIST", "USER_NUMBER", "OSS_ENABLED"})
        EXPECT_TRUE(lost.contains(name)) << name;
    // The URL was stored before the three settings and is intact, so only what was really lost may
    // be named. The update itself still counts as a success.
    EXPECT_FALSE(lost.contains("TRMC_URL")) << "a setting the save left alone";
    const ReadBack store = ReadBackElsewhere("UPDCUT");
    EXPECT_EQ(store.trmc, "trmc.example:443");
    EXPECT_EQ(store.live, "live_update_applied uniqueId=77");
}

TEST(BurningProgress, CountsEightyStepsIn64BitsAndStopsAfterACancel)
{
    NewProgressDlg progress(nullptr, nullptr);
    progress.JobIoBegin(100);
    BurningProcess burning;
    // The image file does not exist, so Init fails and Run has nothing to do. The progress dialog
    // is taken over all the same, which lets the callback be tested without a drive.
    EXPECT_FALSE(burning.Init(L"/nowhere.iso", 'Z', &progress));
    EXPECT_EQ(burning.Run(), BurningProcess::NotActive);
    // 60 of 64 MiB: done x 80 does not fit 32 bits.
    EXPECT_TRUE(burning.OnBurnProgress(60u << 20, 64u << 20));
    QCoreApplication::processEvents();
    // 62,914,560 x 80 = 5,033,164,800, and divided by 67,108,864 that is 75. In 32 bits the
    // product would wrap to 738,197,504 and the bar would show 11.
    EXPECT_EQ(progress.MainBar()->value(), 75);
    EXPECT_TRUE(burning.OnBurnProgress(64u << 20, 64u << 20));
    QCoreApplication::processEvents();
    // A finished write fills 80 of the 100 steps given to JobIoBegin, so the bar does not reach
    // its end with the write alone.
    EXPECT_EQ(progress.MainBar()->value(), 80);
    QMetaObject::invokeMethod(&progress, "on_btnCancel_clicked");
    // Returning false is how the callback tells the library to stop writing, so a cancel takes
    // effect at the next progress report.
    EXPECT_FALSE(burning.OnBurnProgress(64u << 20, 64u << 20));
}

TEST(RepairSwitches, ParseTheirWordsInAnyCaseAndIgnoreOthers)
{
    const RepairSwitches none = UpdaterSettings::ParseRepairSwitches("");
    EXPECT_FALSE(none.IsOn());
    const RepairSwitches all =
        UpdaterSettings::ParseRepairSwitches("Erase-Security erase-hidden,NO-IMAGE bogus");
    EXPECT_TRUE(all.eraseSecurity && all.eraseHidden && all.noImageWrite);
    const RepairSwitches one = UpdaterSettings::ParseRepairSwitches("bogus,,erase-security");
    EXPECT_TRUE(one.eraseSecurity);
    EXPECT_FALSE(one.eraseHidden || one.noImageWrite);
}

// Config.enc beside the updater names the image to write.
class ConfiguredImage : public DriveUpdate
{
protected:
    void WriteConfig(const QByteArray& image, bool checkDigest, char targetKind = 0)
    {
        // Zero filling matters for the text fields: the kind '3' needs only its low byte set, and
        // the zeros after it complete the character and end the text. The default kind of 0 leaves
        // the text empty.
        QByteArray record(UpdaterConfigRecord::kSize, '\0');
        Put32(record, 0, 3);
        // The target kind as UTF-16 text of one digit.
        record[static_cast<int>(UpdaterConfigRecord::kTargetKindAt)] = targetKind;
        // This byte says whether the image is checked. The 32-byte digest behind it is stored
        // either way, so a record with checkDigest false still carries one.
        record[static_cast<int>(UpdaterConfigRecord::kImageCheckAt)] = checkDigest ? 1 : 0;
        const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
        record.replace(UpdaterConfigRecord::kImageCheckAt + 1, 32, digest);
        // Must come after all other fields, because it covers bytes 0 to 449. Its 32 bytes go to
        // 450 to 481, and a field changed afterwards would no longer match it.
        const QByteArray recordDigest =
            QCryptographicHash::hash(record.left(450), QCryptographicHash::Sha256);
        record.replace(450, 32, recordDigest);
        Crypt crypt(QByteArray(reinterpret_cast<const char*>(kUpdaterConfigPassword), 32));
        ASSERT_EQ(crypt.Encrypt(record, appDir + "/Config.enc"), S_OK);
    }
    QByteArray OwnImage()
    {
        // 5 x 4096 + 100 = 20,580 bytes, so the last block of 4096 is only partly filled and a
        // write in whole blocks has a remainder to handle.
        QByteArray image = RandomBytes(5 * 4096 + 100, 11);
        return image;
    }
};

TEST_F(ConfiguredImage, IsWrittenInPlaceOfThePayloadsOne)
{
    AddDrive("UPDCONF", "1.1.1.6");
    const QByteArray own = OwnImage();
    ASSERT_TRUE(WriteFile(appDir + "/TBMH_updater.iso", own));
    WriteConfig(own, true);
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    EXPECT_TRUE(HoldsImage("UPDCONF", own));
}

TEST_F(ConfiguredImage, MissingUpdatesNothingAndTouchesNoDrive)
{
    AddDrive("UPDCONF", "1.1.1.6");
    WriteConfig(OwnImage(), false);
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbYes);
    EXPECT_EQ(Update(manager), 0);
    // The payload's own image must not be written in place of the missing one: a configured image
    // that cannot be found ends the update with nothing done.
    EXPECT_FALSE(HoldsImage("UPDCONF", Image()));
}

// A drive whose application changes to a compatible other kind leaves remote
// management: its enrolment settings go, after the image is written.
TEST_F(ConfiguredImage, AnotherCompatibleKindDropsTheEnrolmentSettings)
{
    AddDrive("UPDKIND", "1.1.1.6", 2);
    LayCurrentStore("UPDKIND");
    const QByteArray own = OwnImage();
    ASSERT_TRUE(WriteFile(appDir + "/TBMH_updater.iso", own));
    WriteConfig(own, false, '3');
    UpdaterManager& manager = Start();
    // Yes accepts the change of kind from the drive's 2 to the configured 3, and OK closes the
    // success box.
    boxes.Answer(AppUtil::MbYes).Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 1);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].text.contains("upgrade from cloud to enterprise")) << asked[0].text.toStdString();
    EXPECT_TRUE(HoldsImage("UPDKIND", own));
    const ReadBack store = ReadBackElsewhere("UPDKIND");
    // The enrolment URL is gone while the live-update state is kept and marked as applied, so
    // single settings are dropped and not the whole store.
    EXPECT_EQ(store.trmc, "");
    EXPECT_EQ(store.live, "live_update_applied uniqueId=77");
}

TEST_F(ConfiguredImage, AnEmptyImageIsRefusedNotCountedAsWritten)
{
    AddDrive("UPDCONF", "1.1.1.6");
    ASSERT_TRUE(WriteFile(appDir + "/TBMH_updater.iso", QByteArray()));
    WriteConfig(QByteArray(), false);
    UpdaterManager& manager = Start();
    boxes.Answer(AppUtil::MbOk);
    // An empty image leaves nothing to write, which could pass for a finished write; it has to end
    // as a failure with a box and a count of 0.
    EXPECT_EQ(Update(manager), 0);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith("0x80004005"));
}

TEST_F(ConfiguredImage, ReplacedAfterStartIsRefusedByItsDigest)
{
    AddDrive("UPDCONF", "1.1.1.6");
    const QByteArray own = OwnImage();
    ASSERT_TRUE(WriteFile(appDir + "/TBMH_updater.iso", own));
    WriteConfig(own, true);
    UpdaterManager& manager = Start();
    QByteArray other = own;
    // XOR with a value other than zero always changes the byte. The size stays the same, so only
    // the digest in the configuration can tell the two images apart.
    other[0] = static_cast<char>(other[0] ^ 0x5A);
    ASSERT_TRUE(WriteFile(appDir + "/TBMH_updater.iso", other));
    boxes.Answer(AppUtil::MbOk);
    EXPECT_EQ(Update(manager), 0);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith("0x80004005"));
    EXPECT_FALSE(HoldsImage("UPDCONF", other));
}

} // namespace
