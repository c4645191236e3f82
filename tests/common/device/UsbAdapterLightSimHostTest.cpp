// The drive watcher against the simulated host: a plugged drive shows up
// with its disk and CD-ROM letters, unplugging removes it, and a listener
// can refuse a safe removal.
#include "SimWorld.h"
#include "UsbAdapterLight.h"
#include "UsbAdapterLightPrivate.h"

#include "platform/Clock.h"

#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{

// The expectations below repeat this serial as the wide literal L"TB0000000001", so the two must
// be changed together.
constexpr const char* kSerial = "TB0000000001";

class RecordingListener : public ISimpleDeviceNotification
{
public:
    // Entries are a sign and the letter: a drive whose CD is G logs "+G" on arrival, "?G" when
    // asked about removal and "-G" once gone.
    void DeviceArrived(DEVICEHANDLE h) override { log.push_back(std::string("+") + char(h)); }
    void DeviceRemoved(DEVICEHANDLE h) override { log.push_back(std::string("-") + char(h)); }
    bool DeviceQueryRemove(DEVICEHANDLE h) override
    {
        // The question is logged before it is answered, so a refused removal leaves its "?" entry
        // too.
        log.push_back(std::string("?") + char(h));
        return refused.count(char(h)) == 0;
    }
    void DeviceChanged(DEVICEHANDLE) override {}

    bool heard(const std::string& entry) const
    {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    std::vector<std::string> log;
    std::set<char> refused;
};

class SimHostWatcherTest : public tbmtest::SimWorldTest
{
protected:
    void SetUp() override
    {
        // The manual clock goes in before the watcher is made, and TearDown puts the old one back
        // only after the last reference is released.
        previousClock_ = platform::Clock::install(clock_);
        UsbAdapterLightPrivate::AddRef(); // subscribes to this test's world
        watcher = UsbAdapterLight::Instance();
        watcher->AddListener(&listener);
    }
    void TearDown() override
    {
        UsbAdapterLight::ReleaseInstance();
        // Drops whatever references are left, so that the next test's AddRef makes a new watcher
        // in its own world.
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
        platform::Clock::install(previousClock_);
    }

    // The drive's letters as the host gave them: secure partition, then CD.
    static std::wstring hostLetters(const std::string& serial)
    {
        wchar_t secure = 0, cd = 0;
        for (const sim::HostVolume& v : sim::host::volumes())
        {
            // Type 5 goes to the CD slot and any other type to the secure slot. A slot left at
            // zero adds no letter, so a drive with one volume gives a string of length one; the
            // tests insist on two.
            if (v.serial != serial)
                continue;
            (v.driveType == 5 ? cd : secure) = static_cast<wchar_t>(v.letter);
        }
        std::wstring out;
        if (secure)
            out += secure;
        if (cd)
            out += cd;
        return out;
    }

    std::wstring selectedLetters()
    {
        wchar_t buffer[50] = {};
        // The call fills the buffer before the constructor copies from it, because arguments are
        // evaluated first. The returned count may exceed a short buffer, so 50 cells leave room
        // for every possible letter.
        return std::wstring(buffer, watcher->GetSelectedDeviceLetters(buffer, 50));
    }

    // Runs this thread's event loop until the condition holds.
    static bool waitUntil(const std::function<bool()>& ready) { return QTest::qWaitFor(ready, 20000); }

    UsbAdapterLight* watcher = nullptr;
    // Registered by address; as a fixture member it is destroyed only after TearDown has released
    // the watcher.
    RecordingListener listener;

private:
    std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::Clock> previousClock_;
};

TEST_F(SimHostWatcherTest, PluggedDriveIsSelectedWithItsLettersAndUnpluggingRemovesIt)
{
    ASSERT_TRUE(world.addDrive(kSerial));
    const std::wstring letters = hostLetters(kSerial);
    ASSERT_EQ(letters.size(), 2u);
    const std::string cd(1, char(letters[1]));

    ASSERT_TRUE(waitUntil([&] { return listener.heard("+" + cd); })) << "no arrival of the CD letter";
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"TB0000000001");
    EXPECT_EQ(watcher->GetSelectedDeviceVid(), 0x1E1D);
    EXPECT_EQ(watcher->GetSelectedDevicePid(), 0x6000);
    EXPECT_EQ(selectedLetters(), letters);

    ASSERT_TRUE(sim::host::unplug(kSerial));
    ASSERT_TRUE(waitUntil([&] { return listener.heard("-" + cd); })) << "no removal of the CD letter";
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"");
    EXPECT_EQ(selectedLetters(), L"");
}

TEST_F(SimHostWatcherTest, ListenerRefusesTheSafeRemovalOfItsDrive)
{
    ASSERT_TRUE(world.addDrive(kSerial));
    const std::wstring letters = hostLetters(kSerial);
    ASSERT_EQ(letters.size(), 2u);
    const char cd = char(letters[1]);
    ASSERT_TRUE(waitUntil([&] { return listener.heard(std::string("+") + cd); }));

    listener.refused = {cd};
    EXPECT_FALSE(sim::host::eject(kSerial));
    EXPECT_TRUE(listener.heard(std::string("?") + cd));
    // Asks for a new look at the host, so the serial checked next does not rest on what the
    // watcher knew before the eject.
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"TB0000000001") << "a refused drive stays";

    // With the refusal withdrawn the same eject must succeed, which shows that only the listener's
    // answer held the drive back.
    listener.refused.clear();
    EXPECT_TRUE(sim::host::eject(kSerial));
    ASSERT_TRUE(waitUntil([&] { return listener.heard(std::string("-") + cd); }));
    EXPECT_EQ(watcher->GetSelectedDeviceSerial(), L"");
}

} // namespace
