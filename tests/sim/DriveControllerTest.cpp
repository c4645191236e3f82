// The drive controller's commands: authentication and passwords as the
// device library's sequences use them, and the hidden area as flash.
#include "HidWire.h"
#include "SimWorld.h"

#include "DeviceDefaults.h"

#include <filesystem>
#include <fstream>

using namespace tbmtest;

namespace
{

// The tests send single controller commands through DriveCommands, or whole password sequences
// through Library, and then compare the drive's lock state, passwords and hidden area. A wrong
// password completes like a right one, so a login is judged by asking isUnlocked() afterwards. The
// order of commands matters: a new user password, for example, is accepted only after a removal
// that prepares it. The fixture holds one open handle on drive D1, while status() and the drive's
// folder give a second view that doesn't use that handle.
const std::string kAdmin = DeviceDefaults::kDefaultAdminPassword;
const std::string kUser = DeviceDefaults::kDefaultUserPassword;
// Belongs behind the administrator password before it is sent. User passwords go out as they are.
const std::string kSuffix = DeviceDefaults::kAdminSuffix;

// The library's password operations, step for step, answering their status
// code (0 success).
struct Library
{
    DriveCommands d;

    // The answer is the lock state, not a verdict on the password: on a drive that is already
    // unlocked even a wrong password gives 0, because it leaves the drive unlocked. Sequences that
    // want to prove a password log out first.
    int login(const std::string& pw)
    {
        if (!transferOk(d.authUser(pw)))
            return 11;
        return d.isUnlocked() == 1 ? 0 : 20;
    }
    // Adds the suffix itself, so callers pass the bare administrator password.
    int mpLogin(const std::string& pw)
    {
        d.authAdmin(pw + kSuffix);
        return d.isUnlocked() == 1 ? 0 : 20;
    }
    int logout()
    {
        d.unAuth();
        return d.isUnlocked() == 1 ? 12 : 0;
    }
    // The empty old password makes changePassword() fall back to the default one, so this works
    // only while the default user password is still in force. The drive was unlocked, so
    // changePassword() leaves it unlocked and the logout at the end is needed to lock it.
    int setPassword(const std::string& pw)
    {
        if (d.isUnlocked() != 1)
            return 2;
        if (int rc = changePassword("", pw))
            return rc;
        return logout();
    }
    int setMasterPassword(const std::string& pw)
    {
        // On an unlocked drive mpLogin() would succeed with any password and prove nothing, so
        // that state is turned away before it is tried.
        if (d.isUnlocked() == 1)
            return 24;
        if (mpLogin(kAdmin))
            return 10;
        return changeMasterPassword(kAdmin, pw);
    }
    // The proof of the change is the logout followed by a login with the new password. Take a
    // wrong old password on an unlocked drive: the first login still gives 0, the drive refuses
    // the change, and after the logout the new password gives 20. The drive is then locked
    // although it was found unlocked.
    int changePassword(std::string oldPw, const std::string& newPw)
    {
        if (oldPw.empty())
            oldPw = kUser;
        // Has to be read before the login, which changes the very state it remembers.
        const bool wasUnlocked = d.isUnlocked() == 1;
        if (int rc = login(oldPw))
            return rc;
        d.changeUser(oldPw, newPw); // the library looks only at the transfer
        if (int rc = logout())
            return rc;
        if (int rc = login(newPw))
            return rc;
        return wasUnlocked ? 0 : logout();
    }
    // The old password opens a locked drive and is then sent again with the change, this time with
    // the suffix added here. On a drive already unlocked the login is skipped, and the new
    // password is used to log in only if the change itself has locked the drive.
    int changeMasterPassword(const std::string& oldPw, const std::string& newPw)
    {
        const bool wasUnlocked = d.isUnlocked() == 1;
        int rc = 0;
        if (!wasUnlocked)
            rc = mpLogin(oldPw);
        if (d.isUnlocked() != 1)
            return rc ? rc : 20;
        d.changeAdmin(oldPw + kSuffix, newPw + kSuffix);
        if (wasUnlocked && d.isUnlocked() != 1)
            return mpLogin(newPw);
        return 0;
    }
    // Locks the drive first, so that the login at the end really tests the new user password. The
    // replies to removal and replacement are not looked at: with a wrong master the replacement is
    // refused, the old user password stays, and that login gives 20.
    int mpChangeUP(const std::string& master, const std::string& newUser)
    {
        const bool wasUnlocked = d.isUnlocked() == 1;
        if (wasUnlocked)
            if (int rc = logout())
                return rc;
        if (d.isUnlocked() == 1)
            return 12;
        // The removal only prepares; the change happens in addUser, which carries the
        // administrator password. The two must follow each other in this order.
        d.removeUser();
        d.addUser(master + kSuffix, newUser);
        if (int rc = logout())
            return rc;
        if (int rc = login(newUser))
            return rc;
        return wasUnlocked ? 0 : logout();
    }
    // authInit asks for no earlier administrator password, and it takes the secure files and the
    // user password with it. The default user password is therefore added again under the new
    // administrator password, then proven by a login before the drive is locked.
    int cleanAndSetMasterPassword(const std::string& pw)
    {
        d.authInit(pw + kSuffix);
        d.removeUser();
        d.addUser(pw + kSuffix, kUser);
        if (int rc = logout())
            return rc;
        if (int rc = login(kUser))
            return rc;
        return logout();
    }
    int reset() { return cleanAndSetMasterPassword(kAdmin); }

