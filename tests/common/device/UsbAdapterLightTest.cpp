// Drive watcher against a fake host: broadcasts and listener rounds, model
// rebuilds, pruning, selection and the answers about the selected drive.
#include "UsbAdapterLight.h"
#include "UsbAdapterLightFakes.h"
#include "UsbAdapterLightPrivate.h"
#include "UsbDeviceEnumerator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace watchertest;
using platform::DeviceEvent;

namespace
{

// Writes what it hears into a shared log ("A+E" arrival, "A-E" removal,
// "A?E" query) and can refuse removals or run code while it is called.
class Listener final : public ISimpleDeviceNotification
{
public:
    // The log is held by reference and shared between listeners, so one vector shows the order of
    // calls across all of them. It must outlive each listener.
    Listener(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    void DeviceArrived(DEVICEHANDLE h) override
    {
        // The entry is written before the callback runs, so anything the callback sets off lands
        // in the log after it. The nested round test depends on that order.
        record('+', h);
        if (onArrived)
            onArrived(h);
    }
    void DeviceRemoved(DEVICEHANDLE h) override
    {
        record('-', h);
        if (onRemoved)
            onRemoved(h);
    }
    bool DeviceQueryRemove(DEVICEHANDLE h) override
    {
        record('?', h);
        // Refuses just the letters listed in the set; an empty set agrees to every removal.
        return refused.count(static_cast<char>(h)) == 0;
    }
    void DeviceChanged(DEVICEHANDLE h) override { record('~', h); }

    std::set<char> refused;
    std::function<void(DEVICEHANDLE)> onArrived;
    std::function<void(DEVICEHANDLE)> onRemoved;

private:
    void record(char what, DEVICEHANDLE h)
    {
        // Sinks can be called on another thread, as in the test that runs Refresh through
        // std::async, so writes are serialized. The tests read the log without this lock and
        // therefore do so only when no round is running.
        std::lock_guard<std::mutex> guard(logMutex());
        log_.push_back(name_ + what + static_cast<char>(h));
    }
    // One mutex for all listeners, not one each, because they append to the same vector.
    static std::mutex& logMutex()
    {
        static std::mutex m;
        return m;
    }

    std::string name_;
    std::vector<std::string>& log_;
};

class WatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host member already exists at this point, so the watcher made here can subscribe to
        // its notifications at once.
        UsbAdapterLightPrivate::AddRef();
        watcher = UsbAdapterLight::Instance();
    }
    void TearDown() override
    {
        UsbAdapterLight::ReleaseInstance();
        // Listeners declared in a test body are already destroyed when this runs, though still
        // registered, so nothing may be broadcast or delivered during teardown.
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
    }

    // Runs the listener rounds that broadcasts left queued on this thread.
    static void deliverPosted() { QCoreApplication::sendPostedEvents(); }

    std::wstring serial() { return watcher->GetSelectedDeviceSerial(); }
    std::wstring letters()
    {
        wchar_t buffer[50] = {};
        const unsigned n = watcher->GetSelectedDeviceLetters(buffer, 50);
        return std::wstring(buffer, n);
    }

    // As a member, the fake host is built before SetUp and destroyed after TearDown, so the
    // watcher finds it in place for its whole life.
    FakeHost host;
    UsbAdapterLight* watcher = nullptr;
    std::vector<std::string> log;
};

TEST_F(WatcherTest, ArrivalOfTwoLettersIsHeardFromTheEventLoopLetterByLetter)
{
    Listener a("A", log), b("B", log);
    watcher->AddListener(&a);
    watcher->AddListener(&b);
    // A drive is given as serial, disk letter, CD letter: here F is the disk and E the CD. A zero
    // in the disk place makes a drive that has only a CD.
    host.plug({"SER1", 'F', 'E'});
    std::vector<std::wstring> seenByA;
    a.onArrived = [&](DEVICEHANDLE) { seenByA.push_back(serial()); };

    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::Arrival, mask("EF")));
    EXPECT_TRUE(log.empty()) << "listeners must hear arrivals after the broadcast returned";

    deliverPosted();
    // Letters are delivered in alphabetical order, one full round each, and inside a round the
    // listeners follow their order of registration. E therefore reaches both A and B before F
    // reaches either.
    EXPECT_EQ(log, (std::vector<std::string>{"A+E", "B+E", "A+F", "B+F"}));
    // The watcher heard first and had rebuilt its model already.
    ASSERT_EQ(seenByA.size(), 2u);
    EXPECT_EQ(seenByA[0], L"SER1");
    // The drive's own letter order differs from the order of arrival: the disk's F comes before
    // the CD's E.
    EXPECT_EQ(letters(), L"FE");
}

