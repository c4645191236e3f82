// The encrypted-file format: the sizes and damage a reader meets, file to
// file with the plain name, progress and stop, and in-place operations.
#include "CaseName.h"
#include "CryptFileHeader.h"
#include "CryptResults.h"
#include "CryptoPP_AES256.h"
#include "UpdaterTestSupport.h"

#include <QFileInfo>

#include <functional>
#include <fcntl.h>
#include <sys/stat.h>

using namespace updatertest;

namespace
{

// Declared ahead of the tables and tests that use it, since objects in one source file are
// initialised in the order they are written. At 21 characters it lies well inside the accepted
// range of 6 to 256.
const QByteArray kPassword = "correct horse battery";
// The second term is the crypto header, which starts at offset 44 and so ends at 144, where the
// length of the extra data stands. The marker closes the header, and data begins at offset 157.
// The damage functions below rely on these offsets.
constexpr int kHeaderLength = 57 + 100; // a file of EncryptBufferToFile: no extra

class EncryptedFileTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // A fresh fixture is built for each test, so the folder starts empty and is removed with
    // everything in it when the test ends. Fixed names such as data.enc therefore cannot clash
    // between tests.
    QTemporaryDir folder;
};

// ---- Buffers, sizes and damaged files ----

struct FileCase
{
    std::string name;
    int plainSize;
    // Damages the file the component wrote; may be empty.
    std::function<void(QByteArray&)> damage;
    QByteArray password; // empty: the one it was written with
    // Also selects the second check: S_OK demands the plain bytes back, and any other code demands
    // that no data was handed out.
    HRESULT expected;
    int dataLength = -1; // bytes after the header, checked when not -1
};

// A version-3 header in front of 16 bytes of data.
QByteArray Version3File()
{
    QByteArray file(41, '\0');
    Put16(file, 0, 41);
    Put16(file, 2, 3);
    Put32(file, 4, 16);
    Put32(file, 8, 0x80);
    // The length is given explicitly because the fifth byte is a zero, which a plain string
    // conversion would drop. Offset 36 plus 5 bytes ends exactly at 41, the length stored in the
    // first field.
    file.replace(36, 5, QByteArray("----\0", 5));
    return file + QByteArray(16, 'x');
}

class EncryptedBufferTest : public EncryptedFileTest, public ::testing::WithParamInterface<FileCase>
{
};

// Writes an intact file, optionally damages its bytes on disk, then reads it with a second object.
// Nothing but the file and the password links writer and reader, so whatever decryption needs must
// come from the file itself.
TEST_P(EncryptedBufferTest, DecryptsOrRefusesWithItsCode)
{
    const FileCase& row = GetParam();
    const QByteArray plain = RandomBytes(row.plainSize);
    const QString path = Path("data.enc");
    {
        Crypt writer(kPassword);
        ASSERT_EQ(writer.Encrypt(plain, path), S_OK);
    }
    QByteArray file = ReadFile(path);
    // Checked before any damage is applied, so it measures what the component wrote. The header
    // length is fixed here because files written from a buffer carry no extra data.
    if (row.dataLength >= 0)
    {
        EXPECT_EQ(file.size() - kHeaderLength, row.dataLength);
    }
    // A row with nullptr holds an empty function, which tests false, and the file stays as it was
    // written.
    if (row.damage)
    {
        row.damage(file);
        ASSERT_TRUE(WriteFile(path, file));
    }
    Crypt reader(row.password.isEmpty() ? kPassword : row.password);
    QByteArray decrypted;
    bool handedOut = false;
    EXPECT_EQ(static_cast<std::uint32_t>(reader.Decrypt(path, decrypted, &handedOut)),
              static_cast<std::uint32_t>(row.expected));
    if (row.expected == S_OK)
    {
        EXPECT_EQ(decrypted, plain);
    }
    else
    {
        EXPECT_FALSE(handedOut) << "a failed decryption handed out data";
    }
}

