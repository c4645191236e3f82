// Unpacking archives made by the zip program: the launcher's form and the
// form for archives the management server pushes.
#include "CTBMApp.h"
#include "HostPath.h"
#include "ManagerTestSupport.h"
#include "SimWorld.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using namespace tbmtest;

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

class InflateZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        CMessageBoxDlg::ClearNextAnswers();
        source = work.filePath("source");
        target = work.filePath("target");
        QDir().mkpath(source);
        QDir().mkpath(target);
    }
    void TearDown() override { CMessageBoxDlg::ClearNextAnswers(); }

    // Files of the archive, made in the source folder.
    void addFile(const QString& name, const QByteArray& data)
    {
        ASSERT_TRUE(writeAll(source + "/" + name, data));
    }

    SimWorld world;
    QTemporaryDir work;
    QString source;
    QString target;
};

TEST_F(InflateZipTest, LauncherFormUnpacksEveryEntryUnderItsName)
{
    const QByteArray library = randomBytes(300 * 1024, 1);
    addFile("libDWVega_ms.so", library);
    addFile("TBMH_de.qm", "Ubersetzung");
    const QString zip = makeZip(source, "dependencies.zip", {"libDWVega_ms.so", "TBMH_de.qm"});

    QStringList extracted;
    ASSERT_TRUE(CTBMApp::InflateZip(zip, target, extracted));
    EXPECT_EQ(readAll(target + "/libDWVega_ms.so"), library);
    EXPECT_EQ(readAll(target + "/TBMH_de.qm"), QByteArray("Ubersetzung"));
    EXPECT_EQ(extracted, QStringList({target + "/libDWVega_ms.so", target + "/TBMH_de.qm"}));
    EXPECT_EQ(folderEntries(target), QStringList({"TBMH_de.qm", "libDWVega_ms.so"}));
}

TEST_F(InflateZipTest, AnEmptyArchiveSucceedsWithoutTouchingTheFolder)
{
    const QString zip = makeEmptyZip(work.filePath("empty.zip"));
    QStringList extracted;
    EXPECT_TRUE(CTBMApp::InflateZip(zip, target, extracted));
    RecordingProgress progress;
    EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), S_OK);
    EXPECT_TRUE(extracted.isEmpty());
    EXPECT_TRUE(folderEntries(target).isEmpty());
    EXPECT_TRUE(progress.steps.empty());
}

TEST_F(InflateZipTest, AMissingOrBrokenArchiveFails)
{
    QStringList extracted;
    EXPECT_FALSE(CTBMApp::InflateZip(work.filePath("missing.zip"), target, extracted));
    addFile("not-a.zip", "this is no archive");
    EXPECT_EQ(CTBMApp::InflateZip(source + "/not-a.zip", target, &extracted, nullptr),
              CTBMApp::kExtractionFailed);
    EXPECT_TRUE(folderEntries(target).isEmpty());
}

TEST_F(InflateZipTest, NamesLeadingOutOfTheFolderAreRefusedBeforeAnythingIsWritten)
{
    // Each archive holds a harmless entry first and the hostile one after it.
    const char* const hostileNames[] = {
        "sub/../../evil.txt",
        "/tmp/tbm-zip-escape-probe.txt",
        "C:evil.txt",
        "..\\evil.txt",
    };
    for (const char* hostile : hostileNames)
    {
        SCOPED_TRACE(hostile);
        QDir(source).removeRecursively();
        QDir().mkpath(source);
        addFile("good.txt", "good");
        // Made under a harmless name of the same length, then renamed inside the archive.
        const QByteArray made(int(std::strlen(hostile)), 'm');
        addFile(made, "evil");
        const QString zip = makeZip(source, "hostile.zip", {"good.txt", made});
        renameZipEntry(zip, made, hostile);

        QStringList extracted;
        EXPECT_FALSE(CTBMApp::InflateZip(zip, target, extracted));
        RecordingProgress progress;
        EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), CTBMApp::kExtractionFailed);
        EXPECT_TRUE(extracted.isEmpty());
        EXPECT_TRUE(folderEntries(target).isEmpty());
        EXPECT_FALSE(QFile::exists(work.filePath("evil.txt")));
        EXPECT_FALSE(QFile::exists("/tmp/tbm-zip-escape-probe.txt"));
        QFile::remove("/tmp/tbm-zip-escape-probe.txt");
    }
    // The same names made by the zip program itself.
    QDir().mkpath(source + "/inner");
    addFile("outside.txt", "evil");
    const QString zip = makeZip(source + "/inner", "dotdot.zip", {"../outside.txt"});
    QStringList extracted;
    EXPECT_FALSE(CTBMApp::InflateZip(zip, target, extracted));
    EXPECT_FALSE(QFile::exists(work.filePath("outside.txt")));
}

