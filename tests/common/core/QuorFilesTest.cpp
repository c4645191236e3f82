// The toolbox's file and folder helpers, in a temporary folder per test.
#include "Quor.h"

#include "platform/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Works in a temporary folder that is removed with the fixture. Paths go to the tested functions
// as wide strings, while results are looked up through Qt, so a mistake in the toolbox cannot
// confirm itself.
class QuorFiles : public ::testing::Test
{
protected:
    std::wstring path(const QString& relative) const { return dir.filePath(relative).toStdWString(); }
    // A failed assertion in here leaves only this helper, and the calling test goes on. The file
    // is flushed and closed when f goes out of scope.
    void makeFile(const QString& relative, const QByteArray& content = "x")
    {
        QFile f(dir.filePath(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(dir.filePath(relative)); }

    QTemporaryDir dir;
};

TEST_F(QuorFiles, DeleteFileForce)
{
    // A file that is not there counts as deleted.
    EXPECT_TRUE(quor::DeleteFileForce(path("missing.txt")));

    makeFile("ro.txt");
    ASSERT_TRUE(quor::SetFileAttrs(path("ro.txt"), quor::kAttributeReadOnly));
    // Masked because other attribute bits may be set as well.
    EXPECT_EQ(quor::GetFileAttrs(path("ro.txt")) & quor::kAttributeReadOnly, quor::kAttributeReadOnly);
    EXPECT_TRUE(quor::DeleteFileForce(path("ro.txt")));
    EXPECT_FALSE(exists("ro.txt"));
}

TEST_F(QuorFiles, AttributesOfMissingAndFolders)
{
    EXPECT_EQ(quor::GetFileAttrs(path("nothing")), quor::kInvalidFileAttributes);
    EXPECT_EQ(platform::lastError(), platform::error::kFileNotFound);
    EXPECT_FALSE(quor::FileExists(path("nothing")));
    // Despite its name, FileExists also answers true for a folder.
    EXPECT_TRUE(quor::FileExists(dir.path().toStdWString()));
    EXPECT_TRUE(quor::GetFileAttrs(dir.path().toStdWString()) & quor::kAttributeDirectory);
}

TEST_F(QuorFiles, CreateDirectoryTreeWithLastIsFile)
{
    // With true, the last part is taken as a file name: a and a/b are made, c is not. The second
    // call then makes c under folders that already exist, which is no error, as 0 means success.
    EXPECT_EQ(quor::CreateDirectoryTree(path("a/b/c"), true), 0u);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b")).isDir());
    EXPECT_FALSE(exists("a/b/c"));
    EXPECT_EQ(quor::CreateDirectoryTree(path("a/b/c"), false), 0u);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());
    // Program notation with backslashes names the same folders.
    EXPECT_EQ(quor::CreateDirectoryTree(
                  QDir::toNativeSeparators(dir.filePath("a/b/d")).replace('/', '\\').toStdWString(), false),
              0u);
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/d")).isDir());
}

TEST_F(QuorFiles, CreateDirectoryTreeHasNoLengthLimitOfItsOwn)
{
    QString deep;
    // Ten parts of 16 characters and twenty of 17 make 500 in all, well past the 300 checked
    // below, while each single name stays short.
    for (int i = 0; i < 30; ++i)
        deep += QStringLiteral("folder-number-%1/").arg(i);
    ASSERT_GT(dir.filePath(deep).size(), 300);
    EXPECT_EQ(quor::CreateDirectoryTree(path(deep), false), 0u);
    EXPECT_TRUE(QFileInfo(dir.filePath(deep)).isDir());

    // A name the host cannot take fails cleanly with its error.
    const QString tooLong = QString(300, QLatin1Char('n'));
    // Here one single name has 300 characters, and common file systems stop at 255 bytes per name.
    // The limit comes from the host and shows up as a nonzero result.
    EXPECT_NE(quor::CreateDirectoryTree(path(tooLong), false), 0u);
}

TEST_F(QuorFiles, DeleteDirectoryTreeLeavesLinkedFoldersAlone)
{
    // A second folder outside the tree, reached by both links. If its file survives, the links
    // were removed without being followed.
    QTemporaryDir outside;
    QFile keep(outside.filePath("keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    ASSERT_EQ(quor::CreateDirectoryTree(path("tree/sub/deeper"), false), 0u);
    makeFile("tree/a.txt");
    makeFile("tree/sub/b.txt");
    makeFile("tree/sub/deeper/c.txt");
    ASSERT_EQ(
        ::symlink(outside.path().toUtf8().constData(), dir.filePath("tree/sub/link").toUtf8().constData()),
        0);
    ASSERT_EQ(
        ::symlink(keep.fileName().toUtf8().constData(), dir.filePath("tree/filelink").toUtf8().constData()),
        0);

    // True means that the nested folders, the files and both links are gone, the links as entries
    // only.
    EXPECT_TRUE(quor::DeleteDirectoryTree(path("tree")));
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));

    // A link given as the tree itself is not followed either.
    ASSERT_EQ(::symlink(outside.path().toUtf8().constData(), dir.filePath("rootlink").toUtf8().constData()),
              0);
    EXPECT_FALSE(quor::DeleteDirectoryTree(path("rootlink")));
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));

    // An empty path and a missing folder both fail, unlike DeleteFileForce, which reports success
    // for a missing file.
    EXPECT_FALSE(quor::DeleteDirectoryTree(L""));
    EXPECT_FALSE(quor::DeleteDirectoryTree(path("never-was")));
}

