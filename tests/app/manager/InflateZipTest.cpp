// Unpacking archives made by the zip program: the launcher's form and the
// form for archives the management server pushes.
#include "CTBMApp.h"
#include "HostPath.h"
#include "Quor.h"
#include "ManagerTestSupport.h"
#include "SimWorld.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace
{

using namespace tbmtest;

// Unpacks archives made on the spot with both forms of CTBMApp::InflateZip: one returns bool and
// takes the list by reference, the other returns an HRESULT and takes a pointer and a progress.
// Files are written to a source folder, packed with makeZip, in some tests patched or renamed
// inside the archive, and unpacked into another folder, where content, names and returned list are
// compared. The derived fixture runs both forms on one archive and compares whole trees. Random
// content comes from a fixed seed, so it is the same in each run.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator.generate() & 0xFF);
    return bytes;
}

// source and target lie side by side in work, so an entry that climbs out of target by one level
// lands in work itself, where the tests look for it.
class InflateZipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // Queued answers belong to the class and outlive a test. They are cleared before and
        // after, so that one left over cannot answer another test's box.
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
        // The name may contain folders, as in "docs/deep/b.txt"; the tests do not make them first
        // and rely on writeAll for that. A failed ASSERT leaves only this helper, not the test.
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
    // The list holds full paths in the archive's order. folderEntries sorts by character value
    // with capitals first, which is why the same two files stand the other way round below.
    EXPECT_EQ(extracted, QStringList({target + "/libDWVega_ms.so", target + "/TBMH_de.qm"}));
    EXPECT_EQ(folderEntries(target), QStringList({"TBMH_de.qm", "libDWVega_ms.so"}));
}

// An archive without entries is a success in both forms. No step is reported either, not even a
// final 100, so a caller cannot count on seeing one.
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

// The bool form gets a path where nothing is, the HRESULT form a file that can be read but is no
// archive. Neither may leave anything in the folder.
TEST_F(InflateZipTest, AMissingOrBrokenArchiveFails)
{
    QStringList extracted;
    EXPECT_FALSE(CTBMApp::InflateZip(work.filePath("missing.zip"), target, extracted));
    addFile("not-a.zip", "this is no archive");
    EXPECT_EQ(CTBMApp::InflateZip(source + "/not-a.zip", target, &extracted, nullptr),
              CTBMApp::kExtractionFailed);
    EXPECT_TRUE(folderEntries(target).isEmpty());
}

