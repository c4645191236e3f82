// The loaded library's CD-image writing and secure-partition formatting
// against a simulated drive: block counts, the short tail, progress and
// cancel, repeated writes, a failed match, an unplug mid-write, and the
// format with its fallback.
#include "LibraryFixture.h"

#include "sim/Drive.h"
#include "sim/Host.h"

#include "platform/Processes.h"
#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include <filesystem>
#include <fstream>

using namespace devlibtest;

namespace
{

const char* const kSerial = "SIMC0001";
constexpr unsigned kBlock = 4096;

// Records the progress calls of one or more image writes and decides when to cancel. The object
// must outlive the write, since the library holds just a raw pointer to it.
struct Progress
{
    std::vector<std::pair<unsigned, unsigned>> calls;
    // Negative means never cancel; N makes the Nth call the one that cancels.
    int cancelAfter = -1;
    std::function<void()> onCall;

    // A static member can be passed as a plain function pointer, and the object comes back through
    // user.
    static bool callback(unsigned done, unsigned total, void* user)
    {
        auto* self = static_cast<Progress*>(user);
        self->calls.emplace_back(done, total);
        if (self->onCall)
            self->onCall();
        // The size already includes this call: with cancelAfter 1 the first call compares 1 < 1
        // and returns false, which cancels. onCall has run by then, so what it does to the drive
        // comes before the library goes on.
        return self->cancelAfter < 0 || static_cast<int>(self->calls.size()) < self->cancelAfter;
    }
};

std::string image(std::size_t bytes, char seed)
{
    std::string out(bytes, 0);
    // i * 7 alone repeats every 256 bytes, which would make all blocks alike. Adding the block
    // number sets neighbours apart: block 1 starts with seed + 1. The sum wraps in a char, so
    // blocks repeat after 256 of them.
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(seed + i * 7 + i / kBlock);
    return out;
}

// Every test begins with one drive and a wrapper that has been brought up on it. The helpers look
// at the simulated drive's files directly, so a result is checked without asking the library about
// its own work.
class WrapperCdFormatTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // The base setup comes first because the world, the wrapper and the drive all build on it,
        // and the drive is added before the wrapper is brought up so that there is one to find.
        LibraryTest::SetUp();
        ASSERT_TRUE(world.addDrive(kSerial));
        w = make();
        bringUp(w);
    }

    std::string cdBlocks(unsigned first, unsigned count)
    {
        std::ifstream in(world.root() + "/drives/" + kSerial + "/cd.img", std::ios::binary);
        in.seekg(std::streamoff(first) * kBlock);
        // The buffer starts as zeros and a read past the end of the file leaves the rest as it is,
        // so blocks that the image file does not reach compare as zeros.
        std::string out(count * kBlock, 0);
        in.read(out.data(), out.size());
        return out;
    }

    bool writesEnabled()
    {
        std::ifstream in(world.root() + "/drives/" + kSerial + "/drive.ini");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The drive's saved state is read as text, so this tells what the drive holds and not what
        // the library believes.
        return text.find("cdWriteEnabled=true") != std::string::npos;
    }

    // Without a Progress object the callback is null too, which covers writing without any
    // progress reports.
    Status burn(const std::string& bytes, Progress* progress = nullptr)
    {
        return take(w->BurnCdImage(bytes.data(), static_cast<unsigned>(bytes.size()), 0, 0,
                                   progress ? &Progress::callback : nullptr, progress));
    }

    IDeviceWrapperVegaFormat* w = nullptr;
};

TEST_F(WrapperCdFormatTest, WholeBlocksAndAShortTail)
{
    const std::string even = image(8192, 'e');
    Progress p;
    Status s = burn(even, &p);
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_EQ(cdBlocks(0, 2), even);
    // Two blocks fit into a single piece, so there is one report and it is already complete.
    EXPECT_EQ(p.calls, (std::vector<std::pair<unsigned, unsigned>>{{8192, 8192}}));
    EXPECT_FALSE(writesEnabled());

    // The tail byte is written, padded to a whole block.
    const std::string odd = image(8193, 'o');
    s = burn(odd, &p);
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_EQ(cdBlocks(0, 3), odd + std::string(kBlock - 1, '\0'));
    // The recorder is used for both writes, so the newest entry is the one to look at.
    EXPECT_EQ(p.calls.back(), (std::pair<unsigned, unsigned>{8193, 8193}));
}