TEST_F(WatcherTest, BroadcastsOtherThanPlainVolumesAreIgnored)
{
    Listener a("A", log);
    watcher->AddListener(&a);
    host.plug({"SER1", 'F', 'E'});
    struct Case
    {
        const char* name;
        DeviceEvent event;
        std::uint16_t flags;
        std::uint32_t deviceType;
    } cases[] = {
        {"media change arrival", DeviceEvent::Arrival, platform::volumeflags::kMedia,
         platform::kDeviceTypeVolume},
        {"network volume arrival", DeviceEvent::Arrival, platform::volumeflags::kNet,
         platform::kDeviceTypeVolume},
        {"media change removal", DeviceEvent::RemoveComplete, platform::volumeflags::kMedia,
         platform::kDeviceTypeVolume},
        {"network query-remove", DeviceEvent::QueryRemove, platform::volumeflags::kNet,
         platform::kDeviceTypeVolume},
        {"not a volume", DeviceEvent::Arrival, 0, 5},
        {"remove pending", DeviceEvent::RemovePending, 0, platform::kDeviceTypeVolume},
    };
    for (const Case& c : cases)
    {
        // Ignored events still answer true, so even the network query-remove is not taken as a
        // refusal.
        EXPECT_TRUE(host.notifications->broadcast(c.event, mask("E"), c.flags, c.deviceType)) << c.name;
        deliverPosted();
        EXPECT_TRUE(log.empty()) << c.name;
    }
    // An empty log shows only that listeners were left out; zero listings shows that the model was
    // not rebuilt for any of the cases either.
    EXPECT_EQ(host.tree->usbListings, 0);
}

TEST_F(WatcherTest, RefusedQueryRemoveIsAnsweredInsideTheBroadcastAndStopsTheRound)
{
    Listener a("A", log), b("B", log), c("C", log);
    b.refused = {'F'};
    watcher->AddListener(&a);
    watcher->AddListener(&b);
    watcher->AddListener(&c);

    EXPECT_FALSE(host.notifications->broadcast(DeviceEvent::QueryRemove, mask("EFG")));
    // All three agree to E. For F, A agrees and B refuses, which ends everything: C is not asked
    // about F, and G is never put to anyone. No posted events were delivered before this check, so
    // the answers were collected inside the broadcast.
    EXPECT_EQ(log, (std::vector<std::string>{"A?E", "B?E", "C?E", "A?F", "B?F"}));

    log.clear();
    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::QueryRemove, mask("G")));
    EXPECT_EQ(log, (std::vector<std::string>{"A?G", "B?G", "C?G"}));
    deliverPosted();
    EXPECT_EQ(log.size(), 3u) << "a query-remove posts nothing";
}

TEST_F(WatcherTest, DevicesWithoutADiskArePruned)
{
    host.plug({"CDONLY", 0, 'G'});
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));

    // G belongs to a drive without a disk, which the rebuild dropped, so the letter is unknown.
    // The lower-case e on the next line shows that letters are matched without regard to case.
    EXPECT_FALSE(watcher->SelectDevice(L'G'));
    EXPECT_TRUE(watcher->SelectDevice(L'e')) << "the CD unit of a drive with a disk stays";
    EXPECT_EQ(serial(), L"SER1");
    EXPECT_EQ(letters(), L"FE");
}