TEST_F(InflateZipTest, NamesLeadingOutOfTheFolderAreLeftOutAndTheOthersUnpacked)
{
    // Each archive holds a harmless entry first and the hostile one after it.
    const char* const hostileNames[] = {
        "sub/../../evil.txt",
        "/tmp/tbm-zip-escape-probe.txt",
        "C:evil.txt",
        "..\\evil.txt",
    };
    // The names leave the folder in four ways: by climbing back, from the root, with a drive
    // letter and with backslashes. Seen from target, "sub/../../evil.txt" goes into sub, back out
    // and one level up, which is work/evil.txt.
    for (const char* hostile : hostileNames)
    {
        SCOPED_TRACE(hostile);
        // Both folders start anew in each round, so good.txt can only have come from this round's
        // archive.
        QDir(source).removeRecursively();
        QDir(target).removeRecursively();
        QDir().mkpath(source);
        QDir().mkpath(target);
        addFile("good.txt", "good");
        // Made under a harmless name of the same length, then renamed inside the archive.
        const QByteArray made(int(std::strlen(hostile)), 'm');
        addFile(made, "evil");
        const QString zip = makeZip(source, "hostile.zip", {"good.txt", made});
        // Because the length stays the same, the offsets recorded in the archive still hold and it
        // remains readable. Only the name differs from what the zip program wrote.
        renameZipEntry(zip, made, hostile);

        QStringList extracted;
        // Leaving an entry out is no failure: the call succeeds, and only the list shows that one
        // is missing. A caller that needs every entry has to compare the list.
        EXPECT_TRUE(CTBMApp::InflateZip(zip, target, extracted));
        EXPECT_EQ(extracted, QStringList({target + "/good.txt"}));
        RecordingProgress progress;
        EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), S_OK);
        EXPECT_EQ(folderEntries(target), QStringList({"good.txt"}));
        EXPECT_EQ(readAll(target + "/good.txt"), QByteArray("good"));
        EXPECT_FALSE(QFile::exists(work.filePath("evil.txt")));
        EXPECT_FALSE(QFile::exists("/tmp/tbm-zip-escape-probe.txt"));
        // Removed even though it should not exist: were it ever written, it would lie outside the
        // temporary folder and fail later runs too.
        QFile::remove("/tmp/tbm-zip-escape-probe.txt");
    }
    // The same names made by the zip program itself.
    QDir().mkpath(source + "/inner");
    addFile("outside.txt", "evil");
    const QString zip = makeZip(source + "/inner", "dotdot.zip", {"../outside.txt"});
    QStringList extracted;
    // The result is left open here, as only the place of the file matters. good.txt is still there
    // from the last round of the loop, since target was not emptied again.
    CTBMApp::InflateZip(zip, target, extracted);
    EXPECT_FALSE(QFile::exists(work.filePath("outside.txt")));
    EXPECT_EQ(folderEntries(target), QStringList({"good.txt"}));
}

TEST_F(InflateZipTest, PushedArchiveNeedsNoMoreThanTheFreeSpace)
{
    addFile("report.pdf", randomBytes(70000, 2));
    addFile("notes.txt", "notes");
    const QString zip = makeZip(source, "pushed.zip", {"report.pdf", "notes.txt"});
    // The need is counted in unpacked bytes, 70000 for the report and 5 for "notes", so 70005 is
    // the border that the two halves of the test try from either side.
    const std::uint64_t total = 70000 + 5;
    // Wraps the volumes service in use and stands in for it until the test ends, so the free space
    // can be set to the byte without filling a disk.
    ScopedService<platform::Volumes, FreeSpaceVolumes> freeSpace(
        std::make_shared<FreeSpaceVolumes>(currentService<platform::Volumes>()));
    const QString folder = "C:\\push";
    // InflateZip is given the drive path, while the files really lie in the host's folder for it.
    // The test looks there, and makes that folder first.
    const QString hostFolder = quor::HostPath(folder);
    ASSERT_FALSE(hostFolder.isEmpty());
    QDir().mkpath(hostFolder);

    // One byte short: refused with the archive's place named, nothing written.
    freeSpace->setFree('C', total - 1);
    // Drive paths are the volume's question, for the common library too.
    EXPECT_EQ(quor::GetDiskSpace(folder.toStdWString()).availableBytes, total - 1);
    // Only the refusal is given an answer. The second run gets none, and the empty record after it
    // shows that no box was opened.
    CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
    QStringList extracted;
    RecordingProgress progress;
    EXPECT_EQ(CTBMApp::InflateZip(zip, folder, &extracted, &progress), CTBMApp::kNotEnoughSpace);
    const QList<MessageBoxRequest> boxes = CMessageBoxDlg::TakeAnsweredRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Attention!");
    EXPECT_TRUE(boxes[0].text.endsWith("\nFile location: " + zip)) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].icon, 1);
    // The space is checked before the first entry is written: notes.txt alone would have fitted,
    // yet nothing is there. The archive is kept as well, and the box tells the user where it lies.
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
    // Looks for 16 bytes from the middle of second.bin. They are found only because the data is
    // stored; compressed, the archive would not contain them as they are.
    const int at = bytes.indexOf(second.mid(20000, 16));
    ASSERT_GT(at, 0);
    // An exclusive or with a value other than zero is sure to change the byte. The damage sits at
    // 20000 of 40000 bytes, so half of the entry comes out well before anything is wrong.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    ASSERT_TRUE(writeAll(zip, bytes));
    ASSERT_TRUE(writeAll(target + "/second.bin", "the user's own file"));

    QStringList extracted;
    RecordingProgress progress;
    // The checksum can be judged only after the entry's last byte, when all its data has been
    // unpacked. The data thus has to go somewhere else first and take the final name only once it
    // has matched, or the user's file would already be gone.
    EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, &progress), CTBMApp::kExtractionFailed);
    // Files written before the damaged entry stay; the damaged one replaces nothing.
    EXPECT_EQ(extracted, QStringList({target + "/first.txt"}));
    EXPECT_EQ(readAll(target + "/first.txt"), QByteArray("first"));
    EXPECT_EQ(readAll(target + "/second.bin"), QByteArray("the user's own file"));
    // Two names and no third: what had been unpacked of the damaged entry was removed again.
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
    // The report entry itself is sound and unpacks well; it fails only when it should take its
    // name, which a folder with a file in it holds. That folder must not be cleared to make room.
    EXPECT_EQ(CTBMApp::InflateZip(zip, target, &extracted, nullptr), CTBMApp::kExtractionFailed);
    // first.txt stays from before the failure, and no file under a temporary name is left beside
    // it.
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
    // An older file of the same name is replaced without a question, unlike the folder in the test
    // before.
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
    // The percentage runs over both entries together, 5,242,885 bytes. Counted for each entry
    // alone, it would fall back at the second one and break the order. Equal neighbours are
    // allowed.
    EXPECT_TRUE(std::is_sorted(progress.steps.begin(), progress.steps.end()));
    ASSERT_FALSE(progress.steps.empty());
    EXPECT_EQ(progress.steps.back(), 100);
    ASSERT_FALSE(progress.subTexts.empty());
    EXPECT_EQ(progress.subTexts.back(), L"Extracting files: 100 % completed");
}

} // namespace

