// The loaded library against simulated drives: discovery, the letter order,
// sessions and the active device, mount points, the serial number, and
// drives that leave and come back.
#include "LibraryFixture.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include <cstring>

using namespace devlibtest;

namespace
{

const char* const kA = "SIMA0001";
const char* const kB = "SIMB0002";

// Gives a string and not a char, so that cdOf + secureOf joins two letters instead of adding two
// numbers. The letter is looked up at each call and can change after a drive is plugged in again.
std::string cdOf(const std::string& serial)
{
    return std::string(1, sim::drive::status(serial)->cdLetter);
}

std::string secureOf(const std::string& serial)
{
    return std::string(1, sim::drive::status(serial)->secureLetter);
}

// Adds no set-up of its own: the tests differ in how many drives exist and when the wrapper first
// sees them.
class WrapperSessionTest : public LibraryTest
{
};

TEST_F(WrapperSessionTest, FreshWrapperHasNoActiveDeviceAndLeavesTheBufferAlone)
{
    auto* w = make();
    EXPECT_EQ(w->GetActiveDevice(), 0);
    // Eight bytes are more than a mount point needs, so the failure below comes from the missing
    // device and not from the length.
    char buffer[8] = "zzzzzzz";
    int length = sizeof buffer;
    const Status s = take(w->GetPublicMountPoint(buffer, &length));
    EXPECT_EQ(s.code, 19);
    EXPECT_EQ(s.text, "DWVega: GetPublicMountPoint: no active device");
    EXPECT_STREQ(buffer, "zzzzzzz");
    EXPECT_EQ(take(w->GetSecurityMountPoint(buffer, &length)).code, 19);
    EXPECT_EQ(w->GetWrapperType(), 3);
    EXPECT_EQ(w->GetVendorId(), 0x1E1D);
    EXPECT_EQ(w->GetProductId(), 0x6000);
    EXPECT_STREQ(w->GetVendorName(), "Tovarel");
    EXPECT_STREQ(w->GetProductName(), "Bastyn HDD");
}

TEST_F(WrapperSessionTest, TwoDrivesFirstListSecureLetterThenCdLetterFirst)
{
    ASSERT_TRUE(world.addDrive(kA));
    ASSERT_TRUE(world.addDrive(kB));
    auto* w = make();
    // Calls Init directly because the very first listing is under test, and a listing made during
    // set-up would use it up.
    const Status init = take(w->Init(nullptr));
    ASSERT_TRUE(init.ok) << init.text;

    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments. This first listing has only the secure letters; the CD letter joins from the
    // second on, and the third shows that it stays.
    EXPECT_EQ(letters(w), (std::vector<std::string>{secureOf(kA), secureOf(kB)}));
    EXPECT_EQ(letters(w), (std::vector<std::string>{cdOf(kA) + secureOf(kA), cdOf(kB) + secureOf(kB)}));
    EXPECT_EQ(letters(w), (std::vector<std::string>{cdOf(kA) + secureOf(kA), cdOf(kB) + secureOf(kB)}));

    // Init without a path ends on the last drive.
    EXPECT_EQ(std::string(1, w->GetActiveDevice()), cdOf(kB));
    // Init may be called again on a wrapper in use. With a path it selects the drive with that
    // letter: if A's CD letter were E, the path would be E:\.
    ASSERT_TRUE(take(w->Init((cdOf(kA) + ":\\").c_str())).ok);
    EXPECT_EQ(std::string(1, w->GetActiveDevice()), cdOf(kA));
}

TEST_F(WrapperSessionTest, ActiveDeviceMountPointsAndSerial)
{
    ASSERT_TRUE(world.addDrive(kA));
    ASSERT_TRUE(world.addDrive(kB));
    auto* w = make();
    bringUp(w);

    // Either letter of a drive selects it, but GetActiveDevice answers with the CD letter,
    // whichever was given.
    ASSERT_TRUE(take(w->SetActiveDevice(secureOf(kB)[0])).ok);
    EXPECT_EQ(std::string(1, w->GetActiveDevice()), cdOf(kB));
    // The same device again keeps its session.
    EXPECT_TRUE(take(w->SetActiveDevice(cdOf(kB)[0])).ok);

    // No simulated drive is expected to hold Q. The failed choice must leave the earlier device
    // active.
    const Status unknown = take(w->SetActiveDevice('Q'));
    EXPECT_EQ(unknown.code, 2);
    EXPECT_EQ(unknown.text, "DWVega: SetActiveDevice: Device with this letter not recognized");
    EXPECT_EQ(std::string(1, w->GetActiveDevice()), cdOf(kB));

    char buffer[8] = {};
    int length = sizeof buffer;
    ASSERT_TRUE(take(w->GetPublicMountPoint(buffer, &length)).ok);
    EXPECT_EQ(std::string(buffer), cdOf(kB) + ":");
    // Counts the letter, the colon and the terminator.
    EXPECT_EQ(length, 3);
    // The length is both input and output. The call before has set it to 3, so the real capacity
    // is put back.
    length = sizeof buffer;
    ASSERT_TRUE(take(w->GetSecurityMountPoint(buffer, &length)).ok);
    EXPECT_EQ(std::string(buffer), secureOf(kB) + ":");

    const char* first = w->GetSerial();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, kB);
    const char* second = w->GetSerial();
    EXPECT_STREQ(second, kB);
    // The second call must not overwrite or free the text returned by the first, because callers
    // may keep the pointer.
    EXPECT_STREQ(first, kB) << "an earlier serial text stays valid";
}