TEST_F(WatcherTest, RefreshWithOneDriveSelectsItsFirstVolumeThatIsNoCdRom)
{
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"SER1");
    EXPECT_EQ(watcher->GetSelectedDeviceVid(), 0x1E1D);
    EXPECT_EQ(watcher->GetSelectedDevicePid(), 0x6000);

    // The selected letter is F, not the CD's E: removing E leaves the
    // selection, and with a second drive plugged a rescan keeps the first.
    host.plug({"SER2", 'H', 'G'});
    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("E")));
    deliverPosted();
    EXPECT_EQ(serial(), L"SER1");
}

TEST_F(WatcherTest, RefreshSelectsNothingWhenItCannotTell)
{
    host.plug({"CDONLY", 0, 'G'}); // pruned
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"");

    host.plug({"SER1", 'F', 'E'});
    host.plug({"SER2", 'H', 'I'});
    // CDONLY is still plugged in but does not count, having been pruned. It is the two drives with
    // disks that leave the choice open, and with nothing selected the ids read as zero and the
    // letters as empty.
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"") << "two drives: no guess";
    EXPECT_EQ(watcher->GetSelectedDeviceVid(), 0);
    EXPECT_EQ(letters(), L"");
}

TEST_F(WatcherTest, RefreshReportsEveryLetterToTheSinkInModelOrder)
{
    host.plug({"SER1", 'F', 'E'});
    host.plug({"SER2", 'H', 'G'});
    Listener sink("S", log);
    ASSERT_TRUE(watcher->Refresh(true, &sink));
    // The sink is called during Refresh itself, so no posted events need delivering. Drives come
    // in the order they were plugged in, each with its disk letter before its CD letter, unlike
    // the alphabetical order of a broadcast.
    EXPECT_EQ(log, (std::vector<std::string>{"S+F", "S+E", "S+H", "S+G"}));
}

// A sink is called while its thread holds the watcher's lock. When it asks
// the watcher something while another thread is half-way into a call of its
// own, neither thread may end up waiting for the other.
TEST_F(WatcherTest, SinkAskingTheWatcherWhileAnotherThreadDoesToo)
{
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));

    std::atomic<bool> entering{false};
    // Kept outside the callback on purpose: the destructor of a future from std::async waits for
    // its task. A local one would make the sink wait for the other thread while the watcher's lock
    // is held, a deadlock of the test's own making.
    std::future<std::uint16_t> other;
    std::uint16_t pid = 0;
    Listener sink("S", log);
    sink.onArrived = [&](DEVICEHANDLE h)
    {
        // The sink hears F and then E. Only the first call may start the other thread; a second
        // would assign over a future that is still in use.
        if (h != 'F')
            return;
        other = std::async(std::launch::async,
                           [&]
                           {
                               entering = true;
                               return watcher->GetSelectedDeviceVid();
                           });
        // The new thread may not have been scheduled yet; without this wait the sink could finish
        // its own question before the other thread had begun.
        while (!entering)
            std::this_thread::yield();
        // Not a wait for a result: the pause only lets the other call get as
        // far as it can, which is where a wrong lock order would bite.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pid = watcher->GetSelectedDevicePid();
    };
    // Refresh runs on its own thread so that this one stays free to notice, after 20 seconds, that
    // it will not return.
    auto refresher = std::async(std::launch::async, [&] { return watcher->Refresh(false, &sink); });
    if (refresher.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // Both threads are stuck for good; nothing after this could finish.
        std::fprintf(stderr, "deadlock: the sink's call and the other thread's call wait for each other\n");
        std::fflush(stderr);
        // A normal return or exception would destroy the futures, and their destructors would wait
        // for the stuck threads. Leaving without cleanup is the only way to report the failure,
        // hence the flush just before.
        std::_Exit(1);
    }
    EXPECT_TRUE(refresher.get());
    EXPECT_EQ(pid, 0x6000);
    EXPECT_EQ(other.get(), 0x1E1D);
}

