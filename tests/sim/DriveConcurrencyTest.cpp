// Several threads and processes on one simulated drive: every command lands
// and the drive's files stay whole.
#include "HidWire.h"
#include "SimWorld.h"

#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tbmtest;

namespace
{

// Writes chunks first..last, each filled with its own number, through a
// handle of its own. Answers the commands that failed.
int writeChunks(unsigned first, unsigned last)
{
    auto& bus = platform::HidBus::instance();
    const auto h = bus.open(sim::drive::hidPath("CC1"));
    if (h == platform::kInvalidHidHandle)
        return 1000;
    DriveCommands drive{h};
    int failures = 0;
    for (unsigned chunk = first; chunk <= last; ++chunk)
    {
        failures += drive.setWriteAddress(chunk * 256) ? 0 : 1;
        failures += drive.writeChunk(Bytes(256, std::uint8_t(chunk))) ? 0 : 1;
        failures += drive.isUnlocked() == 0 ? 0 : 1;
    }
    bus.close(h);
    return failures;
}

void expectAllChunks()
{
    const auto area = sim::drive::readHidden("CC1");
    ASSERT_TRUE(area);
    for (unsigned chunk = 0; chunk < 48; ++chunk)
        EXPECT_EQ(std::count(area->begin() + chunk * 256, area->begin() + (chunk + 1) * 256, char(chunk)),
                  256)
            << "chunk " << chunk;
    // Three commands per chunk, none lost in the counter either.
    EXPECT_EQ(sim::drive::status("CC1")->commands, 48u * 3u);
}

TEST(DriveConcurrencyTest, ThreadsWithTheirOwnHandlesLoseNothing)
{
    SimWorld world;
    ASSERT_TRUE(world.addDrive("CC1"));
    int failures[4] = {};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] { failures[t] = writeChunks(t * 12, t * 12 + 11); });
    for (auto& thread : threads)
        thread.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    expectAllChunks();
}

TEST(DriveConcurrencyTest, ProcessesSharingTheDriveLoseNothing)
{
    SimWorld world;
    ASSERT_TRUE(world.addDrive("CC1"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(writeChunks(24, 47) == 0 ? 0 : 1);
    EXPECT_EQ(writeChunks(0, 23), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    expectAllChunks();
}

} // namespace
