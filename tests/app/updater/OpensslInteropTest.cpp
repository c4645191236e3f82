// OpenSSL's command-line tool as a second implementation of the encrypted
// format, both ways: it takes apart a file the component wrote, and it
// builds a file (and a Config.enc) that the component reads.
#include "UpdaterConfig.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterTestSupport.h"

using namespace updatertest;

namespace
{

// Checks the encrypted format from both sides, with every step on the test's side done by OpenSSL.
// The SHA-256 of the password unwraps a data key, that key decrypts the data, and an HMAC keyed
// from the data key and a 4-byte random value covers the start of the crypto header. The first
// test takes these steps on a file written by Crypt. OpensslFile takes them in reverse, and the
// other two tests give its result to Crypt and to UpdaterConfig.
const QByteArray kPassword = "Interop password, 1234";

TEST(OpensslInteropTest, OpensslTakesApartAFileTheComponentWrote)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("message.enc");
    const QByteArray plain = RandomBytes(1000, 11);
    {
        // The inner block ends the Crypt object before the file is read back.
        Crypt crypt(kPassword);
        ASSERT_EQ(crypt.Encrypt(plain, path), S_OK);
    }
    const QByteArray file = ReadFile(path);
    const int headerLength = Get16(file, 0);
    ASSERT_EQ(Get16(file, 2), 4);
    // The header stores the length before padding. The encrypted data is checked below to be 1008
    // bytes, the next multiple of 16.
    ASSERT_EQ(Get32(file, 8), 1000u);
    ASSERT_EQ(Get32(file, 40), 100u);
    // The crypto header takes bytes 44 to 143 of the file. Inside it the IV is at 16, the wrapped
    // key at 32, the random value at 64 and the HMAC from 68 to 99, each starting where the one
    // before it ends.
    const QByteArray cryptoHeader = file.mid(44, 100);
    const QByteArray iv = cryptoHeader.mid(16, 16);
    const QByteArray wrapped = cryptoHeader.mid(32, 32);
    const QByteArray random = cryptoHeader.mid(64, 4);

    const QByteArray keyKey = Sha256(kPassword);
    // The first argument is false for decrypting and true for encrypting. The wrapped key is 32
    // bytes before and after, so it carries no padding.
    const QByteArray dataKey = AesCbc(false, keyKey, iv, wrapped);
    ASSERT_EQ(dataKey.size(), 32);
    const QByteArray hmacKey = Sha256(random + dataKey);
    // The HMAC covers the 68 bytes in front of it, which include the IV, the wrapped key and the
    // random value, but not the file's data.
    EXPECT_EQ(HmacSha256(hmacKey, cryptoHeader.left(68)).toHex(), cryptoHeader.mid(68, 32).toHex());

    const QByteArray data = file.mid(headerLength);
    ASSERT_EQ(data.size(), 1008);
    // The data uses the same IV as the wrapped key, under a different key.
    const QByteArray decrypted = AesCbc(false, dataKey, iv, data);
    EXPECT_EQ(decrypted.left(1000), plain);
    EXPECT_EQ(decrypted.mid(1000), QByteArray(8, '\0')) << "zero padding";
}

// Lays an encrypted file as the format describes it, every cryptographic
// step done by OpenSSL.
QByteArray OpensslFile(const QByteArray& password, const QByteArray& plain)
{
    const QByteArray iv = Openssl({"rand", "16"});
    const QByteArray dataKey = Openssl({"rand", "32"});
    const QByteArray random = Openssl({"rand", "4"});
    QByteArray cryptoHeader(100, '\0');
    Put32(cryptoHeader, 0, 100);
    // Six 16-bit fields fill bytes 4 to 15 and end where the IV begins.
    const std::uint16_t fields[] = {3, 16, 32, 16, 4, 32};
    for (int i = 0; i < 6; ++i)
        Put16(cryptoHeader, 4 + 2 * i, fields[i]);
    cryptoHeader.replace(16, 16, iv);
    cryptoHeader.replace(32, 32, AesCbc(true, Sha256(password), iv, dataKey));
    cryptoHeader.replace(64, 4, random);
    // This has to be the last change to the crypto header, because it is computed over the first
    // 68 bytes as they stand now.
    cryptoHeader.replace(68, 32, HmacSha256(Sha256(random + dataKey), cryptoHeader.left(68)));

    // The header is 57 bytes plus the crypto header, 157 in all, and the encrypted data follows
    // directly. The number is stored at offset 0, where a reader finds the start of the data.
    QByteArray header(57 + 100, '\0');
    Put16(header, 0, 157);
    Put16(header, 2, 4);
    Put32(header, 8, static_cast<std::uint32_t>(plain.size()));
    Put32(header, 12, 0x80);
    Put32(header, 40, 100);
    header.replace(44, 100, cryptoHeader);
    // The explicit length keeps the closing zero byte, which fills the header exactly: 152 + 5 =
    // 157.
    header.replace(152, 5, QByteArray("----\0", 5));
    QByteArray padded = plain;
    // The outer remainder keeps a full block from being added when the length already fits. 777
    // leaves 9 over and gets 7 zeros, making 784, while the 496-byte record gets none.
    padded.append(QByteArray((16 - plain.size() % 16) % 16, '\0'));
    return header + AesCbc(true, dataKey, iv, padded);
}

TEST(OpensslInteropTest, TheComponentReadsAFileOpensslBuilt)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("built.enc");
    const QByteArray plain = RandomBytes(777, 12);
    ASSERT_TRUE(WriteFile(path, OpensslFile(kPassword, plain)));
    QByteArray decrypted;
    EXPECT_EQ(Crypt(kPassword).Decrypt(path, decrypted), S_OK);
    // The lengths must match as well, so the 7 padding bytes have to be cut off by the stored
    // length of 777.
    EXPECT_EQ(decrypted, plain);
}

TEST(OpensslInteropTest, AConfigurationOpensslBuiltIsAccepted)
{
    QTemporaryDir folder;
    QByteArray record(496, '\0');
    Put32(record, 0, 3);
    const QString version = "1.2.3.4";
    // Each character takes two bytes, so the seven characters fill 350 to 363 and the zeros after
    // them end the text.
    for (int i = 0; i < version.size(); ++i)
        Put16(record, 350 + 2 * i, version[i].unicode());
    // The hash covers everything before it, so the version must be in place first. It fills bytes
    // 450 to 481.
    record.replace(450, 32, Sha256(record.left(450)));
    // The password is taken with its length and not as a zero-ended text, so every byte of the
    // array counts.
    const QByteArray password(reinterpret_cast<const char*>(kUpdaterConfigPassword),
                              static_cast<int>(kUpdaterConfigPasswordLength));
    ASSERT_TRUE(WriteFile(QDir(folder.path()).filePath("Config.enc"), OpensslFile(password, record)));
    const UpdaterConfig config(W(folder.path()));
    EXPECT_TRUE(config.IsPresent());
    EXPECT_TRUE(config.IsValid());
    EXPECT_EQ(config.GetTargetVersion(), L"1.2.3.4");
}

} // namespace