    // A refused command still completes its transfer; the library then asks
    // the lock state.
    static bool transferOk(bool) { return true; }
};

class DriveControllerTest : public SimWorldTest
{
protected:
    // The drive must exist before its path can be opened. If an assertion fails here the test body
    // is skipped.
    void SetUp() override
    {
        ASSERT_TRUE(world.addDrive("D1"));
        handle = platform::HidBus::instance().open(sim::drive::hidPath("D1"));
        ASSERT_NE(handle, platform::kInvalidHidHandle);
    }
    void TearDown() override { platform::HidBus::instance().close(handle); }

    // Asks the simulator anew at each call and returns a copy, so a stored result is a snapshot
    // that later commands don't change.
    sim::DriveStatus status() { return *sim::drive::status("D1"); }
    void putSecureFile() { std::ofstream(sim::driveFolder("D1") + "/secure/doc.txt") << "data"; }
    bool secureFileThere() { return std::filesystem::exists(sim::driveFolder("D1") + "/secure/doc.txt"); }

    platform::HidHandle handle = platform::kInvalidHidHandle;
    Library lib() { return Library{DriveCommands{handle}}; }
};

TEST_F(DriveControllerTest, FactoryDriveCarriesTheDefaultPasswords)
{
    const auto s = status();
    EXPECT_TRUE(s.adminIsFactory);
    EXPECT_TRUE(s.userSet);
    EXPECT_TRUE(s.userIsFactory);
    EXPECT_FALSE(s.unlocked);
    // A new hidden area is erased throughout, so each of its bytes counts.
    EXPECT_EQ(s.hiddenErasedBytes, sim::kHiddenAreaSize);
    EXPECT_EQ(std::filesystem::file_size(sim::driveFolder("D1") + "/hidden.bin"), sim::kHiddenAreaSize);
}

TEST_F(DriveControllerTest, RightPasswordUnlocksWrongOneIsCarriedOutAndChangesNothing)
{
    DriveCommands drive{handle};
    // A wrong password is a command carried out, not refused: the host tells
    // it from a refused command by the lock state that follows.
    const Exchange wrong = writeCommand(handle, kAuth, 0x55, sha256("nope"));
    ASSERT_TRUE(wrong.gotStatus);
    EXPECT_EQ(statusCode(wrong.status), 0);
    EXPECT_EQ(drive.isUnlocked(), 0);
    // DriveCommands sends the password as given, so to the drive this is just one more wrong
    // password.
    EXPECT_TRUE(drive.authAdmin(kAdmin)); // without the suffix
    EXPECT_EQ(drive.isUnlocked(), 0);

    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_EQ(drive.isUnlocked(), 1);
    EXPECT_TRUE(status().unlocked);
    // A wrong password on an unlocked drive leaves it unlocked.
    EXPECT_TRUE(drive.authUser("nope"));
    EXPECT_EQ(drive.isUnlocked(), 1);
    // Locking again gives the next check its meaning: on an unlocked drive isUnlocked() would be 1
    // whatever password came before it.
    EXPECT_TRUE(drive.unAuth());
    EXPECT_EQ(drive.isUnlocked(), 0);
    EXPECT_TRUE(drive.authAdmin(kAdmin + kSuffix));
    EXPECT_EQ(drive.isUnlocked(), 1);
}

// One drive goes through all the sequences, and each relies on the passwords the one before left.
// The user password runs from the default over first-user, second-user, third-user, new-user and
// newer-user back to the default; the administrator's from the default over boss, chief, head and
// fresh to the default. A step moved or dropped breaks those after it.
TEST_F(DriveControllerTest, LibrarySequencesSucceedAndEndInTheirLockState)
{
    Library l = lib();
    EXPECT_EQ(l.login("wrong"), 20);
    EXPECT_EQ(l.mpLogin("wrong"), 20);

    // SetPassword runs on an unlocked drive and ends locked (its Logout).
    ASSERT_EQ(l.login(kUser), 0);
    ASSERT_EQ(l.setPassword("first-user"), 0);
    EXPECT_FALSE(status().unlocked);
    EXPECT_FALSE(status().userIsFactory);
    EXPECT_EQ(l.login(kUser), 20);
    EXPECT_EQ(l.login("first-user"), 0);
    EXPECT_EQ(l.logout(), 0);

    // SetMasterPassword on a locked drive leaves it unlocked.
    ASSERT_EQ(l.setMasterPassword("boss"), 0);
    EXPECT_TRUE(status().unlocked);
    EXPECT_FALSE(status().adminIsFactory);
    EXPECT_EQ(l.logout(), 0);
    EXPECT_EQ(l.setMasterPassword("again"), 10); // the default no longer works
    EXPECT_EQ(l.mpLogin("boss"), 0);
    EXPECT_EQ(l.setMasterPassword("again"), 24); // in use
    EXPECT_EQ(l.logout(), 0);

    // ChangePassword keeps the lock state it found.
    ASSERT_EQ(l.changePassword("first-user", "second-user"), 0);
    EXPECT_FALSE(status().unlocked);
    ASSERT_EQ(l.login("second-user"), 0);
    ASSERT_EQ(l.changePassword("second-user", "third-user"), 0);
    EXPECT_TRUE(status().unlocked);
    EXPECT_EQ(l.logout(), 0);
    // The drive is locked here, so the first login already fails with 20 and no change is sent.
    EXPECT_EQ(l.changePassword("wrong", "x"), 20);

    // ChangeMasterPassword leaves a locked drive unlocked.
    ASSERT_EQ(l.changeMasterPassword("boss", "chief"), 0);
    EXPECT_TRUE(status().unlocked);
    EXPECT_EQ(l.logout(), 0);
    EXPECT_EQ(l.mpLogin("boss"), 20);
    EXPECT_EQ(l.mpLogin("chief"), 0);
    // The drive is unlocked this time, so the login is skipped and "chief" is checked by the
    // change command alone. That "head" took effect shows further down, where mpChangeUP needs it.
    ASSERT_EQ(l.changeMasterPassword("chief", "head"), 0);
    EXPECT_TRUE(status().unlocked);
    EXPECT_EQ(l.logout(), 0);

    // MPChangeUP replaces the user password without knowing it.
    putSecureFile();
    ASSERT_EQ(l.mpChangeUP("head", "new-user"), 0);
    EXPECT_FALSE(status().unlocked);
    EXPECT_EQ(l.login("third-user"), 20);
    ASSERT_EQ(l.login("new-user"), 0);
    // Called unlocked, unlike the first time: it locks the drive for its own check and has to
    // leave it unlocked again.
    ASSERT_EQ(l.mpChangeUP("head", "newer-user"), 0);
    EXPECT_TRUE(status().unlocked);
    EXPECT_EQ(l.logout(), 0);
    EXPECT_TRUE(secureFileThere());
    // With a wrong administrator password the user password stays.
    EXPECT_EQ(l.mpChangeUP("wrong", "intruder"), 20);
    EXPECT_EQ(l.login("newer-user"), 0);
    EXPECT_EQ(l.logout(), 0);

    // CleanAndSetMasterPassword: new administrator, default user, data gone, locked.
    ASSERT_EQ(l.cleanAndSetMasterPassword("fresh"), 0);
    EXPECT_FALSE(status().unlocked);
    EXPECT_TRUE(status().userIsFactory);
    EXPECT_FALSE(secureFileThere());
    EXPECT_EQ(l.mpLogin("fresh"), 0);
    EXPECT_EQ(l.logout(), 0);

    // Reset: back to both defaults, locked.
    ASSERT_EQ(l.reset(), 0);
    EXPECT_FALSE(status().unlocked);
    EXPECT_TRUE(status().adminIsFactory);
    EXPECT_TRUE(status().userIsFactory);
}

// authUser answers true for a wrong password too, so its result here says only that the command
// completed; where the password itself matters, isUnlocked() or status() decides.
TEST_F(DriveControllerTest, RemoveUserPasswordAloneTakesNothingAway)
{
    DriveCommands drive{handle};
    EXPECT_TRUE(drive.removeUser());
    EXPECT_TRUE(status().userSet);
    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_TRUE(drive.unAuth());
    // The replacement needs the administrator password; a wrong one uses the
    // removal up and the user password stays.
    EXPECT_FALSE(drive.addUser("wrong", "other"));
    // The right administrator password is refused as well, because the failed attempt before it
    // spent the removal. It is accepted further down, after a new one.
    EXPECT_FALSE(drive.addUser(kAdmin + kSuffix, "other"));
    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_TRUE(drive.unAuth());
    EXPECT_TRUE(drive.removeUser());
    EXPECT_TRUE(drive.addUser(kAdmin + kSuffix, "other"));
    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_EQ(drive.isUnlocked(), 0) << "a wrong password leaves the drive locked";
    EXPECT_TRUE(drive.authUser("other"));
}

// Each condition is broken alone: first the right old passwords on a locked drive, then wrong ones
// on an unlocked drive. Unlike a login, a change with a wrong password is refused outright, so
// false is the answer to expect.
TEST_F(DriveControllerTest, PasswordChangesNeedAnUnlockedDriveAndTheOldPassword)
{
    DriveCommands drive{handle};
    EXPECT_FALSE(drive.changeUser(kUser, "new"));
    EXPECT_FALSE(drive.changeAdmin(kAdmin + kSuffix, "new"));
    ASSERT_TRUE(drive.authUser(kUser));
    EXPECT_FALSE(drive.changeUser("wrong", "new"));
    EXPECT_FALSE(drive.changeAdmin("wrong", "new"));
    EXPECT_TRUE(status().userIsFactory);
    EXPECT_TRUE(status().adminIsFactory);
}

TEST_F(DriveControllerTest, AuthInitEmptiesTheSecurePartitionAndLocksButKeepsTheHiddenArea)
{
    DriveCommands drive{handle};
    // The drive is still locked at this point; the hidden area can be written without a password.
    ASSERT_TRUE(drive.setWriteAddress(0));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0x11)));
    ASSERT_TRUE(drive.authUser(kUser));
    putSecureFile();
    ASSERT_TRUE(drive.authInit("other" + kSuffix));
    EXPECT_EQ(drive.isUnlocked(), 0);
    EXPECT_FALSE(secureFileThere());
    // No user password is left at all, not even the default, which is why the login after this
    // can't unlock the drive.
    EXPECT_FALSE(status().userSet);
    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_EQ(drive.isUnlocked(), 0) << "a wrong password leaves the drive locked";
    EXPECT_EQ(std::uint8_t((*sim::drive::readHidden("D1"))[0]), 0x11);
}