TEST_F(WatcherTest, SelectedLettersFillTheBufferAsFarAsItReaches)
{
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    struct Case
    {
        unsigned size;
        // The cells include the terminator where it fits. Size 3 holds F, E and a zero; size 2
        // holds both letters with no terminator; size 1 holds F alone. The strings with an
        // embedded zero need an explicit length, or they would end at it.
        std::wstring expected; // '#' marks an untouched cell
    } cases[] = {
        {4, std::wstring(L"FE\0#", 4)}, {3, std::wstring(L"FE\0", 3)}, {2, L"FE"}, {1, L"F"}, {0, L""},
    };
    for (const Case& c : cases)
    {
        wchar_t buffer[8];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        // The result is the number of letters the drive has, not the number copied: it stays 2
        // even for sizes 1 and 0. A caller must compare it with its buffer size before using it as
        // a length.
        EXPECT_EQ(watcher->GetSelectedDeviceLetters(buffer, c.size), 2u) << c.size;
        EXPECT_EQ(std::wstring(buffer, c.expected.size()), c.expected) << c.size;
        // The array has 8 cells and the largest size is 4, so this index always names a real cell
        // just past the part the watcher was given.
        EXPECT_EQ(buffer[c.size], L'#') << "wrote past a buffer of " << c.size;
    }

    // The failed selection leaves no drive selected. In that state the call returns 0 and writes
    // nothing, not even a terminator, so callers cannot rely on finding an empty string in the
    // buffer.
    EXPECT_FALSE(watcher->SelectDevice(L'Q'));
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(watcher->GetSelectedDeviceLetters(buffer, 4), 0u);
    EXPECT_EQ(std::wstring(buffer, 4), L"####");
}

TEST_F(WatcherTest, SelectionByLetterFindsVolumesAndUnitsWithoutVolumes)
{
    host.plug({"SER1", 'F', 'E'});
    host.plug({"SER2", 'H', 'G'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));

    EXPECT_TRUE(watcher->SelectDevice(L'g')); // a CD unit: its own letter
    EXPECT_EQ(serial(), L"SER2");
    EXPECT_TRUE(watcher->SelectDevice(L'F')); // a volume
    EXPECT_EQ(serial(), L"SER1");
    EXPECT_FALSE(watcher->SelectDevice(L'C')) << "the internal disk is no USB drive";
    // A letter that is not found does more than return false: it also drops the earlier selection
    // of SER1.
    EXPECT_EQ(serial(), L"");

    // A rescan keeps the selected letter and selects by it again.
    ASSERT_TRUE(watcher->SelectDevice(L'H'));
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    // With two drives plugged in, a rescan would select nothing by itself, so this answer can come
    // only from the remembered letter H.
    EXPECT_EQ(serial(), L"SER2");
}

TEST_F(WatcherTest, HostMadeSerialsReadAsEmpty)
{
    DriveSpec drive{"SER1", 'F', 'E'};
    // Replaces the serial part of the device path with an identifier of the kind Windows makes up
    // for a device that reports no serial, recognizable by its ampersands. It must read as empty,
    // while the drive is still found and selected by its letters.
    drive.serialPart = "5&1A2B3C4&0&2";
    host.plug(drive);
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(letters(), L"FE");
    EXPECT_EQ(serial(), L"");
}

