// The checks of each drive before an update: its version file, the version
// and kind relations, the questions to the user and their answers, and the
// search that lists the drives.
#include "AppUtilMessageBox.h"
#include "UpdaterAppSupport.h"
#include "UpdaterConfigPassword.h"
#include "UpdaterTestSupport.h"
#include "UpdaterManager.h"
#include "VersionInfo.h"

#include "DeviceWrapper.h"
#include "PropertyBagHddV2.h"
#include "FakeHiddenDevice.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <set>

#include "CaseName.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace updatertest;

namespace
{

// ---- The version file ----

struct VersionFileCase
{
    const char* name;
    const char* text;
    const wchar_t* version;
    int kind;
    const wchar_t* cc;
};

class VersionFile : public ::testing::TestWithParam<VersionFileCase>
{
};

// Parse gets the text directly, so these cases need no file on a drive.
TEST_P(VersionFile, ReadsKeyColonBlankValueLines)
{
    VersionInfo info;
    info.Parse(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(info.GetVersionNumber(), GetParam().version);
    EXPECT_EQ(info.GetSpecialBuildNo(), GetParam().kind);
    EXPECT_EQ(info.GetCCVersion(), GetParam().cc);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, VersionFile,
    ::testing::Values(
        VersionFileCase{"Plain", "Version Number: 1.1.1.7\nSpecialBuildNo: 2\n", L"1.1.1.7", 2, L""},
        VersionFileCase{"WindowsLineEnds",
                        "Version Number: 1.0.7.3\r\nSpecialBuildNo: 3\r\nCCVersion: Yes\r\n", L"1.0.7.3", 3,
                        L"Yes"},
        VersionFileCase{"ValuesAreStripped", "CCVersion:   Yes  \nSpecialBuildNo:  12 \n", L"", 12, L"Yes"},
        VersionFileCase{"NoBlankAfterColonLosesAChar", "Version Number:1.1.1.7\n", L".1.1.7", 0, L""},
        VersionFileCase{"BlankBeforeColonIsAnotherKey", "Version Number : 1.1.1.7\n", L"", 0, L""},
        VersionFileCase{"LastOfTwiceWins", "SpecialBuildNo: 1\nSpecialBuildNo: 2\n", L"", 2, L""},
        VersionFileCase{"KindNotANumber", "SpecialBuildNo: two\n", L"", 0, L""},
        VersionFileCase{"LinesWithoutColonIgnored", "[version]\nVersion Number: 1.1\n", L"1.1", 0, L""},
        VersionFileCase{"ByteOrderMark", "\xEF\xBB\xBFVersion Number: 1.1.1.6\n", L"1.1.1.6", 0, L""},
        VersionFileCase{"Empty", "", L"", 0, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Relations ----

struct CompareCase
{
    const char* name;
    const wchar_t* a;
    const wchar_t* b;
    int sign;
};

class Versions : public ::testing::TestWithParam<CompareCase>
{
};

TEST_P(Versions, CompareByTheirFirstFourNumbers)
{
    const int result = UpdaterManager::CompareVersions(GetParam().a, GetParam().b);
    // Reduces the result to -1, 0 or 1, since only its sign matters and not its size.
    EXPECT_EQ((result > 0) - (result < 0), GetParam().sign);
}

// Parts are compared as numbers, so 10 is above 7 although it sorts before it as text. A version
// with fewer than four parts is filled with zeros from the left: "1.0.8" counts as 0.1.0.8. An
// empty text and one of letters both count as 0.0.0.0.
INSTANTIATE_TEST_SUITE_P(Pairs, Versions,
                         ::testing::Values(CompareCase{"TenIsNewerThanSeven", L"1.1.1.10", L"1.1.1.7", 1},
                                           CompareCase{"Equal", L"1.1.1.7", L"1.1.1.7", 0},
                                           CompareCase{"FifthPartIgnored", L"1.1.1.7", L"1.1.1.7.3", 0},
                                           CompareCase{"EmptyEqualsLetters", L"", L"abc", 0},
                                           CompareCase{"OlderLegacy", L"1.0.7.3", L"1.0.8.8", -1},
                                           CompareCase{"ThreePartsShiftRight", L"1.0.8", L"0.1.0.8", 0},
                                           CompareCase{"EmptyIsOldest", L"", L"0.0.0.1", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KindCase
{
    int drive;
    int target;
    // 1 goes ahead without a question, 2 is compatible but asks the user first, 3 is refused with
    // a notice, and 0 stands for a drive kind that is not known.
    int relation;
};

class Kinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(Kinds, FollowTheCompatibilityTable)
{
    EXPECT_EQ(UpdaterManager::KindCompatibility(GetParam().drive, GetParam().target), GetParam().relation);
}

// The direction matters: a drive of kind 2 may become 3 after a question, but 3 to 2 is refused.
// Equal numbers are not enough either, since 8 against 8 gives 0.
INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         ::testing::Values(KindCase{2, 2, 1}, KindCase{2, 12, 1}, KindCase{3, 13, 1},
                                           KindCase{2, 3, 2}, KindCase{12, 13, 2}, KindCase{5, 3, 2},
                                           KindCase{3, 2, 3}, KindCase{1, 2, 3}, KindCase{0, 2, 0},
                                           KindCase{7, 2, 0}, KindCase{8, 8, 0}),
                         [](const auto& info) {
                             return "Drive" + std::to_string(info.param.drive) + "Target" +
                                    std::to_string(info.param.target);
                         });

// ---- Questions and answers ----

struct QuestionCase
{
    const char* name;
    const wchar_t* installed;
    int kind;
    const wchar_t* cc;
    std::vector<int> answers; // in the order the boxes come
    // Counts every box, notices with just an OK as well as questions.
    int boxes;
    bool selected;
};

class Questions : public ::testing::TestWithParam<QuestionCase>
{
protected:
    // Stays empty. Without a Config.enc in it the manager falls back on its built-in target
    // version.
    QTemporaryDir appDir;
};

TEST_P(Questions, OnlyAnExplicitYesSelects)
{
    const QuestionCase& c = GetParam();
    UpdaterManager manager(appDir.path().toStdWString());
    UpdateDeviceRecord record;
    record.cdMountPoint = "F:";
    record.installedVersion = c.installed;
    record.applicationKind = c.kind;
    record.ccVersion = c.cc;
    // Must come before push_back(), which copies the record: the relations are worked out on this
    // local one and would not reach the copy later.
    manager.EvaluateDevice(record);
    manager.Devices().push_back(record);
    Boxes boxes;
    for (int answer : c.answers)
        boxes.Answer(answer);
    manager.FilterDevices(nullptr);
    // Checks the number of boxes too, so a question that is skipped or asked twice fails even if
    // the drive ends up selected as expected.
    EXPECT_EQ(boxes.Asked().size(), c.boxes);
    EXPECT_EQ(manager.Devices()[0].selected, c.selected);
}

constexpr int Yes = AppUtil::MbYes;
constexpr int No = AppUtil::MbNo;
// The answer of a box closed without a choice. It is neither Yes nor No, so code that tested for
// "not No" would wrongly go on.
constexpr int Closed = 0;
constexpr int Ok = AppUtil::MbOk;

INSTANTIATE_TEST_SUITE_P(
    Answers, Questions,
    ::testing::Values(QuestionCase{"OlderSameKindNoQuestion", L"1.1.1.6", 2, L"", {}, 0, true},
                      QuestionCase{"SameVersionYes", L"1.1.1.7", 2, L"", {Yes}, 1, true},
                      QuestionCase{"SameVersionNo", L"1.1.1.7", 2, L"", {No}, 1, false},
                      QuestionCase{"SameVersionClosed", L"1.1.1.7", 2, L"", {Closed}, 1, false},
                      QuestionCase{"NewerRefusedWithNotice", L"1.1.1.10", 2, L"", {Ok}, 1, false},
                      QuestionCase{"IncompatibleKindNotice", L"1.1.1.6", 3, L"", {Ok}, 1, false},
                      QuestionCase{"UnknownKindNotice", L"", 0, L"", {Ok}, 1, false},
                      QuestionCase{"CommonCriteriaYes", L"1.1.1.6", 2, L"Yes", {Yes}, 1, true},
                      QuestionCase{"CommonCriteriaClosed", L"1.1.1.6", 2, L"Yes", {Closed}, 1, false},
                      QuestionCase{"CommonCriteriaNeverDowngrades", L"1.1.1.10", 2, L"Yes", {Ok}, 1, false},
                      QuestionCase{"CommonCriteriaLowerCaseNotAsked", L"1.1.1.6", 2, L"yes", {}, 0, true},
                      QuestionCase{
                          "SameVersionCommonCriteriaBoth", L"1.1.1.7", 2, L"Yes", {Yes, Yes}, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct KindQuestionCase
{
    const char* name;
    int answer;
    bool selected;
};

class KindQuestion : public ::testing::TestWithParam<KindQuestionCase>
{
protected:
    QTemporaryDir appDir;
};

// A compatible other kind (2 on the drive, 3 as target).
TEST_P(KindQuestion, ChangesKindOnlyOnYes)
{
    UpdaterManager manager(appDir.path().toStdWString());
    UpdateDeviceRecord record;
    record.cdMountPoint = "G:";
    record.applicationKind = 2;
    // Set by hand, so that the question can be tried with 3 as the target, whatever target the
    // manager itself holds. This pair gives relation 2, the one that asks.
    record.kindRelation = UpdaterManager::KindCompatibility(2, 3);
    Boxes boxes;
    boxes.Answer(GetParam().answer);
    manager.CheckApplicationKind(record);
    EXPECT_EQ(record.selected, GetParam().selected);
    const auto asked = boxes.Asked();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.startsWith("The application on Bastyn device G: is compatible"));
    // The box must offer both buttons, as the update depends on a real choice.
    EXPECT_EQ(asked[0].buttons, AppUtil::MbYes | AppUtil::MbNo);
}

INSTANTIATE_TEST_SUITE_P(Answers, KindQuestion,
                         ::testing::Values(KindQuestionCase{"Yes", Yes, true},
                                           KindQuestionCase{"No", No, false},
                                           KindQuestionCase{"Closed", Closed, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The target version ----

struct TargetCase
{
    const char* name;
    const char* file;     // Config.enc beside the updater: none (null), "damaged", or a valid one
                          // with this target-version text
    const wchar_t* shown; // the version the Review page and the success message name
    int olderDrive;       // the version relation of a drive at 1.1.1.5
};

class TargetVersion : public ::testing::TestWithParam<TargetCase>
{
protected:
    QTemporaryDir appDir;
};

TEST_P(TargetVersion, WithoutAUsableOneFromTheFileThePayloadsHolds)
{
    const TargetCase& c = GetParam();
    const QString path = QDir(appDir.path()).filePath("Config.enc");
    const QByteArray password(reinterpret_cast<const char*>(kUpdaterConfigPassword),
                              static_cast<int>(kUpdaterConfigPasswordLength));
    // A null pointer writes no file at all, whereas an empty text writes a valid file that lacks a
    // target version. The pointer is therefore tested before it is read.
    if (c.file && QByteArray(c.file) == "damaged")
        ASSERT_TRUE(WriteFile(path, RandomBytes(600)));
    else if (c.file)
    {
        QByteArray record(496, '\0');
        Put32(record, 0, 3);
        const QString target = QString::fromLatin1(c.file);
        for (int i = 0; i < target.size(); ++i)
            Put16(record, 350 + 2 * i, target[i].unicode());
        // The hash covers the first 450 bytes, so it is computed last, once the target version is
        // in place. It replaces 32 bytes with 32 and leaves the length of the record at 496.
        record.replace(450, 32, Sha256(record.left(450)));
        ASSERT_EQ(Crypt(password).Encrypt(record, path), S_OK);
    }
    // Created after the file is written, as it looks for the file in this folder.
    UpdaterManager manager(appDir.path().toStdWString());
    EXPECT_EQ(manager.DisplayTargetVersion(), c.shown);
    UpdateDeviceRecord record;
    record.installedVersion = L"1.1.1.5";
    record.applicationKind = 2;
    manager.EvaluateDevice(record);
    EXPECT_EQ(record.versionRelation, c.olderDrive);
}

// A target version made up of blanks counts as missing, just like an empty one, and the built-in
// version is used.
INSTANTIATE_TEST_SUITE_P(
    Files, TargetVersion,
    ::testing::Values(TargetCase{"NoFile", nullptr, UpdaterManager::kTargetVersion, 2},
                      TargetCase{"DamagedFile", "damaged", UpdaterManager::kTargetVersion, 2},
                      TargetCase{"ValidWithoutTargetVersion", "", UpdaterManager::kTargetVersion, 2},
                      TargetCase{"ValidWithBlankTargetVersion", "   ", UpdaterManager::kTargetVersion, 2},
                      TargetCase{"ValidWithTargetVersion", "1.1.1.5", L"1.1.1.5", 3}),
    tbmtest::CaseName());

// ---- The search ----

// Drives of the device list, some without a CD mount point, some that cannot
// be made active.
class ListedDrives : public storetest::FakeHiddenDevice
{
public:
    std::map<char, std::string> mounts; // by first letter; empty: none
    std::set<char> unreachable;
    // 0 until a drive has been made active. The mount point below is that of this drive, not of
    // one named in the call.
    char active = 0;

    DWStatusPtr SetActiveDevice(char letter) override
    {
        // Returns before active is changed, so the drive selected earlier stays the active one.
        // Whoever ignores this failure goes on working with the wrong drive.
        if (unreachable.count(letter))
            return ProxyStatus::Failure(4, "fake: cannot open");
        active = letter;
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
    DWStatusPtr GetPublicMountPoint(char* out, int* length) override
    {
        const std::string& mount = mounts[active];
        // A letter that was not set up reads as an empty entry and so as having no mount point.
        // The buffer needs at least three characters: "D:" and the end of the string.
        if (mount.empty() || *length < 3)
            return ProxyStatus::Failure(6, "fake: no CD letter");
        std::snprintf(out, static_cast<std::size_t>(*length), "%s", mount.c_str());
        return DWStatusPtr(new ProxyStatus(0, ""));
    }
};

struct SearchCase
{
    const char* name;
    const char* noMount;     // first letters without a CD mount point
    const char* unreachable; // first letters that cannot be made active
};

class Search : public ::testing::TestWithParam<SearchCase>
{
protected:
    QTemporaryDir appDir;
};

TEST_P(Search, LeavesOutADriveItCannotReachAndListsTheOthers)
{
    // The wrapper takes the object together with the function that deletes it, so the test must
    // not free it. The wrapper is shared by all tests of the program, which is why each one
    // detaches the object with Unload() at its end.
    auto* drives = new ListedDrives();
    drives->devices = {"DE", "FG", "HI"};
    // The key is the first of a drive's two letters, the same one that is used to make it active.
    drives->mounts = {{'D', "D:"}, {'F', "F:"}, {'H', "H:"}};
    for (const char* c = GetParam().noMount; *c; ++c)
        drives->mounts[*c] = "";
    for (const char* c = GetParam().unreachable; *c; ++c)
        drives->unreachable.insert(*c);
    DeviceWrapper::Instance()->AttachObject(drives, [](IDeviceWrapper* o) { delete o; });
    UpdaterManager manager(appDir.path().toStdWString());
    // A drive that is left out does not make the search fail.
    EXPECT_EQ(manager.BuildDeviceList(nullptr), S_OK);
    // The mount points are joined in list order, so one comparison covers missing, doubled and
    // misplaced drives. Without F the result must be "D:H:".
    std::string listed;
    for (const auto& record : manager.Devices())
        listed += record.cdMountPoint;
    std::string expected;
    for (const char* mount : {"D:", "F:", "H:"})
        if (!std::strchr(GetParam().noMount, mount[0]) && !std::strchr(GetParam().unreachable, mount[0]))
            expected += mount;
    EXPECT_EQ(listed, expected);
    DeviceWrapper::Instance()->Unload();
}

// A gap in the middle shows whether the search goes on to the drives behind it. A gap at the end
// shows whether anything of the drive before is listed a second time.
INSTANTIATE_TEST_SUITE_P(Drives, Search,
                         ::testing::Values(SearchCase{"MiddleWithoutCdLetter", "F", ""},
                                           SearchCase{"LastWithoutCdLetter", "H", ""},
                                           SearchCase{"MiddleUnreachable", "", "F"},
                                           SearchCase{"LastUnreachable", "", "H"},
                                           SearchCase{"AllReachable", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SearchList, AFailedDeviceListListsNothing)
{
    auto* drives = new ListedDrives();
    // Here the list itself cannot be read, unlike a single drive that fails, so the search reports
    // an error and keeps no drive.
    drives->failDeviceList = true;
    DeviceWrapper::Instance()->AttachObject(drives, [](IDeviceWrapper* o) { delete o; });
    QTemporaryDir appDir;
    UpdaterManager manager(appDir.path().toStdWString());
    EXPECT_EQ(manager.BuildDeviceList(nullptr), E_FAIL);
    EXPECT_TRUE(manager.Devices().empty());
    DeviceWrapper::Instance()->Unload();
}

// ---- A drive that cannot be made active ----

// After a failed activation every step would reach the drive active before:
// that drive fails, and nothing touches any drive.
TEST(Activation, AFailedOneTouchesNoDrive)
{
    auto* drives = new ListedDrives();
    drives->devices = {"DE"};
    // The drive is in the list but cannot be made active.
    drives->unreachable.insert('D');
    DeviceWrapper::Instance()->AttachObject(drives, [](IDeviceWrapper* o) { delete o; });
    QTemporaryDir folder;
    // The image exists and has content, so that the failures below come from the activation and
    // not from a missing file.
    QFile image(folder.filePath("TBMH_updater.iso"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(4096, 'x'));
    image.close();
    UpdaterManager manager(folder.path().toStdWString());
    manager.SetTempFolder(folder.path().toStdWString());
    UpdateDeviceRecord record;
    record.driveLetters = "DE";
    record.cdMountPoint = "D:";
    std::unique_ptr<PropertyBagHddV2> store;
    EXPECT_EQ(manager.UpdateDeviceProperties(record, false, store), E_FAIL);
    // No store may be handed out, since it would belong to whichever drive was active before.
    EXPECT_FALSE(store);

    // Once as a plain update and once with both erase repairs, whose steps would do the most harm
    // on the wrong drive.
    for (const char* repair : {"", "erase-security erase-hidden"})
    {
        // A fresh copy for each round, so that what the first run may have changed in its record
        // does not carry over.
        manager.Devices() = {record};
        manager.SetRepairSwitches(UpdaterSettings::ParseRepairSwitches(repair));
        Boxes boxes;
        boxes.Answer(AppUtil::MbOk);
        // Starts at -1, so the 0 expected afterwards must have been written by the call.
        int updated = -1;
        EXPECT_EQ(manager.Detail_Burn(nullptr, updated), E_FAIL) << repair;
        EXPECT_EQ(updated, 0);
        const auto asked = boxes.Asked();
        ASSERT_EQ(asked.size(), 1) << repair;
        // The code for E_FAIL, which shows that the message carries the error of the failed step.
        EXPECT_TRUE(asked[0].text.endsWith("0x80004005"));
    }
    EXPECT_EQ(drives->DeviceCalls(), 0);
    // Other entries are allowed in this log. The five named here would change a drive's password,
    // data or image, so none of them may appear in either round.
    for (const std::string& op : drives->otherOps)
        EXPECT_TRUE(op != "SetPassword" && op != "Reset" && op != "CleanHiddenPassword" &&
                    op != "SetHiddenPassword" && op != "BurnCdImage")
            << op;
    // Comes after the last look at drives, because the wrapper lets go of the object here.
    DeviceWrapper::Instance()->Unload();
}

} // namespace