TEST_F(DriveControllerTest, HiddenAreaBehavesAsFlash)
{
    DriveCommands drive{handle};
    // Writes only clear bits.
    ASSERT_TRUE(drive.setWriteAddress(0x1000));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0xF0)));
    ASSERT_TRUE(drive.setWriteAddress(0x1000));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0x3C)));
    ASSERT_TRUE(drive.setReadAddress(0x1000));
    // A write can turn ones into zeros but not back, so the result is the AND of both: 0xF0 is
    // 11110000, 0x3C is 00111100, and 00110000 is 0x30.
    EXPECT_EQ(drive.readChunk(), Bytes(256, 0x30));

    // Addresses move on by a chunk after each read or write.
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0x0F))); // lands at 0x1100
    ASSERT_TRUE(drive.setReadAddress(0x1000));
    EXPECT_EQ(drive.readChunk(), Bytes(256, 0x30));
    EXPECT_EQ(drive.readChunk(), Bytes(256, 0x0F));
    // The third read is at 0x1200, which was never written and so is still erased.
    EXPECT_EQ(drive.readChunk(), Bytes(256, 0xFF));

    // Erasing a sector sets it back to 0xFF and touches no other sector.
    ASSERT_TRUE(drive.setWriteAddress(0x0F00));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0x00)));
    ASSERT_TRUE(drive.eraseSector(0x1000));
    const auto area = *sim::drive::readHidden("D1");
    EXPECT_EQ(std::uint8_t(area[0x0F00]), 0x00);
    EXPECT_EQ(std::count(area.begin() + 0x1000, area.begin() + 0x2000, '\xFF'), 0x1000);
    // Of the three chunks written, those at 0x1000 and 0x1100 went with the sector; only the 256
    // zero bytes at 0x0F00 are missing from the full count.
    EXPECT_EQ(status().hiddenErasedBytes, sim::kHiddenAreaSize - 256);
}