TEST_F(WrapperSessionTest, MountPointHonoursTheCallersBufferLength)
{
    ASSERT_TRUE(world.addDrive(kA));
    auto* w = make();
    bringUp(w);
    // Three bytes are needed, so each of these lengths is too short, from nothing at all to one
    // byte missing.
    for (int given : {0, 1, 2})
    {
        // Four letters without a terminator, so the check below compares exactly four bytes and
        // does not treat the array as a C string.
        char buffer[4] = {'a', 'b', 'c', 'd'};
        int length = given;
        const Status s = take(w->GetPublicMountPoint(buffer, &length));
        EXPECT_FALSE(s.ok) << "length " << given;
        EXPECT_EQ(length, 3) << "the length needed is answered";
        EXPECT_EQ(std::string(buffer, 4), "abcd") << "nothing is written past the caller's buffer";
    }
    // The length would be enough, so only the null buffer can cause this failure.
    int length = 3;
    EXPECT_FALSE(take(w->GetSecurityMountPoint(nullptr, &length)).ok);
    char buffer[3];
    EXPECT_FALSE(take(w->GetSecurityMountPoint(buffer, nullptr)).ok);
}

TEST_F(WrapperSessionTest, UnpluggedDriveKeepsItsLettersUntilItComesBack)
{
    ASSERT_TRUE(world.addDrive(kA));
    auto* w = make();
    bringUp(w);
    // Saved now because cdOf and secureOf give the current letters, which differ once the drive
    // has come back.
    const std::string oldLetters = cdOf(kA) + secureOf(kA);
    ASSERT_TRUE(sim::host::unplug(kA));
    EXPECT_EQ(letters(w), std::vector<std::string>{oldLetters});

    // Another drive takes the letters while A is away; A comes back with others.
    ASSERT_TRUE(world.addDrive(kB));
    // A condition of the test: unless B really takes over A's old letters, a stale entry for A
    // could not be mistaken for B.
    ASSERT_EQ(cdOf(kB) + secureOf(kB), oldLetters);
    ASSERT_TRUE(sim::host::plug(kA));
    const std::string newLetters = cdOf(kA) + secureOf(kA);
    ASSERT_NE(newLetters, oldLetters);

    // The re-plugged drive's letters are learnt again, never reported stale.
    EXPECT_EQ(letters(w), (std::vector<std::string>{secureOf(kA), secureOf(kB)}));
    // A comes first with its new letters, and B now owns the old ones. Each letter thus belongs to
    // one drive only.
    EXPECT_EQ(letters(w), (std::vector<std::string>{newLetters, cdOf(kB) + secureOf(kB)}));

    // The session follows the drive's new coming.
    ASSERT_TRUE(take(w->SetActiveDevice(cdOf(kA)[0])).ok);
    const std::string user = DeviceDefaults::kDefaultUserPassword;
    const Status login = take(w->Login(user.c_str(), static_cast<int>(user.size())));
    EXPECT_TRUE(login.ok) << login.text;
    // Checked on A by its serial. A login sent by the old letters would reach B and still report
    // success.
    EXPECT_TRUE(sim::drive::status(kA)->unlocked);
}

TEST_F(WrapperSessionTest, SessionOnAReplugguedActiveDriveIsReopened)
{
    ASSERT_TRUE(world.addDrive(kA));
    auto* w = make();
    bringUp(w);
    ASSERT_TRUE(sim::host::unplug(kA));
    // Listing while the drive is away lets the wrapper notice the absence; the listing after the
    // plug lets it see the return.
    letters(w);
    ASSERT_TRUE(sim::host::plug(kA));
    letters(w);
    const std::string user = DeviceDefaults::kDefaultUserPassword;
    // No SetActiveDevice comes before this, so the login works only if the session was opened
    // again for the device that was already active.
    const Status login = take(w->Login(user.c_str(), static_cast<int>(user.size())));
    EXPECT_TRUE(login.ok) << login.text;
}

} // namespace