TEST_F(WrapperCdFormatTest, EmptyImageRepeatedCallsAndNoActiveDevice)
{
    Progress p;
    // An empty image is a success with nothing to do, and the callback is not called even once.
    EXPECT_TRUE(burn(std::string(), &p).ok);
    EXPECT_TRUE(p.calls.empty());
    // Each call gives its unit back: more calls than the table has entries.
    for (int i = 0; i < 5; ++i)
    {
        const Status s = burn(image(kBlock, static_cast<char>('0' + i)));
        ASSERT_TRUE(s.ok) << "call " << i + 1 << ": " << s.text;
    }
    // The fifth call used the seed '4', so the disc must hold that image and none of the earlier
    // ones.
    EXPECT_EQ(cdBlocks(0, 1), image(kBlock, '4'));

    // This wrapper is made but not brought up, so it has no active device. The write fails at
    // opening the session, even though a drive is present.
    auto* fresh = make();
    const std::string bytes = image(kBlock, 'x');
    const Status s = take(fresh->BurnCdImage(bytes.data(), kBlock, 0, 0, nullptr, nullptr));
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.text, "DWVega_old: Tov_openSession failed!");
}

TEST_F(WrapperCdFormatTest, UnitOfAnEarlierCallDoesNotSurviveAFailedMatch)
{
    ASSERT_TRUE(burn(image(kBlock, 'a')).ok);
    // A second drive whose CD letter is not known yet cannot be matched.
    ASSERT_TRUE(world.addDrive("SIMC0002"));
    // Init itself succeeds although no drive was matched; the failure shows in the active device
    // being -1. The write that follows must then fail and not fall back on the unit from the first
    // write.
    ASSERT_TRUE(take(w->Init(nullptr)).ok);
    ASSERT_EQ(w->GetActiveDevice(), static_cast<char>(-1));
    const Status s = burn(image(kBlock, 'b'));
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(cdBlocks(0, 1), image(kBlock, 'a')) << "the first drive's CD is not written";
}

// The library writes an image in pieces of this many blocks and reports
// progress after each.
constexpr unsigned kBlocksPerPiece = 1024;

TEST_F(WrapperCdFormatTest, CancelStopsEarlyAndDisablesWrites)
{
    // Three pieces of 1024 blocks are 12582912 bytes. The cancel comes after the first piece, so
    // the one report is 4194304 of 12582912 and the last block, 3071, still reads as zeros.
    const unsigned blocks = 3 * kBlocksPerPiece;
    const std::string bytes = image(blocks * kBlock, 'c');
    Progress p;
    p.cancelAfter = 1;
    const Status s = burn(bytes, &p);
    EXPECT_EQ(s.code, 27);
    EXPECT_EQ(s.text, "DWVega: BurnCdImage: Operation canceled.");
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_LT(p.calls[0].first, p.calls[0].second);
    EXPECT_EQ(cdBlocks(blocks - 1, 1), std::string(kBlock, '\0')) << "nothing after the cancel is written";
    // Writing is switched on at the drive for the duration of a write, so leaving by way of a
    // cancel has to switch it off again like a normal end does.
    EXPECT_FALSE(writesEnabled());
}

TEST_F(WrapperCdFormatTest, UnplugDuringACdWriteFailsWithoutAHang)
{
    const std::string bytes = image(4 * kBlocksPerPiece * kBlock, 'u');
    Progress p;
    // The drive is pulled inside the first progress report, between two pieces. The next piece
    // then fails, which is why there is one report out of four.
    p.onCall = [&] { sim::host::unplug(kSerial); };
    const Status s = burn(bytes, &p);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(p.calls.size(), 1u);
}

TEST_F(WrapperCdFormatTest, FormatEmptiesTheUnlockedSecurePartition)
{
    const std::string user = DeviceDefaults::kDefaultUserPassword;
    // Login comes before the folder is looked up, because a locked partition has no media and so
    // no folder to put a file in.
    ASSERT_TRUE(take(w->Login(user.c_str(), static_cast<int>(user.size()))).ok);
    const std::string drive = std::string(1, sim::drive::status(kSerial)->secureLetter) + ":";
    const std::string folder = platform::Volumes::instance().hostPath(drive);
    ASSERT_FALSE(folder.empty());
    // An old file is put there so that its absence afterwards proves that the partition was
    // emptied and not just given a label.
    std::ofstream(folder + "/old.txt") << "old";
    const std::wstring wide(drive.begin(), drive.end());
    const Status s = take(w->FormatPartition(wide.c_str()));
    ASSERT_TRUE(s.ok) << s.text;
    EXPECT_FALSE(std::filesystem::exists(folder + "/old.txt"));
    EXPECT_EQ(sim::drive::secureLabel(kSerial).value_or(""), "SecureUSB");
    // Text that is not a drive name gets code 8, the same code as a format that failed.
    EXPECT_EQ(take(w->FormatPartition(L"not a drive")).code, 8);
}