// The first four rows fix the padding rule: data is rounded up to 16-byte blocks and whole blocks
// gain nothing. So 496 bytes stay 496, 497 become 512, and an empty file has no data at all. The
// padding is therefore not self-describing, and the plain size in the header is what tells a
// reader where to cut. The rows after them each change one thing and name the code that must
// result, so reordering the reader's checks can change which code a row sees.
const FileCase kFileCases[] = {
    {"Empty", 0, nullptr, {}, S_OK, 0},
    {"ThirtyOneBlocks", 496, nullptr, {}, S_OK, 496},
    {"ThirtyOneBlocksAndOneByte", 497, nullptr, {}, S_OK, 512},
    {"TwoChunksAndABit", 2 * 524288 + 3, nullptr, {}, S_OK, 2 * 524288 + 16},
    {"WrongPassword", 100, nullptr, "wrong horse battery", E_CORRUPTED_MSG},
    {"HeaderLength0", 100, [](QByteArray& f) { Put16(f, 0, 0); }, {}, E_ENCRYPTED_FILE_HEADER},
    {"HeaderLength1", 100, [](QByteArray& f) { Put16(f, 0, 1); }, {}, E_ENCRYPTED_FILE_HEADER},
    {"HeaderLength10241", 100, [](QByteArray& f) { Put16(f, 0, 10241); }, {}, E_ENCRYPTED_FILE_HEADER},
    {"EndsInsideItsHeader", 100, [](QByteArray& f) { f.truncate(100); }, {}, E_FILE_READ},
    {"EndsInsideTheLengthField", 100, [](QByteArray& f) { f.truncate(1); }, {}, E_FILE_READ},
    {"Version3", 0, [](QByteArray& f) { f = Version3File(); }, {}, E_OTHER_CRYPT_ALGORITHM},
    {"DataNotWholeBlocks", 100, [](QByteArray& f) { f.append('x'); }, {}, E_BUF_TO_SMALL},
    {"DataShorterThanItsSize", 497, [](QByteArray& f) { f.chop(16); }, {}, E_FILE_READ},
    {"DataLongerThanItsSize",
     497,
     [](QByteArray& f) { f.append(QByteArray(16, 'x')); },
     {},
     E_ENCRYPTED_FILE_HEADER},
    {"ForgedSizeNear4GiB", 497, [](QByteArray& f) { Put32(f, 8, 0xFFFFFFF0u); }, {}, E_FILE_READ},
    {"ForgedSizeAbove4GiB", 497, [](QByteArray& f) { Put32(f, 4, 1); }, {}, E_FILE_READ},
    {"CryptoHeaderOwnLength99", 100, [](QByteArray& f) { Put32(f, 44, 99); }, {}, E_INVALIDARG},
    {"CryptoHeaderOwnLength0", 100, [](QByteArray& f) { Put32(f, 44, 0); }, {}, E_INVALIDARG},
    {"IvAltered",
     100,
     [](QByteArray& f) { f[44 + 16] = static_cast<char>(f[44 + 16] ^ 1); },
     {},
     E_CORRUPTED_MSG},
    {"ExtraLengthPastItsHeader",
     100,
     [](QByteArray& f) { Put32(f, 144, 0x7FFFFFFF); },
     {},
     E_ENCRYPTED_FILE_HEADER},
    {"ByteBetweenMarkerAndData",
     100,
     [](QByteArray& f)
     {
         // The header length is raised to 158 together with the inserted byte, so the length field
         // and the start of the data still agree. Only the stray byte after the marker is left to
         // object to.
         Put16(f, 0, kHeaderLength + 1);
         f.insert(kHeaderLength, 'x');
     },
     {},
     E_ENCRYPTED_FILE_HEADER},
    {"MarkerDamaged", 100, [](QByteArray& f) { f[kHeaderLength - 2] = '+'; }, {}, E_ENCRYPTED_FILE_HEADER},
};

INSTANTIATE_TEST_SUITE_P(Files, EncryptedBufferTest, ::testing::ValuesIn(kFileCases), tbmtest::CaseName());