namespace
{

using namespace tbmtest;

// Every file and folder below `folder` with its content ("<folder>" for a
// folder, "-> target" for a link), for comparing two unpacked trees.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    // Hidden and System bring in dot files and, on Unix, links that lead nowhere, so leftovers of
    // that kind show up as a difference too. Without FollowSymlinks the walk does not go into a
    // linked folder.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
    {
        const QString path = it.next();
        const QFileInfo info(path);
        // Paths are kept relative, so that trees unpacked into different folders can be equal.
        const QString relative = QDir(folder).relativeFilePath(path);
        // Links have to be asked for first: isDir() and reading both go through a link, so one to
        // a folder would otherwise pass as a plain folder.
        if (info.isSymLink())
            tree[relative] = "-> " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            tree[relative] = "<folder>";
        else
            tree[relative] = readAll(path);
    }
    return tree;
}

// Takes the unzip program as the measure for a tree. It makes the folder itself when there is
// none. The ASSERTs end only this helper, so a test has to see for itself that the reference was
// filled.
void unzipInto(const QString& zip, const QString& folder)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), folder});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    ASSERT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardError().toStdString();
}

class InflateZipTreeTest : public InflateZipTest
{
protected:
    // Both forms into a fresh folder each; answers the trees they made.
    // An empty `expectOk` takes either outcome.
    std::vector<QMap<QString, QByteArray>> inflateBoth(const QString& zip,
                                                       std::optional<bool> expectOk = true)
    {
        std::vector<QMap<QString, QByteArray>> trees;
        for (int form = 0; form < 2; ++form)
        {
            const QString into = work.filePath(QStringLiteral("form%1").arg(form));
            // The folders have the same names in each call, so what an earlier archive left has to
            // go before the new one is unpacked.
            QDir(into).removeRecursively();
            QDir().mkpath(into);
            QStringList extracted;
            // The way the list is passed picks the form: by reference the one that returns bool,
            // by pointer the one that returns an HRESULT, here without a progress. S_OK is
            // compared explicitly, so both come down to one bool.
            const bool ok = form == 0 ? CTBMApp::InflateZip(zip, into, extracted)
                                      : CTBMApp::InflateZip(zip, into, &extracted, nullptr) == S_OK;
            if (expectOk)
            {
                EXPECT_EQ(ok, *expectOk) << "form " << form;
            }
            trees.push_back(treeOf(into));
        }
        return trees;
    }
};