// Records the format program's runs and answers a chosen exit code.
class FakeProcesses : public platform::Processes
{
public:
    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string&, int& exitCode) override
    {
        runs.push_back({program, arguments});
        // The return value says that the program was started, the exit code how it ended. Keeping
        // them apart lets a test have a program that runs and fails.
        exitCode = answer;
        return true;
    }
    bool startDetached(const std::string&, const std::vector<std::string>&, const std::string&,
                       std::int64_t*) override
    {
        return false;
    }
    std::vector<platform::ProcessInfo> list() override { return {}; }
    std::int64_t currentPid() override { return 1; }

    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    int answer = 0;
};

TEST_F(WrapperCdFormatTest, FallbackRunsTheFormatProgramAndReportsItsFailure)
{
    auto fake = std::make_shared<FakeProcesses>();
    auto previous = platform::Processes::install(fake);
    // A locked partition has no media: the volume service cannot format it.
    const std::string drive = std::string(1, sim::drive::status(kSerial)->secureLetter) + ":";
    const std::wstring wide(drive.begin(), drive.end());

    // Nobody logs in in this test, so the volume service fails each time and the outcome rests on
    // the program's exit code.
    fake->answer = 1;
    Status s = take(w->FormatPartition(wide.c_str()));
    EXPECT_EQ(s.code, 8) << "a failed format is not a success";
    EXPECT_EQ(s.text, "DWVega: FormatPartition: Formatting device failed.");
    ASSERT_EQ(fake->runs.size(), 1u);
    EXPECT_EQ(fake->runs[0].second.back(), drive);

    fake->answer = 0;
    // The fake formats nothing, yet the call succeeds: after the fallback, exit code 0 alone
    // counts as a formatted partition.
    EXPECT_TRUE(take(w->FormatPartition(wide.c_str())).ok);

    // Without an active device the secure drive is unknown: nothing runs.
    auto* fresh = make();
    s = take(fresh->FormatPartition(wide.c_str()));
    EXPECT_EQ(s.code, 8);
    // Nor for a drive other than the active device's secure partition.
    s = take(w->FormatPartition(L"Q:"));
    EXPECT_EQ(s.code, 8);
    // Still the two runs from the calls above: the wrapper without a device and the foreign drive
    // were both turned down before any program was started.
    EXPECT_EQ(fake->runs.size(), 2u);
    platform::Processes::install(previous);
}

// The machine's processes, with every waited run and its exit code kept.
class RecordingProcesses : public platform::Processes
{
public:
    explicit RecordingProcesses(std::shared_ptr<platform::Processes> real) : real_(std::move(real)) {}

    bool startWaited(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder, int& exitCode) override
    {
        // The run comes first, since it fills in the exit code that is recorded. If the program
        // did not start there is no exit code to keep, and -1 is recorded in its place.
        const bool started = real_->startWaited(program, arguments, folder, exitCode);
        runs.push_back({program, arguments, started ? exitCode : -1});
        return started;
    }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder, std::int64_t* pid) override
    {
        return real_->startDetached(program, arguments, folder, pid);
    }
    std::vector<platform::ProcessInfo> list() override { return real_->list(); }
    std::int64_t currentPid() override { return real_->currentPid(); }

    struct Run
    {
        std::string program;
        std::vector<std::string> arguments;
        int exitCode;
    };
    std::vector<Run> runs;

private:
    std::shared_ptr<platform::Processes> real_;
};

// The machine's volume service whose format fails, as the host's can while
// the format command still succeeds.
class FailingFormat : public platform::VolumeControl
{
public:
    explicit FailingFormat(std::shared_ptr<platform::VolumeControl> real) : real_(std::move(real)) {}