TEST_F(InflateZipTest, PushedArchiveNeedsNoMoreThanTheFreeSpace)
{
    addFile("report.pdf", randomBytes(70000, 2));
    addFile("notes.txt", "notes");
    const QString zip = makeZip(source, "pushed.zip", {"report.pdf", "notes.txt"});
    const std::uint64_t total = 70000 + 5;
    ScopedService<platform::Volumes, FreeSpaceVolumes> freeSpace(
        std::make_shared<FreeSpaceVolumes>(currentService<platform::Volumes>()));
    const QString folder = "C:\\push";
    const QString hostFolder = quor::HostPath(folder);
    ASSERT_FALSE(hostFolder.isEmpty());
    QDir().mkpath(hostFolder);

    // One byte short: refused with the archive's place named, nothing written.
    freeSpace->setFree('C', total - 1);
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    QStringList extracted;
    RecordingProgress progress;
    EXPECT_EQ(CTBMApp::InflateZip(zip, folder, &extracted, &progress), CTBMApp::kNotEnoughSpace);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Attention!");
    EXPECT_TRUE(boxes[0].text.endsWith("\nFile location: " + zip)) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, 1);
    EXPECT_TRUE(folderEntries(hostFolder).isEmpty());
    EXPECT_TRUE(QFile::exists(zip));

    // Exactly enough counts as enough.
    freeSpace->setFree('C', total);
    EXPECT_EQ(CTBMApp::InflateZip(zip, folder, &extracted, &progress), S_OK);
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
    EXPECT_EQ(folderEntries(hostFolder), QStringList({"notes.txt", "report.pdf"}));
    EXPECT_EQ(readAll(hostFolder + "/notes.txt"), QByteArray("notes"));
}

TEST_F(InflateZipTest, ADamagedEntryKeepsTheUsersFileOfItsNameWhole)
{
    const QByteArray second = randomBytes(40000, 3);
    addFile("first.txt", "first");
    addFile("second.bin", second);
    // Stored, so that a changed byte of the data is a bad checksum, not a bad header.
    const QString zip = makeZip(source, "damaged.zip", {"first.txt", "second.bin"}, {"-0"});
    QByteArray bytes = readAll(zip);
    const int at = bytes.indexOf(second.mid(20000, 16));
    ASSERT_GT(at, 0);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    ASSERT_TRUE(writeAll(zip, bytes));
    ASSERT_TRUE(writeAll(target + "/second.bin", "the user's own file"));

    QStringList extracted;
    RecordingProgress progress;
    EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), CTBMApp::kExtractionFailed);
    // Files written before the damaged entry stay; the damaged one replaces nothing.
    EXPECT_EQ(extracted, QStringList({target + "/first.txt"}));
    EXPECT_EQ(readAll(target + "/first.txt"), QByteArray("first"));
    EXPECT_EQ(readAll(target + "/second.bin"), QByteArray("the user's own file"));
    EXPECT_EQ(folderEntries(target), QStringList({"first.txt", "second.bin"}));

    QStringList launcherExtracted;
    EXPECT_FALSE(CTBMApp::InflateZip(zip, target, launcherExtracted));
    EXPECT_EQ(readAll(target + "/second.bin"), QByteArray("the user's own file"));
}

TEST_F(InflateZipTest, AnEntryThatCannotTakeItsPlaceLeavesNoPartialFile)
{
    addFile("first.txt", "first");
    addFile("report", "report");
    const QString zip = makeZip(source, "pushed.zip", {"first.txt", "report"});
    // A folder of the user's where the entry's file would go.
    ASSERT_TRUE(writeAll(target + "/report/inside.txt", "the user's folder"));

    QStringList extracted;
    EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, nullptr), CTBMApp::kExtractionFailed);
    EXPECT_EQ(folderEntries(target), QStringList({"first.txt", "report"}));
    EXPECT_EQ(readAll(target + "/report/inside.txt"), QByteArray("the user's folder"));
    // Nor may the folder's own name be taken for a file.
    EXPECT_FALSE(CTBMApp::InflateZip(zip, target + "/first.txt", extracted));
}

TEST_F(InflateZipTest, PushedArchiveReplacesFilesAndReportsProgressInChunksTo100)
{
    const QByteArray big = randomBytes(5 * 1024 * 1024, 4);
    addFile("big.bin", big);
    addFile("small.txt", "small");
    const QString zip = makeZip(source, "pushed.zip", {"big.bin", "small.txt"}, {"-0"});
    ASSERT_TRUE(writeAll(target + "/small.txt", "old content"));

    QStringList extracted;
    RecordingProgress progress;
    ASSERT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), S_OK);
    EXPECT_EQ(readAll(target + "/big.bin"), big);
    EXPECT_EQ(readAll(target + "/small.txt"), QByteArray("small"));
    EXPECT_EQ(extracted, QStringList({target + "/big.bin", target + "/small.txt"}));
    EXPECT_EQ(folderEntries(target), QStringList({"big.bin", "small.txt"}));

    EXPECT_EQ(progress.begins, std::vector<int>{100});
    // 5 MiB and 5 bytes go in 102,400-byte chunks: 52 for the big entry, one for the small.
    EXPECT_EQ(progress.steps.size(), 53u);
    EXPECT_TRUE(std::is_sorted(progress.steps.begin(), progress.steps.end()));
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(progress.steps.back(), 100);
    ASSERT_FALSE(progress.subTexts.empty());
    EXPECT_EQ(progress.subTexts.back(), L"Extracting files: 100 % completed");
}

} // namespace