TEST_F(DriveControllerTest, HiddenAreaAddressesOutOfRangeAreRefused)
{
    DriveCommands drive{handle};
    // The area is 0x3000 bytes, 48 chunks of 256, so 0x2F00 is the last address where a whole
    // chunk fits. From 0x2F01 it would end one byte past the area.
    EXPECT_TRUE(drive.setReadAddress(0x2F00));
    EXPECT_FALSE(drive.setReadAddress(0x3000));
    EXPECT_FALSE(drive.setReadAddress(0x2F01));
    EXPECT_FALSE(drive.setWriteAddress(0x3000));
    // Inside the area, but not the start of a sector; those lie 0x1000 apart.
    EXPECT_FALSE(drive.eraseSector(0x0100));
    EXPECT_FALSE(drive.eraseSector(0x3000));
    // Past the last chunk the address has run off the area.
    ASSERT_TRUE(drive.setReadAddress(0x2F00));
    EXPECT_EQ(drive.readChunk().size(), 256u);
    // The read before this moved the address to 0x3000. The raw exchange is used here because the
    // test wants the status too: the transfer completes, reports code 1 and brings no data.
    const Exchange ex = readCommand(handle, kStorage, 0xA1, 256);
    ASSERT_TRUE(ex.gotStatus);
    EXPECT_EQ(statusCode(ex.status), 1);
    EXPECT_TRUE(ex.data.empty());
}