// Tries both sides of each limit: 5 and 257 bytes are refused, 6 and 256 are accepted and must
// also survive a round trip through a file. The second half shows that an object whose password
// was never set is refused by the operations themselves.
TEST_F(EncryptedFileTest, PasswordLengthsAreCheckedWhenSetAndWhenUsed)
{
    const struct
    {
        int length;
        HRESULT expected;
    } rows[] = {{5, E_PASSWORD_TO_SHORT}, {6, S_OK}, {256, S_OK}, {257, E_PASSWORD_TO_LONG}};
    for (const auto& row : rows)
    {
        Crypt crypt;
        const QByteArray password(row.length, 'p');
        EXPECT_EQ(crypt.SetPassword(password), row.expected) << row.length;
        if (row.expected != S_OK)
            continue;
        const QString path = Path(QString("len%1.enc").arg(row.length));
        ASSERT_EQ(crypt.Encrypt("some text", path), S_OK);
        QByteArray plain;
        EXPECT_EQ(Crypt(password).Decrypt(path, plain), S_OK);
        EXPECT_EQ(plain, "some text");
    }
    // No password at all: refused before anything is decrypted.
    const QString path = Path("len6.enc");
    // The file read here is the valid one the loop wrote for length 6, so the missing password is
    // the only possible cause of the refusal.
    Crypt none;
    QByteArray plain;
    EXPECT_EQ(none.Decrypt(path, plain), E_PASSWORD_TO_SHORT);
    EXPECT_EQ(none.Encrypt("x", Path("none.enc")), E_PASSWORD_TO_SHORT);
    // The refusal has to come before the target is created, or an empty file would be left behind.
    EXPECT_FALSE(QFileInfo::exists(Path("none.enc")));
}

// Both directions aim at a file that already exists. The password must be judged before the target
// is opened for writing, because opening it with truncation would already have destroyed its
// content.
TEST_F(EncryptedFileTest, AWrongPasswordCostsNoFileThatWasThere)
{
    const QString encrypted = Path("data.enc");
    const QString existing = Path("existing.txt");
    ASSERT_TRUE(WriteFile(existing, "the user's own file"));
    ASSERT_EQ(Crypt(kPassword).Encrypt("payload", encrypted), S_OK);
    Crypt wrong("wrong password");
    EXPECT_EQ(wrong->DecryptFile(W(encrypted).c_str(), W(existing).c_str(), nullptr, nullptr),
              E_CORRUPTED_MSG);
    EXPECT_EQ(ReadFile(existing), "the user's own file");
    Crypt none;
    EXPECT_EQ(none->EncryptFile(W(encrypted).c_str(), W(existing).c_str(), nullptr, nullptr),
              E_PASSWORD_TO_SHORT);
    EXPECT_EQ(ReadFile(existing), "the user's own file");
}

TEST_F(EncryptedFileTest, TheObjectWorksAgainAfterAFailure)
{
    const QString path = Path("data.enc");
    Crypt crypt(kPassword);
    ASSERT_EQ(crypt.Encrypt("payload", path), S_OK);
    // Setting a password succeeds even when it does not fit the file, since only its length is
    // checked at this point. The mismatch shows up in the decryption that follows, and the same
    // object must then accept the right password and work.
    ASSERT_EQ(crypt.SetPassword("not the password"), S_OK);
    QByteArray plain;
    EXPECT_EQ(crypt.Decrypt(path, plain), E_CORRUPTED_MSG);
    ASSERT_EQ(crypt.SetPassword(kPassword), S_OK);
    EXPECT_EQ(crypt.Decrypt(path, plain), S_OK);
    EXPECT_EQ(plain, "payload");
}

