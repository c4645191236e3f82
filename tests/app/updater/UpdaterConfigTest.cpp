// Config.enc: which records are valid, which drives a valid one selects
// (drives stood in through DeviceWrapper::AttachObject), its getters, and
// files written by the configuration tool.
#include "CaseName.h"
#include "DeviceWrapper.h"
#include "FakeHiddenDevice.h"
#include "UpdaterConfig.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterConfigRecord.h"
#include "UpdaterTestSupport.h"

#include <map>

using namespace updatertest;

namespace
{

// Checks UpdaterConfig against encrypted configuration files written into a temporary folder. A
// test builds the plain 496 bytes with Record, Sealed adds the digest, WriteConfig encrypts the
// result, and an UpdaterConfig made on the folder is then asked for validity, selection and
// values. The drives come from a FakeDrives attached to the shared DeviceWrapper, where the name
// and id getters answer for whichever drive was activated last. The last two tests let the
// configuration tool write the file instead, and read it back through the same classes.
struct Drive
{
    std::string product;
    std::string vendor;
    unsigned short productId;
    unsigned short vendorId;
};

// Drives by their first letter; activating an unknown letter fails.
class FakeDrives : public storetest::FakeHiddenDevice
{
public:
    std::map<char, Drive> drives;
    // Shared by the getters below, which look it up with at(): they throw until an activation has
    // succeeded.
    char active = 0;

    // A failed activation leaves `active` as it was, so the getters go on answering for the drive
    // before. ADriveThatCannotBeMadeActiveIsDeselected depends on this.
    DWStatusPtr SetActiveDevice(char letter) override
    {
        // A drive that answers with no status at all: nothing says it is active now.
        if (letter == 'N')
            return DWStatusPtr();
        if (!drives.count(letter))
            return ProxyStatus::Failure(3, "fake: no such drive");
        active = letter;
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
    const char* GetProductName() override { return drives.at(active).product.c_str(); }
    const char* GetVendorName() override { return drives.at(active).vendor.c_str(); }
    unsigned short GetProductId() override { return drives.at(active).productId; }
    unsigned short GetVendorId() override { return drives.at(active).vendorId; }
};

// A valid record: version 3, its digest; fields set by the caller.
class Record
{
public:
    // The slots adjoin: version at 0, texts from 4 to 123, the image flag at 124 and its digest at
    // 125, the values flag at 157 and three values at 158, texts from 350 to 449, the record's
    // digest at 450. The 14 bytes from 482 on stay zero.
    Record() : bytes(496, '\0') { Put32(bytes, 0, 3); }
    // `size` counts bytes, two for each UTF-16 unit. A short text is filled up with zeros, which
    // also wipes a longer one set before; a text too long is cut without notice.
    Record& Text(int at, int size, const QString& text)
    {
        for (int i = 0; i < size / 2; ++i)
            Put16(bytes, at + 2 * i, i < text.size() ? text[i].unicode() : 0);
        return *this;
    }
    Record& ProductName(const QString& t) { return Text(4, 50, t); }
    Record& VendorName(const QString& t) { return Text(54, 50, t); }
    // Ten bytes hold five units, so a text such as "0x1e1d" would lose its last digit. The id
    // cases below keep to five characters for that reason.
    Record& ProductId(const QString& t) { return Text(104, 10, t); }
    Record& VendorId(const QString& t) { return Text(114, 10, t); }
    Record& TargetVersion(const QString& t) { return Text(350, 50, t); }
    Record& TargetKind(const QString& t) { return Text(400, 50, t); }
    // Byte 124 switches the image check on; while it is 0 a record is valid with no image present.
    // The digest replaces 32 bytes with 32, so the later slots keep their places.
    Record& ImageDigest(const QByteArray& image)
    {
        bytes[124] = 1;
        bytes.replace(125, 32, Sha256(image));
        return *this;
    }
    // One flag covers all three values, 3 * 64 = 192 bytes. With it clear GetExtraValues hands
    // back empty vectors.
    Record& Values(char fill)
    {
        bytes[157] = 1;
        bytes.replace(158, 192, QByteArray(192, fill));
        return *this;
    }
    // The digest covers bytes 0 to 449, so it must be taken after the last field is set. It goes
    // into a copy: the record itself can be changed and sealed again.
    QByteArray Sealed() const
    {
        QByteArray sealed = bytes;
        sealed.replace(450, 32, Sha256(bytes.left(450)));
        return sealed;
    }
    QByteArray bytes;
};

// The length is passed along, so that a zero byte in the password would not end it early.
QByteArray ConfigPassword()
{
    return QByteArray(reinterpret_cast<const char*>(kUpdaterConfigPassword),
                      static_cast<int>(kUpdaterConfigPasswordLength));
}

class UpdaterConfigTest : public ::testing::Test
{
protected:
    UpdaterConfigTest()
    {
        // The deleter given to AttachObject frees the fake; `devices` is a plain pointer for the
        // tests and owns nothing.
        devices = new FakeDrives();
        devices->drives = {{'E', {"Bastyn HDD", "Tovarel", 0x6000, 0x1E1D}},
                           {'G', {"Bastyn HDD", "Tovarel", 0x6001, 0x1E1D}},
                           {'I', {"Bastyn HDD", "Other", 0x6000, 0x2222}}};
        DeviceWrapper::Instance()->AttachObject(devices, [](IDeviceWrapper* o) { delete o; });
    }
    // The wrapper outlives the test, so the fake is taken out before the next test attaches its
    // own.
    ~UpdaterConfigTest() override { DeviceWrapper::Instance()->Unload(); }