TEST_F(DriveControllerTest, EachHandleKeepsItsOwnChunkAddresses)
{
    const auto other = platform::HidBus::instance().open(sim::drive::hidPath("D1"));
    ASSERT_NE(other, platform::kInvalidHidHandle);
    DriveCommands a{handle};
    DriveCommands b{other};
    // Both addresses are set before either chunk is written. With one shared address, a's chunk
    // would land at 0x0100 instead of 0x0000.
    ASSERT_TRUE(a.setWriteAddress(0x0000));
    ASSERT_TRUE(b.setWriteAddress(0x0100));
    ASSERT_TRUE(a.writeChunk(Bytes(256, 0xAA)));
    ASSERT_TRUE(b.writeChunk(Bytes(256, 0xBB)));
    const auto area = *sim::drive::readHidden("D1");
    EXPECT_EQ(std::uint8_t(area[0x000]), 0xAA);
    EXPECT_EQ(std::uint8_t(area[0x100]), 0xBB);
    platform::HidBus::instance().close(other);

    // A handle opened later goes on where the last one left the addresses.
    ASSERT_TRUE(a.setReadAddress(0x0100));
    // The two addresses can come from different handles. The read address is the 0x0100 just set
    // through a; the write address is 0x0200, where b's chunk written at 0x0100 left it, although
    // that handle is closed.
    const auto reopened = platform::HidBus::instance().open(sim::drive::hidPath("D1"));
    DriveCommands c{reopened};
    EXPECT_EQ(c.readChunk(), Bytes(256, 0xBB));  // read from 0x100
    ASSERT_TRUE(c.writeChunk(Bytes(256, 0xCC))); // written at 0x200, after b's chunk
    EXPECT_EQ(std::uint8_t((*sim::drive::readHidden("D1"))[0x200]), 0xCC);
    platform::HidBus::instance().close(reopened);
}