TEST_F(EncryptedFileTest, CreationAndHooksRefuseWhatTheyCannotServe)
{
    EXPECT_EQ(CreateCrypt(0, nullptr), E_INVALIDARG);
    ICrypt* crypt = nullptr;
    EXPECT_EQ(CreateCrypt(1, &crypt), E_UNEXPECTED);
    // A refused creation must leave the caller's pointer null, so that nobody uses or releases an
    // object that was never made.
    EXPECT_EQ(crypt, nullptr);

    CryptoPP_AES256 aes;
    const std::uint8_t password[] = "secret!";
    // Seven is the length without the terminating zero; the array itself has eight bytes.
    ASSERT_EQ(aes.SetPassword(password, 7), S_OK);
    std::uint8_t header[1024];
    std::uint32_t length = 0;
    // One byte short of what is needed. The call fails but reports the required 100 in length, and
    // it leaves the object unstarted, so the next attempt with a larger buffer succeeds.
    EXPECT_EQ(aes.BeginEncrypt(header, length, 99), E_BUF_TO_SMALL);
    EXPECT_EQ(length, 100u);
    ASSERT_EQ(aes.BeginEncrypt(header, length, sizeof(header)), S_OK);
    // A second start without EndEncrypt in between is refused, so a running encryption cannot be
    // restarted by accident.
    EXPECT_EQ(aes.BeginEncrypt(header, length, sizeof(header)), E_INIT_ENCRYPTION);
    std::uint8_t block[32] = {};
    // A last block of 17 bytes is padded to 32, so a buffer of 31 is one byte too small. The array
    // really has 32 bytes; only the size passed in is lowered.
    std::uint32_t blockLength = 17;
    EXPECT_EQ(aes.EncryptBlock(block, blockLength, 31, true), E_BUF_TO_SMALL);
    EXPECT_EQ(aes.EndEncrypt(), S_OK);
    EXPECT_EQ(aes.EncryptBlock(block, blockLength, sizeof(block), true), E_ENCRYPTION_NOT_INITIALIZED);
    EXPECT_EQ(aes.DecryptBlock(block, blockLength, true), E_DECRYPTION_NOT_INITIALIZED);

    // Only a header of exactly its own size is read: one given as longer
    // would have its fields taken from beyond the header.
    std::uint8_t longer[101] = {};
    std::copy(header, header + 100, longer);
    EXPECT_EQ(aes.BeginDecrypt(longer, 101), E_INVALIDARG);
    std::uint8_t shorter[100];
    std::copy(header, header + 100, shorter);
    // The header's own length field is changed to 99 to match the length passed in. The two agree,
    // and the header must still be refused, so comparing them with each other is not enough.
    shorter[0] = 99;
    EXPECT_EQ(aes.BeginDecrypt(shorter, 99), E_INVALIDARG);
    // The untouched header is accepted, which shows that the refusals above came from the lengths
    // and that they left the object usable.
    EXPECT_EQ(aes.BeginDecrypt(header, 100), S_OK);
    EXPECT_EQ(aes.EndDecrypt(), S_OK);
}

TEST_F(EncryptedFileTest, TheHeaderKeepsSizesBeyond32Bits)
{
    CryptFileHeader written;
    // This is 4 GiB plus 16. If the upper half were lost on the way, the size would read back as
    // 16.
    written.plainSize = 0x100000010ull;
    written.cryptoHeader.assign(100, 0xAB);
    const std::vector<std::uint8_t> bytes = written.Serialise();
    ASSERT_EQ(bytes.size(), written.Length());
    CryptFileHeader read;
    // Parse receives the header length as a separate argument and then the bytes that follow that
    // two-byte field, hence the offset and the size reduced by 2.
    ASSERT_EQ(read.Parse(static_cast<std::uint16_t>(bytes.size()), bytes.data() + 2, bytes.size() - 2), S_OK);
    EXPECT_EQ(read.plainSize, 0x100000010ull);
    EXPECT_EQ(read.cryptoHeader, written.cryptoHeader);
}

TEST_F(EncryptedFileTest, Version3IsAnEncryptedFileThatIsNotDecrypted)
{
    const QString path = Path("old.enc");
    ASSERT_TRUE(WriteFile(path, Version3File()));
    Crypt crypt(kPassword);
    bool encrypted = false;
    EXPECT_EQ(crypt->IsEncryptedFile(W(path).c_str(), &encrypted), S_OK);
    EXPECT_TRUE(encrypted);
    std::uint32_t selector = 99;
    EXPECT_EQ(crypt->GetFileAlgorithm(W(path).c_str(), &selector), E_INVALIDARG);

    const QString plain = Path("plain.txt");
    ASSERT_TRUE(WriteFile(plain, "not encrypted at all, just text of some length"));
    // The flag is still true from the version-3 file, so the next check proves that a failing call
    // resets it and does not leave the old answer standing.
    EXPECT_EQ(crypt->IsEncryptedFile(W(plain).c_str(), &encrypted), E_ENCRYPTED_FILE_HEADER);
    EXPECT_FALSE(encrypted);
    // The expected value is the Windows error for a file not found, wrapped as an HRESULT. A
    // missing file is thus told apart from one that is merely not encrypted.
    EXPECT_EQ(crypt->IsEncryptedFile(W(Path("missing")).c_str(), &encrypted),
              static_cast<HRESULT>(0x80070002u));
}