    QString ConfigPath() const { return QDir(folder.path()).filePath("Config.enc"); }
    // An ASSERT returns from the function it stands in, which must be void; a failure here ends
    // WriteConfig, and the calling test runs on.
    void WriteConfig(const QByteArray& plain, const QByteArray& password = ConfigPassword())
    {
        ASSERT_EQ(Crypt(password).Encrypt(plain, ConfigPath()), S_OK);
    }
    // The letters of the drives the configuration selects.
    std::string Selected(const UpdaterConfig& config)
    {
        std::string letters;
        for (const char* drive : {"EF", "GH", "IJ"})
        {
            UpdateDeviceRecord record;
            record.driveLetters = drive;
            // Cleared first, so that a letter in the result means MatchDevice itself selected the
            // drive.
            record.selected = false;
            config.MatchDevice(record);
            if (record.selected)
                letters += drive[0];
        }
        return letters;
    }

    QTemporaryDir folder;
    FakeDrives* devices;
};

struct ConfigCase
{
    std::string name;
    // A function rather than bytes: the record is built when its test runs, not during the
    // program's static initialisation.
    std::function<QByteArray()> plain;
    QByteArray image; // written beside the updater when not empty
    bool valid;
    std::string selected;
};

class ConfigRecordTest : public UpdaterConfigTest, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(ConfigRecordTest, ValidityAndSelection)
{
    const ConfigCase& row = GetParam();
    WriteConfig(row.plain());
    if (!row.image.isEmpty())
    {
        // The image is in place before the UpdaterConfig below is made, so a record with an image
        // digest finds it whenever the check takes place.
        ASSERT_TRUE(WriteFile(QDir(folder.path()).filePath("TBMH_updater.iso"), row.image));
    }
    const UpdaterConfig config(W(folder.path()));
    // Refused files count as present too: presence tells that the file is there, validity that its
    // content was accepted.
    EXPECT_TRUE(config.IsPresent());
    EXPECT_EQ(config.IsValid(), row.valid);
    EXPECT_EQ(Selected(config), row.selected);
}

// Stands before the table on purpose: the table copies it during static initialisation, which
// follows the order of definition within a file.
const QByteArray kImage = "an image of the CD partition";

// Ids are read as hex, and a record can be valid yet select nothing. "  601" is 0x0601 and fits no
// drive; "2222g" stops at the g and gives 0x2222, drive I; "16001" is 0x16001, whose low 16 bits
// 0x6001 are drive G. An id of zero filters nothing, like an empty one. All filters that are set
// must hold together: the right product name with the vendor "Nobody" selects no drive.
const ConfigCase kConfigCases[] = {
    {"EmptyFiltersSelectEveryDrive", [] { return Record().Sealed(); }, {}, true, "EGI"},
    {"ZeroIdFiltersSelectEveryDrive",
     [] { return Record().ProductId("0").VendorId("0x0").Sealed(); },
     {},
     true,
     "EGI"},
    {"ProductId6000WhateverTheVendor", [] { return Record().ProductId("6000").Sealed(); }, {}, true, "EI"},
    {"ProductIdWithLeadingBlanks", [] { return Record().ProductId("  601").Sealed(); }, {}, true, ""},
    {"VendorIdWithPrefix", [] { return Record().VendorId("0x1e1").Sealed(); }, {}, true, ""},
    {"VendorIdStopsAtANonDigit", [] { return Record().VendorId("2222g").Sealed(); }, {}, true, "I"},
    {"OnlyTheLow16BitsOfAnIdCount", [] { return Record().ProductId("16001").Sealed(); }, {}, true, "G"},
    {"VendorNameDiffersThoughProductMatches",
     [] { return Record().ProductName("Bastyn HDD").VendorName("Nobody").Sealed(); },
     {},
     true,
     ""},
    {"VendorNameAndVendorId",
     [] { return Record().VendorName("Tovarel").VendorId("1e1d").Sealed(); },
     {},
     true,
     "EG"},
    {"NamesCompareExactly", [] { return Record().ProductName("bastyn hdd").Sealed(); }, {}, true, ""},
    {"Record495Bytes", [] { return Record().Sealed().left(495); }, {}, false, ""},
    {"Record497Bytes", [] { return Record().Sealed() + QByteArray(1, '\0'); }, {}, false, ""},
    {"RecordVersion2",
     []
     {
         // The version is changed before sealing, so the digest is right and the version alone
         // makes the record invalid.
         Record r;
         Put32(r.bytes, 0, 2);
         return r.Sealed();
     },
     {},
     false,
     ""},
    {"DigestMismatch",
     []
     {
         // The other way round: byte 10 lies in the product name and is changed after sealing, so
         // the version is right and only the digest fails.
         QByteArray b = Record().Sealed();
         b[10] = 'x';
         return b;
     },
     {},
     false,
     ""},
    {"ImageCheckWithoutImage", [] { return Record().ImageDigest(kImage).Sealed(); }, {}, false, ""},
    {"ImageCheckMatching", [] { return Record().ImageDigest(kImage).Sealed(); }, kImage, true, "EGI"},
    {"ImageCheckMismatch", [] { return Record().ImageDigest(kImage).Sealed(); }, "another image", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Records, ConfigRecordTest, ::testing::ValuesIn(kConfigCases), tbmtest::CaseName());

TEST_F(UpdaterConfigTest, NoFileIsNotPresentAndAForeignPasswordIsInvalid)
{
    {
        const UpdaterConfig config(W(folder.path()));
        EXPECT_FALSE(config.IsPresent());
        EXPECT_FALSE(config.IsValid());
    }
    // The record is sound, so the password alone causes the refusal.
    WriteConfig(Record().Sealed(), "some other password");
    const UpdaterConfig config(W(folder.path()));
    EXPECT_TRUE(config.IsPresent());
    EXPECT_FALSE(config.IsValid());
    EXPECT_EQ(Selected(config), "");
    EXPECT_EQ(config.GetTargetVersion(), L"") << "a refused file leaves the record empty";
}

TEST_F(UpdaterConfigTest, ADriveThatCannotBeMadeActiveIsDeselected)
{
    // With no filters set, whatever drive is active would match. A letter that fails to activate
    // would therefore be selected as E if the result of the activation were ignored.
    WriteConfig(Record().Sealed());
    const UpdaterConfig config(W(folder.path()));
    ASSERT_TRUE(config.IsValid());
    // E passes and stays active; a drive that cannot be activated must not be judged as E.
    UpdateDeviceRecord good;
    good.driveLetters = "EF";
    config.MatchDevice(good);
    EXPECT_TRUE(good.selected);
    UpdateDeviceRecord gone;
    // Q is not in the map, so the fake answers with a failure status.
    gone.driveLetters = "QR";
    config.MatchDevice(gone);
    EXPECT_FALSE(gone.selected);
    UpdateDeviceRecord silent;
    // N gets an empty status pointer, which must count as a failure and not be followed.
    silent.driveLetters = "NO";
    config.MatchDevice(silent);
    EXPECT_FALSE(silent.selected) << "judged as the drive active before";
}

TEST_F(UpdaterConfigTest, GettersGiveTheRecordsValues)
{
    WriteConfig(Record().TargetVersion("1.1.2.0").TargetKind("2").Values('v').Sealed());
    const UpdaterConfig config(W(folder.path()));
    ASSERT_TRUE(config.IsValid());
    EXPECT_EQ(config.GetTargetVersion(), L"1.1.2.0");
    EXPECT_EQ(config.GetTargetKind(), 2);
    EXPECT_EQ(config.GetIsoPath(), W(folder.path()) + L"\\TBMH_updater.iso");
    std::vector<std::uint8_t> v1, v2, v3;
    config.GetExtraValues(v1, v2, v3);
    EXPECT_EQ(v1, std::vector<std::uint8_t>(64, 'v'));
    EXPECT_EQ(v3, std::vector<std::uint8_t>(64, 'v'));

    // A second record without a version or values, and with a kind that is no number: the text
    // comes back empty and the kind as 0.
    WriteConfig(Record().TargetKind("kind").Sealed());
    const UpdaterConfig plain(W(folder.path()));
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.GetTargetVersion(), L"");
    EXPECT_EQ(plain.GetTargetKind(), 0);
    // The vector starts with three bytes in it, to show that GetExtraValues empties what it is
    // given and does not just leave it alone.
    v1.assign(3, 1);
    plain.GetExtraValues(v1, v2, v3);
    EXPECT_TRUE(v1.empty() && v2.empty() && v3.empty());
}

TEST_F(UpdaterConfigTest, TheImageBytesAboutToBeWrittenAreCheckedAgain)
{
    const QString image = QDir(folder.path()).filePath("TBMH_updater.iso");
    ASSERT_TRUE(WriteFile(image, kImage));
    WriteConfig(Record().ImageDigest(kImage).Sealed());
    const UpdaterConfig config(W(folder.path()));
    ASSERT_TRUE(config.IsValid());
    // These bytes never reach the folder, where the matching image still lies. The refusal can
    // only come from the buffer passed in.
    const QByteArray replaced = "an image put there after start-up";
    EXPECT_TRUE(
        config.VerifyIsoBytes(reinterpret_cast<const std::uint8_t*>(kImage.constData()), kImage.size()));
    EXPECT_FALSE(
        config.VerifyIsoBytes(reinterpret_cast<const std::uint8_t*>(replaced.constData()), replaced.size()));
}

TEST_F(UpdaterConfigTest, TheToolWritesAConfigurationTheUpdaterAccepts)
{
    const QString image = QDir(folder.path()).filePath("TBMH_updater.iso");
    ASSERT_TRUE(WriteFile(image, kImage));
    QProcess tool;
    // Product id 6000 fits E and I, the vendor name fits E and G, so only E is left. 128 digits of
    // 'a' make the 64 bytes of 0xAA expected for the second value.
    tool.start(TBM_UPDATER_CONFIG_TOOL,
               {"--out", ConfigPath(), "--product-id", "6000", "--vendor-name", "Tovarel", "--image", image,
                "--target-version", "1.1.1.9", "--target-kind", "3", "--value2", QString(128, 'a')});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const UpdaterConfig config(W(folder.path()));
    ASSERT_TRUE(config.IsValid());
    EXPECT_EQ(Selected(config), "E");
    EXPECT_EQ(config.GetTargetVersion(), L"1.1.1.9");
    EXPECT_EQ(config.GetTargetKind(), 3);
    std::vector<std::uint8_t> v1, v2, v3;
    config.GetExtraValues(v1, v2, v3);
    // The first value was not given to the tool, yet it comes back as 64 zeros and not empty: the
    // flag is set for the three values as a whole.
    EXPECT_EQ(v1, std::vector<std::uint8_t>(64, 0));
    EXPECT_EQ(v2, std::vector<std::uint8_t>(64, 0xAA));

    QProcess bad;
    // "xyz" is not hex; the tool must refuse it with exit code 2.
    bad.start(TBM_UPDATER_CONFIG_TOOL, {"--out", ConfigPath(), "--value1", "xyz"});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_EQ(bad.exitCode(), 2);
}

// The tool's text slots hold UTF-16: a character beyond U+FFFF is written as
// its surrogate pair, and the slot's 25 units are counted in those units.
TEST_F(UpdaterConfigTest, TheToolWritesCharactersBeyondTheBasicPlaneAsPairs)
{
    const QString lock = QString::fromUtf8("\xF0\x9F\x94\x92"); // U+1F512, two UTF-16 units
    // The limits in units: "Bastyn ", the pair and " Drive" make 7 + 2 + 6 = 15; 23 + 2 = 25 fill
    // the slot to its last byte; 24 + 2 = 26 are one too many, although they are just 25
    // characters.
    struct
    {
        QString name;
        int exitCode;
    } cases[] = {
        {"Bastyn " + lock + " Drive", 0}, {QString(23, 'x') + lock, 0}, {QString(24, 'x') + lock, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        // Clears the file of the case before; otherwise the refused name would seem to have
        // written one.
        QFile::remove(ConfigPath());
        QProcess tool;
        tool.start(TBM_UPDATER_CONFIG_TOOL, {"--out", ConfigPath(), "--product-name", c.name});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), c.exitCode) << tool.readAllStandardError().toStdString();
        if (c.exitCode != 0)
        {
            EXPECT_FALSE(QFile::exists(ConfigPath()));
            continue;
        }
        const QByteArray password(reinterpret_cast<const char*>(kUpdaterConfigPassword),
                                  static_cast<int>(kUpdaterConfigPasswordLength));
        QByteArray plain;
        // Decrypted directly, so that the slot's bytes can be compared before any reader
        // interprets them.
        ASSERT_EQ(Crypt(password).Decrypt(ConfigPath(), plain), S_OK);
        ASSERT_EQ(plain.size(), 496);
        const QByteArray expected(reinterpret_cast<const char*>(c.name.utf16()), 2 * c.name.size());
        EXPECT_EQ(plain.mid(4, expected.size()), expected);
        // The rest of the slot must be zeros: 50 - 30 = 20 bytes for the first name, none for the
        // one of 25 units.
        EXPECT_EQ(plain.mid(4 + expected.size(), 50 - expected.size()),
                  QByteArray(50 - expected.size(), '\0'));
        // A full slot has no zero at its end, so ReadText must stop at the 50 bytes it was given.
        EXPECT_EQ(
            UpdaterConfigRecord::ReadText(reinterpret_cast<const std::uint8_t*>(plain.constData()), 4, 50),
            c.name.toStdWString());
        EXPECT_TRUE(UpdaterConfig(W(folder.path())).IsValid());
    }
}

} // namespace