TEST_F(DriveControllerTest, ResetRestoresTheFactoryStateButKeepsTheCd)
{
    DriveCommands drive{handle};
    ASSERT_TRUE(drive.setWriteAddress(0));
    ASSERT_TRUE(drive.writeChunk(Bytes(256, 0)));
    Library l = lib();
    // Leaves the drive unlocked with a changed administrator password, so the reset has both to
    // undo.
    ASSERT_EQ(l.setMasterPassword("boss"), 0);
    putSecureFile();
    // This is the simulator's own reset, not the password sequence in Library: it also erases the
    // hidden area, which authInit leaves alone.
    ASSERT_TRUE(sim::drive::reset("D1"));
    const auto s = status();
    EXPECT_FALSE(s.unlocked);
    EXPECT_TRUE(s.adminIsFactory);
    EXPECT_TRUE(s.userIsFactory);
    EXPECT_EQ(s.hiddenErasedBytes, sim::kHiddenAreaSize);
    EXPECT_FALSE(secureFileThere());
    EXPECT_TRUE(std::filesystem::exists(sim::driveFolder("D1") + "/cd.img"));
}

TEST(DriveSettingsTest, FactoryPasswordsAndSuffixAreSettingsOfTheDrive)
{
    SimWorld world;
    // All three settings differ from the defaults, so a drive that fell back to one of them would
    // be caught by the wrong-password checks.
    sim::DriveSettings settings;
    settings.serial = "CUSTOM1";
    settings.factoryAdminPassword = "Adm1nFactory";
    settings.factoryUserPassword = "Us3rFactory";
    settings.adminSuffix = "q";
    ASSERT_TRUE(world.addDrive(settings));
    const auto h = platform::HidBus::instance().open(sim::drive::hidPath("CUSTOM1"));
    DriveCommands drive{h};
    EXPECT_TRUE(drive.authUser(kUser));
    EXPECT_EQ(drive.isUnlocked(), 0) << "a wrong password leaves the drive locked";
    EXPECT_TRUE(drive.authUser("Us3rFactory"));
    EXPECT_TRUE(drive.unAuth());
    // The right password with the default suffix: this drive expects "q" in its place, so it stays
    // locked.
    EXPECT_TRUE(drive.authAdmin("Adm1nFactory" + kSuffix));
    EXPECT_EQ(drive.isUnlocked(), 0) << "a wrong password leaves the drive locked";
    EXPECT_TRUE(drive.authAdmin("Adm1nFactoryq"));
    platform::HidBus::instance().close(h);
    // The state files keep no password in the clear.
    std::ifstream in(sim::driveFolder("CUSTOM1") + "/drive.ini");
    const std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ini.find("Us3rFactory"), std::string::npos);
    EXPECT_EQ(ini.find("Adm1nFactory"), std::string::npos);
}

TEST(DriveSettingsTest, CreateRefusesDuplicatesAndUnsafeSerials)
{
    SimWorld world;
    ASSERT_TRUE(world.addDrive("ONE", false));
    auto named = [](const char* serial)
    {
        sim::DriveSettings settings;
        settings.serial = serial;
        return settings;
    };
    EXPECT_FALSE(sim::drive::create(named("ONE")));
    // The serial becomes part of a folder's path, so separators, dots and spaces are refused along
    // with the empty serial.
    for (const char* bad : {"", "../evil", "a/b", "with space", "dot.dot"})
        EXPECT_FALSE(sim::drive::create(named(bad))) << bad;
    EXPECT_FALSE(std::filesystem::exists(world.root() + "/evil"));
    sim::DriveSettings missingSource;
    missingSource.serial = "TWO";
    missingSource.cdSource = world.root() + "/no-such-folder";
    EXPECT_FALSE(sim::drive::create(missingSource));
    // A creation that fails on its CD source must not leave a half-made drive that still answers.
    EXPECT_FALSE(sim::drive::status("TWO"));
}

TEST(DriveSettingsTest, CdSourceFilesAppearInTheCdFolder)
{
    SimWorld world;
    const std::string source = world.root() + "/cd-source";
    // The nested folder shows that the source is taken over with its whole tree and not just its
    // top level.
    std::filesystem::create_directories(source + "/sub");
    std::ofstream(source + "/autorun.inf") << "[autorun]";
    std::ofstream(source + "/sub/a.bin") << "x";
    sim::DriveSettings settings;
    settings.serial = "CDS";
    settings.cdSource = source;
    ASSERT_TRUE(world.addDrive(settings, false));
    EXPECT_TRUE(std::filesystem::exists(sim::driveFolder("CDS") + "/cd/autorun.inf"));
    EXPECT_TRUE(std::filesystem::exists(sim::driveFolder("CDS") + "/cd/sub/a.bin"));
}

} // namespace