// ---- File to file ----

struct Progress
{
    int calls = 0;
    // Counted from zero, so 1 stops at the second call. The default of -1 never equals the
    // counter, and the operation runs to its end.
    int stopAt = -1; // the call that answers 1
    std::uint64_t lastTotal = 0;
    bool firstSaidNothingYet = false;

    static int Callback(std::uint64_t total, std::uint64_t written, bool nothingYet, void* context)
    {
        auto* self = static_cast<Progress*>(context);
        if (self->calls == 0)
            self->firstSaidNothingYet = nothingYet && written == 0;
        self->lastTotal = total;
        // The counter is compared before it is raised, which keeps stopAt zero-based. A result of
        // 1 asks the operation to stop, 0 lets it go on.
        return self->calls++ == self->stopAt ? 1 : 0;
    }
};

TEST_F(EncryptedFileTest, FileToFileKeepsNameTimesAndReadOnly)
{
    const QString source = Path("report.txt");
    // 786437 bytes: one full chunk of 524288 and a second of 262149. This is why exactly two
    // progress calls are expected below.
    const QByteArray plain = RandomBytes(3 * 524288 / 2 + 5);
    ASSERT_TRUE(WriteFile(source, plain));
    // Access time comes first and modification time second. They differ, so swapping them on the
    // way through the encrypted file would be noticed. They are set after the content is written,
    // because writing would move the modification time.
    const timespec times[2] = {{1600000000, 0}, {1500000000, 123456700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0444), 0);

    // Files of this kind are named by number; the plain name travels inside.
    const QString encrypted = Path("12345");
    Crypt crypt(kPassword);
    Progress progress;
    ASSERT_EQ(crypt->EncryptFile(W(source).c_str(), W(encrypted).c_str(), &Progress::Callback, &progress),
              S_OK);
    EXPECT_EQ(progress.calls, 2);
    EXPECT_TRUE(progress.firstSaidNothingYet);
    EXPECT_EQ(progress.lastTotal, static_cast<std::uint64_t>(plain.size()));

    wchar_t name[64];
    ASSERT_TRUE(crypt->GetPlainFileName(W(encrypted).c_str(), name, 64));
    EXPECT_EQ(std::wstring(name), L"report.txt");
    // The size counts the terminating zero, so room for 4 leaves three letters. A name that is cut
    // short still counts as success.
    ASSERT_TRUE(crypt->GetPlainFileName(W(encrypted).c_str(), name, 4));
    EXPECT_EQ(std::wstring(name), L"rep");
    EXPECT_FALSE(crypt->GetPlainFileName(W(source).c_str(), name, 64)) << "not named by number";

    // The data's chain starts in the encrypted name: every reader must pass through it.
    QByteArray decrypted;
    EXPECT_EQ(crypt.Decrypt(encrypted, decrypted), S_OK);
    EXPECT_EQ(decrypted, plain);

    const QString restored = Path("restored.txt");
    ASSERT_EQ(crypt->DecryptFile(W(encrypted).c_str(), W(restored).c_str(), nullptr, nullptr), S_OK);
    // Examined before it is read, which moves its access time.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(restored).constData(), &info), 0);
    EXPECT_EQ(ReadFile(restored), plain);
    EXPECT_EQ(info.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 123456700);
    EXPECT_EQ(info.st_atim.tv_sec, 1600000000);
    EXPECT_EQ(info.st_mode & S_IWUSR, 0u) << "the read-only attribute comes back";
}

TEST_F(EncryptedFileTest, AProgressCallbackThatStopsEndsWithCancelledAndLeavesNoFile)
{
    const QString source = Path("big.bin");
    ASSERT_TRUE(WriteFile(source, RandomBytes(3 * 524288)));
    const QString encrypted = Path("big.enc");
    Crypt crypt(kPassword);
    Progress stopEncrypt;
    // The source is three full chunks long, so the second call comes while there is still work to
    // do. The partly written target must then be removed by the component.
    stopEncrypt.stopAt = 1;
    EXPECT_EQ(crypt->EncryptFile(W(source).c_str(), W(encrypted).c_str(), &Progress::Callback, &stopEncrypt),
              E_CRYPT_CANCELLED);
    EXPECT_FALSE(QFileInfo::exists(encrypted));

    ASSERT_EQ(crypt->EncryptFile(W(source).c_str(), W(encrypted).c_str(), nullptr, nullptr), S_OK);
    const QString restored = Path("restored.bin");
    Progress stopDecrypt;
    stopDecrypt.stopAt = 2;
    EXPECT_EQ(
        crypt->DecryptFile(W(encrypted).c_str(), W(restored).c_str(), &Progress::Callback, &stopDecrypt),
        E_CRYPT_CANCELLED);
    EXPECT_FALSE(QFileInfo::exists(restored));
}