    bool lock(const std::string& drive) override { return real_->lock(drive); }
    bool unlock(const std::string& drive) override { return real_->unlock(drive); }
    bool dismount(const std::string& drive) override { return real_->dismount(drive); }
    bool eject(const std::string& drive) override { return real_->eject(drive); }
    bool flush(const std::string& drive) override { return real_->flush(drive); }
    // Fails at once, without touching the volume, and sets the last error so that the caller finds
    // a reason. The other operations go to the real service, so locking and dismounting around the
    // format still work.
    bool format(const std::string&, const std::string&, const std::string&,
                const std::function<bool(int)>&) override
    {
        platform::setLastError(platform::error::kGenFailure);
        return false;
    }
    bool runFormatCommand(const std::vector<std::string>& arguments, int& exitCode) override
    {
        return real_->runFormatCommand(arguments, exitCode);
    }

private:
    std::shared_ptr<platform::VolumeControl> real_;
};

// The format fallback runs the real tool from the program's folder, in a
// process of its own, on the same simulated world.
class FormatFallbackTest : public WrapperCdFormatTest
{
protected:
    // install returns the service it replaces, so installing null is the way to get hold of the
    // real one, which the recorder then wraps. instance is called before it so that there is a
    // service to hand back.
    void SetUp() override
    {
        WrapperCdFormatTest::SetUp();
        platform::Processes::instance();
        realProcesses = platform::Processes::install(nullptr);
        processes = std::make_shared<RecordingProcesses>(realProcesses);
        platform::Processes::install(processes);
        drive = std::string(1, sim::drive::status(kSerial)->secureLetter) + ":";
        wide.assign(drive.begin(), drive.end());
    }

    void TearDown() override
    {
        // The real service goes back before the base teardown, so the recorder is no longer in use
        // when the world is taken down.
        platform::Processes::install(realProcesses);
        WrapperCdFormatTest::TearDown();
    }

    std::shared_ptr<platform::Processes> realProcesses;
    std::shared_ptr<RecordingProcesses> processes;
    std::string drive;
    std::wstring wide;
};

TEST_F(FormatFallbackTest, ToolFormatsWhenTheVolumeServiceCannot)
{
    const std::string user = DeviceDefaults::kDefaultUserPassword;
    ASSERT_TRUE(take(w->Login(user.c_str(), static_cast<int>(user.size()))).ok);
    // A format under another label leaves something to tell apart: SecureUSB at the end can then
    // come only from the format under test.
    ASSERT_TRUE(sim::drive::formatSecure(kSerial, "Earlier"));
    const std::string folder = platform::Volumes::instance().hostPath(drive);
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/old.txt") << "old";
    platform::VolumeControl::instance();
    auto realVolumes = platform::VolumeControl::install(nullptr);
    // Only this process gets the failing service. The tool runs in its own process and uses the
    // normal one, so its format can succeed where this one cannot.
    platform::VolumeControl::install(std::make_shared<FailingFormat>(realVolumes));

    const Status s = take(w->FormatPartition(wide.c_str()));
    // Put back before the assertions, because a failed ASSERT leaves the test at once and would
    // otherwise keep the failing service installed for later tests.
    platform::VolumeControl::install(realVolumes);

    ASSERT_TRUE(s.ok) << s.text;
    ASSERT_EQ(processes->runs.size(), 1u);
    const auto& run = processes->runs[0];
    EXPECT_EQ(std::filesystem::path(run.program).filename(), "tbm-sim");
    // The tool's first argument selects its format command, and the drive comes last.
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"format", "/q", "/x", "/FS:exFAT", drive}));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/old.txt"));
    EXPECT_EQ(sim::drive::secureLabel(kSerial).value_or(""), "SecureUSB");
}

TEST_F(FormatFallbackTest, ToolFailsOnALockedDriveAndSoDoesTheFormat)
{
    // Locked, the partition has no media: the volume service and then the
    // tool refuse it, and its files stay.
    const std::string kept = sim::driveFolder(kSerial) + "/secure/kept.txt";
    std::ofstream(kept) << "kept";

    const Status s = take(w->FormatPartition(wide.c_str()));

    EXPECT_EQ(s.code, 8);
    EXPECT_EQ(s.text, "DWVega: FormatPartition: Formatting device failed.");
    // One run with exit code 1 shows that the fallback was tried and really failed, so the error
    // does not come from a refusal before it.
    ASSERT_EQ(processes->runs.size(), 1u);
    EXPECT_EQ(processes->runs[0].arguments.back(), drive);
    EXPECT_EQ(processes->runs[0].exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(kept));
}

} // namespace