TEST(UsbDevicePath, IdsAndSerialComeFromTheUpperCasedPath)
{
    // The path is cut at the '#' signs: the second piece holds the ids and the third the serial.
    // For "usb#vid_1e1d&pid_6000#ab12cd" that gives 0x1E1D, 0x6000 and "AB12CD". Missing ids give
    // zero and a missing serial an empty string, still with success; only a path without
    // separators fails.
    struct Case
    {
        const char* path;
        bool ok;
        std::uint16_t vid;
        std::uint16_t pid;
        const wchar_t* serial;
    } cases[] = {
        {"\\\\?\\usb#vid_1e1d&pid_6000#ab12cd#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x1E1D, 0x6000,
         L"AB12CD"},
        {"\\\\?\\usb#vid_1e1d&pid_6000#5&2f6b1c&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", true, 0x1E1D,
         0x6000, L""},
        {"\\\\?\\usb#vid_0781&pid_5567&mi_00#0401", true, 0x0781, 0x5567, L"0401"},
        {"\\\\?\\usb#root_hub#4&1", true, 0, 0, L""},
        {"\\\\?\\usb#vid_1e1d", true, 0x1E1D, 0, L""},
        {"no separators at all", false, 0, 0, L""},
    };
    for (const auto& c : cases)
    {
        // The outputs start with values that no case expects, so a parser that left one untouched,
        // even when it returns false, would be caught.
        std::uint16_t vid = 1, pid = 1;
        std::wstring serial = L"junk";
        EXPECT_EQ(usbadapter::UsbDeviceEnumerator::ParseUsbDevicePath(c.path, vid, pid, serial), c.ok)
            << c.path;
        EXPECT_EQ(vid, c.vid) << c.path;
        EXPECT_EQ(pid, c.pid) << c.path;
        EXPECT_EQ(serial, c.serial) << c.path;
    }
}

TEST_F(WatcherTest, RemovingTheSelectedLetterClearsTheSelectionBeforeListenersHear)
{
    host.plug({"SER1", 'F', 'E'});
    host.plug({"SER2", 'H', 'G'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    ASSERT_TRUE(watcher->SelectDevice(L'F'));
    Listener a("A", log);
    std::wstring heard = L"not called";
    // Asks for the serial from inside the removal call, because the rule concerns what a listener
    // sees at that moment and not what is true after the round.
    a.onRemoved = [&](DEVICEHANDLE) { heard = serial(); };
    watcher->AddListener(&a);

    // SER1 is still there: only a cleared selection explains an empty answer.
    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("F")));
    deliverPosted();
    EXPECT_EQ(heard, L"");

    // Removing another letter keeps the selection.
    ASSERT_TRUE(watcher->SelectDevice(L'F'));
    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("G")));
    deliverPosted();
    // G belongs to SER2, so the selection of F must survive both the removal and the rebuild, and
    // the listener still reads SER1 during its call.
    EXPECT_EQ(heard, L"SER1");
}

TEST_F(WatcherTest, UnpluggedDriveLeavesNothingSelected)
{
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    ASSERT_EQ(serial(), L"SER1");
    host.unplug("SER1");
    // The drive is already gone from the host, so two rounds follow: E first, with F still
    // selected, and then F, which clears the selection. After that there is no letter left to look
    // for.
    EXPECT_TRUE(host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("EF")));
    deliverPosted();
    EXPECT_EQ(serial(), L"");
    EXPECT_EQ(letters(), L"");
    // Only the first rebuild (for E, while F was still the selected letter)
    // could not select again.
    EXPECT_LE(host.clock->sleptMs(), 500u);
}

TEST_F(WatcherTest, FailedRebuildsAreRetriedFiveTimesHalfASecondApart)
{
    struct Case
    {
        // Each failed listing is followed by a pause of 500 ms. Two failures give three listings
        // and 1000 ms, the third listing being the good one. Five failures use up all five
        // attempts and 2500 ms, so the pause follows the last attempt too, and nine failures cost
        // no more than five.
        int failures;
        int listings;
        std::uint64_t slept;
        const wchar_t* serial;
    } cases[] = {
        {0, 1, 0, L"SER1"}, {2, 3, 1000, L"SER1"}, {4, 5, 2000, L"SER1"},
        {5, 5, 2500, L""},  {9, 5, 2500, L""},
    };
    host.plug({"SER1", 'F', 'E'});
    Listener a("A", log);
    watcher->AddListener(&a);
    for (const Case& c : cases)
    {
        // Without this, the drive selected in the previous case would carry over, and the cases
        // that expect an empty serial would not start from a known state.
        watcher->SelectDevice(L'Z'); // clears the selection
        host.tree->usbListings = 0;
        host.tree->failListings = c.failures;
        const std::uint64_t before = host.clock->sleptMs();
        log.clear();
        host.notifications->broadcast(DeviceEvent::Arrival, mask("F"));
        deliverPosted();
        EXPECT_EQ(host.tree->usbListings, c.listings) << c.failures;
        // The clock's total keeps growing over the cases, so only the difference belongs to this
        // one.
        EXPECT_EQ(host.clock->sleptMs() - before, c.slept) << c.failures;
        EXPECT_EQ(serial(), c.serial) << c.failures;
        EXPECT_EQ(log, std::vector<std::string>{"A+F"}) << "listeners hear it whatever the model did";
    }
}