// ---- In place ----

TEST_F(EncryptedFileTest, InPlaceRoundTripLeavesNoTemporaryFile)
{
    QTemporaryDir work;
    const QString path = Path("notes.txt");
    const QByteArray plain = RandomBytes(70000);
    ASSERT_TRUE(WriteFile(path, plain));
    Crypt crypt(kPassword);
    const std::wstring temporaryFolder = W(work.path());
    ASSERT_EQ(crypt->EncryptFileInPlace(W(path).c_str(), temporaryFolder.c_str(), nullptr, nullptr), S_OK);
    // The path stays the same while its content changes, so comparing the bytes is the way to see
    // that encryption took place.
    EXPECT_NE(ReadFile(path), plain);
    EXPECT_TRUE(QDir(work.path()).isEmpty());
    ASSERT_EQ(crypt->DecryptFileInPlace(W(path).c_str(), temporaryFolder.c_str(), nullptr, nullptr), S_OK);
    EXPECT_EQ(ReadFile(path), plain);
    EXPECT_TRUE(QDir(work.path()).isEmpty());

    EXPECT_EQ(crypt->EncryptFileInPlace(W(path).c_str(), L"", nullptr, nullptr), E_INVALIDARG);
    // A temporary copy in the file's own folder would be the file itself.
    EXPECT_EQ(crypt->EncryptFileInPlace(W(path).c_str(), W(folder.path()).c_str(), nullptr, nullptr),
              E_INVALIDARG);
    // The same folder spelled differently. Comparing the two paths as plain text would miss it,
    // and the temporary copy would then overwrite its own source.
    EXPECT_EQ(crypt->EncryptFileInPlace(W(path).c_str(), W(folder.path() + "/.").c_str(), nullptr, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(ReadFile(path), plain);
}

// In-place encryption first writes the whole result to the temporary folder and then copies it
// over the original. If that second step fails, the original is already damaged, so the temporary
// copy must survive as the only complete one.
TEST_F(EncryptedFileTest, AFailedCopyBackKeepsTheTemporaryWholeCopy)
{
    QTemporaryDir work;
    const QString path = Path("ledger.txt");
    const QByteArray plain = RandomBytes(200000);
    ASSERT_TRUE(WriteFile(path, plain));
    Crypt crypt(kPassword);
    // The encrypted copy is written whole; the copy back runs out of room half-way.
    const long long copyLength = kHeaderLength + 32 + 200000; // header with the name, data
    // 200000 is a multiple of 16, so no padding is added and the copy has 200189 bytes. The limit
    // of 300283 covers the first copy fully and leaves 100094 bytes for the copy back.
    CryptFile::LimitWritesForTest(copyLength + copyLength / 2);
    const HRESULT hr = crypt->EncryptFileInPlace(W(path).c_str(), W(work.path()).c_str(), nullptr, nullptr);
    // The limit is set through the class and not through this object, so it is lifted before any
    // check that could leave the test early and carry it into others.
    CryptFile::LimitWritesForTest(-1);
    // The Windows disk-full error as an HRESULT: the cause of the failed write reaches the caller
    // unchanged.
    EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x80070070u);
    EXPECT_LT(ReadFile(path).size(), copyLength) << "the original is cut short";
    // The temporary copy has the same file name as the original, which is also why the file's own
    // folder cannot serve as the temporary folder.
    const QString kept = QDir(work.path()).filePath("ledger.txt");
    ASSERT_TRUE(QFileInfo::exists(kept)) << "the one whole copy was deleted";
    QByteArray decrypted;
    EXPECT_EQ(crypt.Decrypt(kept, decrypted), S_OK);
    EXPECT_EQ(decrypted, plain);
}

} // namespace
