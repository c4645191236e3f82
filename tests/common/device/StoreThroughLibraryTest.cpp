// The settings store on a simulated drive through the real device library:
// written through DeviceWrapper and libDWVega_ms.so, read back by a fresh
// process of this binary; and a save pulled out at every command of the wire.
#include "CaseName.h"
#include "DeviceWrapper.h"
#include "PropertyBagHddV2.h"
#include "SimWorld.h"
#include "StoreReadings.h"
#include "TriStateByte.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

const char* const kSerial = "SIMSTORE01";
const char* const kExpectVariable = "TBM_STORE_EXPECT_EMAIL";

std::wstring libraryFolder()
{
    return QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString();
}

// Opens the store of the drive through a proxy bound to the loaded library.
struct LibraryStore
{
    bool open()
    {
        const std::wstring folder = libraryFolder();
        if (!proxy.Initialize(folder.c_str(), nullptr))
            return false;
        return bag.Init(&proxy, nullptr) == S_OK;
    }
    ~LibraryStore() { proxy.Unload(); }

    DeviceWrapper proxy;
    PropertyBagHddV2 bag;
};

TEST(StoreThroughLibraryTest, WrittenStoreIsReadBackByAnotherProcess)
{
    tbmtest::SimWorld world;
    ASSERT_TRUE(world.addDrive(kSerial));
    const std::wstring email = L"someone@example.org";
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        ASSERT_EQ(store.bag.SetStringProperty(USER_EMAIL, email), S_OK);
        ASSERT_EQ(store.bag.SetIntProperty(PASSWORD_MIN_LENGTH, 9), S_OK);
    }

    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(sim::kRootVariable), QString::fromStdString(world.root()));
    environment.insert(QString::fromUtf8(kExpectVariable), QString::fromStdWString(email));
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=StoreThroughLibraryTest.ReadBack"});
    ASSERT_TRUE(reader.waitForFinished(120000));
    const QString output = QString::fromUtf8(reader.readAll());
    EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(reader.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The reading side, run only by the test above in a process of its own.
class ReadBack : public ::testing::Test
{
public:
    void TestBody() override
    {
        const char* expected = std::getenv(kExpectVariable);
        ASSERT_NE(expected, nullptr);
        LibraryStore store;
        ASSERT_TRUE(store.open());
        std::wstring email;
        ASSERT_EQ(store.bag.GetStringProperty(USER_EMAIL, email), S_OK);
        EXPECT_EQ(email, QString::fromUtf8(expected).toStdWString());
        int minimum = 0;
        ASSERT_EQ(store.bag.GetIntProperty(PASSWORD_MIN_LENGTH, minimum), S_OK);
        EXPECT_EQ(minimum, 9);
    }
};

// It exists only in the process the writer starts with the expected e-mail
// set, so that a normal run lists real tests only.
[[maybe_unused]] const bool readBackRegistered =
    std::getenv(kExpectVariable) != nullptr &&
    ::testing::RegisterTest("StoreThroughLibraryTest", "ReadBack", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test* { return new ReadBack; }) != nullptr;

// ---- A save pulled out at every command ----

using Session = std::function<void(PropertyBagHddV2&)>;

// Settings as a drive in use has them: texts in all three sectors, numbers,
// a flag and the password state.
void FirstSet(PropertyBagHddV2& bag)
{
    ASSERT_EQ(bag.SetAutoFlush(false), S_OK);
    ASSERT_EQ(bag.SetStringProperty(IS_PASS_SET, L"MASTER_AND_USER"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(MP_SOURCE, L"USER"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_MIN_LENGTH, 8), S_OK);
    ASSERT_EQ(bag.SetStringProperty(ACCESS_CONTROL_IP_LIST, L"10.0.0.1-10.0.0.9"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(OSS_ENABLED, L"true"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_COMMENTS, std::wstring(300, L'c')), S_OK);
    ASSERT_EQ(bag.SetStringProperty(USER_EMAIL, L"ada@example.org"), S_OK);
    ASSERT_EQ(bag.SetStringProperty(DEVICE_ADMINISTRATOR, L"Ada"), S_OK);
    ASSERT_EQ(bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 0), S_OK);
    ASSERT_EQ(bag.SetAutoFlush(true), S_OK);
}

// A failed login: the counter's 0 -> 1 needs the erase of sector 2.
void CountFailedLogin(PropertyBagHddV2& bag)
{
    bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1);
}

// Texts in sectors 0 and 2 that need an erase each, and a flag in place.
void ChangeTwoSectors(PropertyBagHddV2& bag)
{
    bag.SetAutoFlush(false);
    bag.SetStringProperty(ACCESS_CONTROL_IP_LIST, L"192.168.0.1");
    bag.SetStringProperty(OSS_ENABLED, L"false");
    bag.SetStringProperty(DEVICE_ADMINISTRATOR, L"Grace");
    bag.SetAutoFlush(true);
}

// The contact and password-policy pages saved: sector 1 alone is erased and
// written back; the password state stays.
void ChangeSectorOne(PropertyBagHddV2& bag)
{
    bag.SetAutoFlush(false);
    bag.SetStringProperty(USER_COMMENTS, std::wstring(200, L'e'));
    bag.SetStringProperty(USER_EMAIL, L"grace@example.org");
    bag.SetIntProperty(PASSWORD_MIN_LENGTH, 12);
    bag.SetAutoFlush(true);
}

// Failed and successful logins until the mark has no room left for another
// erase of sector 2: the next one starts it over in sector 1 first.
void UseUpTheMark(PropertyBagHddV2& bag, const std::function<std::string()>& hidden)
{
    for (int round = 0; round < 10; ++round)
    {
        const int end = TriStateByte::PositionOf(std::uint8_t(hidden()[HiddenStreamHddV2::kEndMarkOffset]));
        if (end + 2 > TriStateByte::kPositions - 1)
            return;
        ASSERT_EQ(bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1), S_OK);
        ASSERT_EQ(bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 0), S_OK);
    }
    FAIL() << "the mark never ran out";
}