TEST_F(InflateZipTreeTest, FoldersOfTheArchiveAreMadeInsideTheFolderAsUnzipMakesThem)
{
    addFile("docs/deep/b.txt", "deep");
    addFile("docs/a.txt", "a");
    addFile("top.txt", randomBytes(3000, 5));
    QDir().mkpath(source + "/empty");
    // With -r the archive also gets entries for the folders themselves. That is the only way
    // "empty" can be in it, as no file's path leads there.
    const QString zip = makeZip(source, "tree.zip", {"-r", "docs", "top.txt", "empty"});

    const QString reference = work.filePath("unzip");
    unzipInto(zip, reference);
    const QMap<QString, QByteArray> expected = treeOf(reference);
    // These two make sure that unzip did its work. Had it failed, an empty reference could match
    // an equally empty result.
    ASSERT_EQ(expected.value("docs/deep/b.txt"), QByteArray("deep"));
    ASSERT_EQ(expected.value("empty"), QByteArray("<folder>"));
    for (const auto& tree : inflateBoth(zip))
        EXPECT_EQ(tree, expected);

    QStringList extracted;
    ASSERT_EQ(CTBMApp::InflateZip(zip, target, &extracted, nullptr), S_OK);
    // Files only: the folders are made, not listed.
    EXPECT_TRUE(extracted.contains(target + "/docs/deep/b.txt"));
    EXPECT_FALSE(extracted.contains(target + "/docs"));
}

TEST_F(InflateZipTreeTest, BackslashesDivideFoldersAsSlashesDo)
{
    addFile("abc_file.txt", "windows made");
    const QString zip = makeZip(source, "windows.zip", {"abc_file.txt"});
    // Both names are 12 characters long, with the underscore giving way to a backslash. On a Unix
    // host a backslash is an ordinary character in a name, so without the division a single file
    // called "abc\file.txt" would appear.
    renameZipEntry(zip, "abc_file.txt", "abc\\file.txt");
    for (const auto& tree : inflateBoth(zip))
        EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"abc", "<folder>"}, {"abc/file.txt", "windows made"}}));
}

TEST_F(InflateZipTreeTest, LinkEntriesAreLeftOutAndTheirNamesStayPlainFolders)
{
    // A link out of the folder, and an entry after it that goes "through" it.
    const QString outside = work.filePath("outside");
    QDir().mkpath(outside);
    addFile("data.txt", "data");
    // The file for the second entry cannot be made as escape/evil.txt, because escape is a link
    // here and the file would land in outside. It is made in escapx and renamed in the archive.
    ASSERT_TRUE(QFile::link(outside, source + "/escape"));
    addFile("escapx/evil.txt", "evil");
    // With -y the link is stored as a link; without it zip would follow it and the archive would
    // hold no link at all. Its entry comes before the file that is to go through it.
    const QString zip = makeZip(source, "links.zip", {"-y", "data.txt", "escape", "escapx/evil.txt"});
    renameZipEntry(zip, "escapx/evil.txt", "escape/evil.txt");
    for (const auto& tree : inflateBoth(zip))
        EXPECT_EQ(tree, (QMap<QString, QByteArray>{
                            {"data.txt", "data"}, {"escape", "<folder>"}, {"escape/evil.txt", "evil"}}));
    // The tree alone could miss a file written through a link that was removed later, so the
    // folder outside is looked at as well.
    EXPECT_TRUE(folderEntries(outside).isEmpty());
}