TEST_F(WatcherTest, FailedRebuildKeepsNoPartialSelection)
{
    host.plug({"SER1", 'F', 'E'});
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    ASSERT_EQ(serial(), L"SER1");
    // A single failure is enough here: Refresh called directly reports false at once, whereas the
    // rebuild after a broadcast tries again.
    host.tree->failListings = 1;
    EXPECT_FALSE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"");
    EXPECT_EQ(letters(), L"");
    EXPECT_EQ(watcher->GetSelectedDeviceVid(), 0);
    // The letter was kept: the next good rebuild selects the drive again.
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"SER1");
}

TEST_F(WatcherTest, SuspendedRescanStillReportsButDoesNotRebuild)
{
    Listener a("A", log);
    watcher->AddListener(&a);
    watcher->SetRescanSuspended(true);
    host.plug({"SER1", 'F', 'E'});
    host.notifications->broadcast(DeviceEvent::Arrival, mask("EF"));
    host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("E"));
    deliverPosted();
    EXPECT_EQ(log, (std::vector<std::string>{"A+E", "A+F", "A-E"}));
    // Three letters were reported, yet the USB devices were never listed. The watcher therefore
    // knows nothing of SER1, although the drive is plugged in.
    EXPECT_EQ(host.tree->usbListings, 0);
    EXPECT_EQ(serial(), L"");

    watcher->SetRescanSuspended(false);
    // With the suspension lifted, the next arrival rebuilds the model as usual, and the only drive
    // plugged in is selected.
    host.notifications->broadcast(DeviceEvent::Arrival, mask("F"));
    deliverPosted();
    EXPECT_EQ(serial(), L"SER1");
}

// Another thread registers listeners while a round is under way on the
// watcher's thread. The round must neither block that thread nor lose its
// place in a list that grows (and reallocates) under it.
TEST_F(WatcherTest, ListenersAddedFromAnotherThreadDuringARoundAreSafe)
{
    // The watcher keeps the addresses it is given, so each listener lives in its own allocation
    // and stays put while these vectors grow.
    std::vector<std::unique_ptr<Listener>> early;
    for (int i = 0; i < 4; ++i)
    {
        early.push_back(std::make_unique<Listener>("L" + std::to_string(i), log));
        watcher->AddListener(early.back().get());
    }
    std::vector<std::unique_ptr<Listener>> late;
    for (int i = 0; i < 200; ++i)
        late.push_back(std::make_unique<Listener>("N", log));

    bool added = false;
    // The second of four listeners starts the registration, so the round still has L2 and L3 ahead
    // of it when the list grows by 200. The callback runs on the test's own thread inside
    // deliverPosted, which is why a plain bool is enough for the result.
    early[1]->onArrived = [&](DEVICEHANDLE)
    {
        auto adder = std::async(std::launch::async,
                                [&]
                                {
                                    for (auto& l : late)
                                        watcher->AddListener(l.get());
                                });
        added = adder.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    };

    host.notifications->broadcast(DeviceEvent::Arrival, mask("E"));
    deliverPosted();
    ASSERT_TRUE(added) << "registering blocked while listeners were called";
    // The early listeners must keep their order, and none may be skipped or called twice because
    // the list moved. The late ones follow them in the same round, making 204 entries.
    std::vector<std::string> firstFour(log.begin(), log.begin() + 4);
    EXPECT_EQ(firstFour, (std::vector<std::string>{"L0+E", "L1+E", "L2+E", "L3+E"}));
    EXPECT_EQ(log.size(), 4u + late.size()) << "every listener is called once, late ones included";

    log.clear();
    // Otherwise the next round would register the 200 late listeners a second time. This plain
    // round shows that all 204 are still on the list.
    early[1]->onArrived = nullptr;
    host.notifications->broadcast(DeviceEvent::Arrival, mask("F"));
    deliverPosted();
    EXPECT_EQ(log.size(), 4u + late.size());
}