TEST_F(QuorFiles, RemoveDirectoryForceOfMissingKeepsFileNotFound)
{
    EXPECT_FALSE(quor::RemoveDirectoryForce(path("gone")));
    EXPECT_EQ(platform::lastError(), platform::error::kFileNotFound);
}

TEST_F(QuorFiles, WholeFileRoundTrip)
{
    const std::string data(100000, 'q');
    EXPECT_EQ(quor::WriteWholeFile(path("f.bin"), data.data(), static_cast<std::uint32_t>(data.size())), 0);
    std::uint8_t* buffer = nullptr;
    std::uint32_t size = 0;
    ASSERT_TRUE(quor::ReadWholeFile(path("f.bin"), buffer, size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), data);
    // ReadWholeFile hands over an array made with new[], so the caller must free it with delete[].
    delete[] buffer;

    EXPECT_EQ(quor::WriteWholeFile(path("empty"), "", 0), 0);
    ASSERT_TRUE(quor::ReadWholeFile(path("empty"), buffer, size));
    EXPECT_EQ(size, 0u);
    // Right whether or not an empty file gets an array, because delete[] accepts null.
    delete[] buffer;

    // Deliberately set to values no failed read should leave behind. The pointer refers to nothing
    // and must not be read or freed; the test only checks that it is reset to null along with the
    // size.
    buffer = reinterpret_cast<std::uint8_t*>(1);
    size = 7;
    EXPECT_FALSE(quor::ReadWholeFile(path("missing"), buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);

    // The result is 0 or a failure code that carries the system error in its low half. Missing
    // parent folders give error 3, and they are not created on the way.
    EXPECT_EQ(static_cast<std::uint32_t>(quor::WriteWholeFile(path("no/such/folder/f"), "x", 1)),
              0x80070003u);
}

TEST_F(QuorFiles, DiskSpaceOfAFileIsItsVolumes)
{
    makeFile("f.txt");
    const quor::DiskSpaceInfo info = quor::GetDiskSpace(path("f.txt"));
    EXPECT_NE(info.totalBytes, ~0ull);
    EXPECT_GE(info.totalBytes, info.freeBytes);
    // Available can be lower than free where the file system keeps a reserve, so the three numbers
    // are only compared in order.
    EXPECT_GE(info.freeBytes, info.availableBytes);
}

} // namespace