TEST_F(InflateZipTreeTest, LinksAlreadyInTheFolderAreNeverFollowed)
{
    const QString outside = work.filePath("outside");
    QDir().mkpath(outside);
    ASSERT_TRUE(writeAll(outside + "/report.txt", "the user's file elsewhere"));
    addFile("report.txt", "new report");
    addFile("docs/a.txt", "a");
    // Two archives, because the two links end differently: the one in a file's place is replaced
    // and the run succeeds, the one in a folder's place makes it fail.
    const QString files = makeZip(source, "files.zip", {"report.txt"});
    const QString folders = makeZip(source, "folders.zip", {"docs/a.txt"});

    for (int form = 0; form < 2; ++form)
    {
        SCOPED_TRACE(form);
        // removeRecursively deletes links without going into them, so the files in outside survive
        // from the first form to the second.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        // A link where a file goes is replaced, not written through.
        ASSERT_TRUE(QFile::link(outside + "/report.txt", target + "/report.txt"));
        // A link where a folder goes ends the extraction.
        ASSERT_TRUE(QFile::link(outside, target + "/docs"));
        QStringList extracted;
        if (form == 0)
        {
            EXPECT_TRUE(CTBMApp::InflateZip(files, target, extracted));
            EXPECT_FALSE(CTBMApp::InflateZip(folders, target, extracted));
        }
        else
        {
            EXPECT_EQ(CTBMApp::InflateZip(files, target, &extracted, nullptr), S_OK);
            EXPECT_EQ(CTBMApp::InflateZip(folders, target, &extracted, nullptr), CTBMApp::kExtractionFailed);
        }
        EXPECT_FALSE(QFileInfo(target + "/report.txt").isSymLink());
        EXPECT_EQ(readAll(target + "/report.txt"), QByteArray("new report"));
        EXPECT_EQ(readAll(outside + "/report.txt"), QByteArray("the user's file elsewhere"));
        // With the docs link followed, a.txt would lie here beside report.txt.
        EXPECT_EQ(folderEntries(outside), QStringList({"report.txt"}));
    }
}

// Either result of the call is accepted, and so is a file that is not there: its value is an empty
// array, and 0 is within the limit of 4. What fails is a fifth byte.
TEST_F(InflateZipTreeTest, NoMoreThanTheStatedSizeIsWritten)
{
    // Stored, so that the stated size can be cut in both headers alike.
    addFile("sized.txt", "0123456789abcdef");
    const QString zip = makeZip(source, "sized.zip", {"sized.txt"}, {"-0"});
    QByteArray bytes = readAll(zip);
    int patched = 0;
    // A size is stated twice, before the data and in the directory at the end. Both are cut, so
    // the two agree and the entry is not refused just for a difference between them.
    for (const QByteArray& signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)})
    {
        const int header = bytes.indexOf(signature);
        ASSERT_GE(header, 0);
        // The uncompressed size: at 22 in the local header, at 24 in the central one.
        const int at = header + (signature[2] == 3 ? 22 : 24);
        // Sizes are stored with the low byte first and 16 fits into one byte, so writing 4 here
        // turns the whole number from 16 into 4. The check before it makes sure that the offset
        // really hits the size.
        ASSERT_EQ(static_cast<unsigned char>(bytes[at]), 16u);
        bytes[at] = 4;
        ++patched;
    }
    // An ASSERT on the number of headers patched, since with only one of them cut the archive
    // would test something else.
    ASSERT_EQ(patched, 2);
    ASSERT_TRUE(writeAll(zip, bytes));
    // Cut short, the entry's checksum no longer matches: either outcome keeps to the stated size.
    for (const auto& tree : inflateBoth(zip, std::nullopt))
        EXPECT_LE(tree.value("sized.txt").size(), 4);
}

} // namespace