struct SaveCase
{
    const char* name;
    Session session;
    bool renewsTheMark;
    // The mark moves on before the first erase; an erase of the mark's own
    // sector comes first and wipes it.
    bool markBeforeErase;
};

// The commands of a wire trace, in order: client and index of each command
// report (the data reports of a write are skipped).
std::vector<std::pair<int, int>> Commands(const std::vector<std::string>& trace)
{
    std::vector<std::pair<int, int>> commands;
    int dataLeft = 0;
    for (const std::string& line : trace)
    {
        const std::string prefix = std::string("hid ") + kSerial + " out ";
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::vector<std::uint8_t> report;
        for (std::size_t i = prefix.size(); i + 1 < line.size(); i += 2)
            report.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
        if (dataLeft > 0)
        {
            --dataLeft;
            continue;
        }
        if (report.size() < 20 || std::string(report.begin() + 1, report.begin() + 5) != "USBC")
            continue;
        commands.emplace_back(report[18], report[19]);
        const unsigned length =
            report[9] | (report[10] << 8) | (report[11] << 16) | (unsigned(report[12]) << 24);
        if (report[13] == 0x00)
            dataLeft = static_cast<int>((length + 63) / 64);
    }
    return commands;
}

bool IsErase(const std::pair<int, int>& command)
{
    return command == std::make_pair(0x40, 0xA7);
}

bool IsChunkWrite(const std::pair<int, int>& command)
{
    return command == std::make_pair(0x40, 0xA3);
}

class SaveUnplugTest : public ::testing::TestWithParam<SaveCase>
{
protected:
    std::string Hidden() { return sim::drive::readHidden(kSerial).value_or(std::string()); }

    // Puts the hidden area back as it was, the way the drive keeps it.
    void Restore(const std::string& image)
    {
        const std::string path = sim::driveFolder(kSerial) + "/hidden.bin";
        {
            std::ofstream out(path + ".restore", std::ios::binary | std::ios::trunc);
            out.write(image.data(), static_cast<std::streamsize>(image.size()));
        }
        ASSERT_EQ(std::rename((path + ".restore").c_str(), path.c_str()), 0);
    }

    std::uint64_t CommandCount() { return sim::drive::status(kSerial)->commands; }

    tbmtest::SimWorld world;
};

} // namespace