// A listener that runs an event loop (a message box) lets the next queued
// letter start a round of its own inside the first; the first round must
// still reach every listener.
TEST_F(WatcherTest, NestedRoundDoesNotCutTheOuterRoundShort)
{
    Listener a("A", log), b("B", log);
    bool nested = false;
    a.onRemoved = [&](DEVICEHANDLE h)
    {
        // Only the call for E runs the event loop. The call for F arrives from inside that loop
        // and must simply return, so that exactly one round is nested in the other.
        if (h == 'E' && !nested)
        {
            nested = true;
            QCoreApplication::sendPostedEvents();
        }
    };
    watcher->AddListener(&a);
    watcher->AddListener(&b);
    host.notifications->broadcast(DeviceEvent::RemoveComplete, mask("EF"));
    deliverPosted();
    // The round for E reaches A, whose callback delivers the queued F: A and B both hear F in
    // full. Only then does the first round go on and tell B about E, which is why "B-E" comes
    // last.
    EXPECT_EQ(log, (std::vector<std::string>{"A-E", "A-F", "B-F", "B-E"}));
}

TEST_F(WatcherTest, WatcherWithoutNotificationsStillAnswers)
{
    // SetUp has already made a watcher with a subscription. It has to be released first, so that
    // the one made after the flag is set meets the refusal; the fixture's own TearDown later
    // releases that second one.
    TearDown();
    host.notifications->refuseSubscriptions = true;
    SetUp();
    host.plug({"SER1", 'F', 'E'});
    // No broadcast can reach this watcher, so the selection below comes from the explicit Refresh
    // alone.
    EXPECT_EQ(host.notifications->sink, nullptr);
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    EXPECT_EQ(serial(), L"SER1");
}

TEST_F(WatcherTest, TheFacadeCountsUsersWithoutGoingBelowZero)
{
    UsbAdapterLight::ReleaseInstance(); // the fixture's
    // The count is already zero, and one release too many must answer 0 and not a negative number.
    EXPECT_EQ(UsbAdapterLight::ReleaseInstance(), 0);
    UsbAdapterLight* first = UsbAdapterLight::Instance();
    UsbAdapterLight* second = UsbAdapterLight::Instance();
    EXPECT_EQ(first, second);
    // Two users were counted, so one remains, and the fixture's TearDown gives that one back.
    EXPECT_EQ(UsbAdapterLight::ReleaseInstance(), 1);
    // The facade's own listener calls reach the watcher.
    host.plug({"SER1", 'F', 'E'});
    // A direct call rebuilds the model before it returns; unlike after a broadcast, no posted
    // events have to be delivered before the serial can be read.
    first->DeviceArrived('F');
    EXPECT_EQ(serial(), L"SER1");
    EXPECT_TRUE(first->DeviceQueryRemove('F'));
}

TEST_F(WatcherTest, LastReleaseDestroysTheWatcherAndItsSubscription)
{
    ASSERT_NE(host.notifications->sink, nullptr);
    host.plug({"SER1", 'F', 'E'});
    host.notifications->broadcast(DeviceEvent::Arrival, mask("F")); // left queued
    // Gives back the reference taken in SetUp. It is the last one, so the watcher goes away with
    // the arrival of F still waiting in the queue.
    EXPECT_EQ(UsbAdapterLightPrivate::Release(), 0);
    EXPECT_EQ(host.notifications->sink, nullptr);
    deliverPosted(); // the queued round died with its window
    // Had the queued round still run, it would have rebuilt the model and listed the USB devices
    // at least once.
    EXPECT_EQ(host.tree->usbListings, 0);
    // Takes the reference again, so that the fixture's TearDown finds one to release.
    UsbAdapterLightPrivate::AddRef();
}

} // namespace