TEST_P(SaveUnplugTest, EveryCommandLeavesOldNewOrReportedLost)
{
    ASSERT_TRUE(world.addDrive(kSerial));
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        FirstSet(store.bag);
        if (GetParam().renewsTheMark)
            UseUpTheMark(store.bag, [this] { return Hidden(); });
    }
    const std::string old = Hidden();
    storetest::Readings before;
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        before = storetest::ReadAll(store.bag);
    }

    // The whole save once, traced, to count its commands.
    std::vector<std::pair<int, int>> commands;
    storetest::Readings after;
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        world.startTrace();
        const std::uint64_t first = CommandCount();
        GetParam().session(store.bag);
        commands = Commands(world.traceLines());
        ASSERT_EQ(commands.size(), CommandCount() - first);
    }
    {
        LibraryStore store;
        ASSERT_TRUE(store.open());
        after = storetest::ReadAll(store.bag);
        EXPECT_TRUE(store.bag.GetRecoveredProperties().empty());
    }
    // The mark is set before the first erase, unless that erase wipes it,
    // and closed when the save is done.
    const auto firstErase = std::find_if(commands.begin(), commands.end(), IsErase);
    ASSERT_NE(firstErase, commands.end());
    EXPECT_EQ(std::any_of(commands.begin(), firstErase, IsChunkWrite), GetParam().markBeforeErase);
    EXPECT_EQ(Hidden()[HiddenStreamHddV2::kBeginMarkOffset], Hidden()[HiddenStreamHddV2::kEndMarkOffset]);

    int reported = 0;
    for (std::size_t unplugAt = 1; unplugAt <= commands.size(); ++unplugAt)
    {
        SCOPED_TRACE("unplugged at command " + std::to_string(unplugAt) + " of " +
                     std::to_string(commands.size()));
        Restore(old);
        {
            auto store = std::make_unique<LibraryStore>();
            ASSERT_TRUE(store->open());
            ASSERT_TRUE(sim::drive::setFaults(kSerial, "unplug=" + std::to_string(unplugAt)));
            // The library's pauses and time-outs once the drive is gone cost
            // no real time.
            const auto systemClock = platform::Clock::install(std::make_shared<platform::ManualClock>(50));
            GetParam().session(store->bag);
            store.reset(); // its last flush meets the pulled drive too
            platform::Clock::install(systemClock);
        }
        ASSERT_TRUE(sim::drive::setFaults(kSerial, ""));
        // Pulled at that command, or earlier by hand should the library have
        // given up before it.
        if (sim::drive::status(kSerial)->plugged)
        {
            ASSERT_TRUE(sim::host::unplug(kSerial));
        }
        ASSERT_TRUE(sim::host::plug(kSerial));

        // The next start, with objects of its own.
        LibraryStore store;
        ASSERT_TRUE(store.open());
        const storetest::Readings now = storetest::ReadAll(store.bag);
        const std::vector<int>& lost = store.bag.GetRecoveredProperties();
        storetest::ExpectOldNewOrLost(before, after, now, lost);
        storetest::ExpectWrittenBackFirst(after, now, lost);
        if (std::none_of(commands.begin(), commands.begin() + (unplugAt - 1), IsErase))
        {
            // No erase reached the drive: nothing lost, nothing said.
            EXPECT_TRUE(lost.empty());
            EXPECT_TRUE(now == before);
        }
        if (!lost.empty())
        {
            // Opening wrote the repaired sector back and closed the mark.
            EXPECT_EQ(Hidden()[HiddenStreamHddV2::kBeginMarkOffset],
                      Hidden()[HiddenStreamHddV2::kEndMarkOffset]);
        }
        reported += lost.empty() ? 0 : 1;
    }
    std::printf("[ %s ] %zu commands, %d unplugs reported lost properties\n", GetParam().name,
                commands.size(), reported);
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveUnplugTest,
                         ::testing::Values(SaveCase{"OneErase", CountFailedLogin, false, true},
                                           SaveCase{"TwoSectors", ChangeTwoSectors, false, true},
                                           SaveCase{"MarkRenewal", CountFailedLogin, true, false},
                                           SaveCase{"SectorOne", ChangeSectorOne, false, false}),
                         tbmtest::CaseName());
