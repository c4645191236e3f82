// Prints what the settings store costs the drive, each count against the
// fewest the change needs, and which values a pull of the drive at each step
// of a save loses. Not a test: run it by hand and read the figures; it ends
// with status 1 when a figure goes over its limit.
#include "AreaChangeLimit.h"
#include "BenchLimits.h"
#include "PropertyBagHddV2.h"
#include "PropertyIndex.h"
#include "StoreReadings.h"
#include "StoreTestSupport.h"
#include "TriStateByte.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace storetest;

namespace
{

constexpr int kRepeats = 200;

using Step = std::function<void(PropertyBagHddV2&, BoundFake&)>;

struct Figures
{
    int reads = 0;
    int calls = 0;
    int erases = 0;
    int chunks = 0;
    double microseconds = 0;
    Flash before{};
    Flash after{};
};

// Runs `step` on a fresh store over `flash` after `prepare`; counts the device
// calls of `step` alone, and averages its time over several runs.
Figures Measure(const Flash& flash, const Step& prepare, const Step& step)
{
    Figures figures;
    double total = 0;
    for (int run = 0; run < kRepeats; ++run)
    {
        BoundFake fake(flash);
        PropertyBagHddV2 bag;
        prepare(bag, fake);
        figures.before = fake.device.flash_;
        fake.device.ResetCounters();
        const auto start = std::chrono::steady_clock::now();
        step(bag, fake);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        figures.reads = fake.device.readCalls;
        figures.calls = fake.device.DeviceCalls();
        figures.erases = fake.device.sectorsErased;
        figures.chunks = fake.device.chunksWritten;
        figures.after = fake.device.flash_;
    }
    figures.microseconds = total / kRepeats;
    return figures;
}

void Open(PropertyBagHddV2& bag, BoundFake& fake)
{
    if (bag.Init(&fake.proxy, nullptr) != S_OK)
        std::fprintf(stderr, "store did not open\n");
}

void Nothing(PropertyBagHddV2&, BoundFake&) {}

// Every slot holds a value, the way a drive in use looks.
Flash PopulatedDrive()
{
    BoundFake fake;
    {
        PropertyBagHddV2 bag;
        Open(bag, fake);
        bag.SetAutoFlush(false);
        SlotTable table;
        for (int index = 0; index < TOTAL_PROPERTIES; ++index)
        {
            const SlotDescriptor& slot = table.Find(index);
            if (!SlotTable::HasSlot(slot) || index == VERSION)
                continue;
            switch (slot.kind)
            {
            case SlotKind::Bool:
                bag.SetStringProperty(index, L"true");
                break;
            case SlotKind::Enum:
            {
                const std::uint8_t code = 1;
                bag.SetProperty(index, 1, &code);
                break;
            }
            case SlotKind::UInt16:
                bag.SetIntProperty(index, 0);
                break;
            default:
            {
                const std::string value(slot.size - 3u, 'v');
                bag.SetProperty(index, static_cast<std::uint32_t>(value.size()), value.data());
                break;
            }
            }
        }
        bag.SetAutoFlush(true);
    }
    return fake.device.flash_;
}

void Report(tbmtest::BenchLimits& limits, const char* what, const Figures& f, const AreaChangeLimit& limit)
{
    std::printf("%s: %.1f us (mean of %d runs)\n", what, f.microseconds, kRepeats);
    limits.Check("area reads", f.reads, limit.reads,
                 limit.reads ? "the whole area once, at opening" : "reads come from memory");
    limits.Check("sector erases", f.erases, limit.erases, limit.erasesBasis);
    limits.Check("chunk writes", f.chunks, limit.chunks, limit.chunksBasis);
    limits.Check("device calls", f.calls, limit.reads + limit.erases + limit.chunks,
                 "one per read, erase and chunk at most");
}

// ---- The window: what a pull at each step of a save loses ----

// A value as a fresh start reads it; its changed flag does not count here.
bool SameValue(const storetest::Reading& a, const storetest::Reading& b)
{
    return a.value == b.value && a.bytes == b.bytes;
}

struct Opened
{
    storetest::Readings values;
    // Reset by the repair, VERSION included (the store stamps it again).
    std::vector<int> lost;
};

Opened Reopen(const Flash& flash)
{
    Opened opened;
    {
        BoundFake fake(flash);
        HiddenStreamHddV2 stream;
        stream.Init(&fake.proxy);
        opened.lost = stream.GetRecoveredProperties();
        stream.Abandon();
    }
    BoundFake fake(flash);
    PropertyBagHddV2 bag;
    Open(bag, fake);
    opened.values = storetest::ReadAll(bag);
    bag.AbandonChanges();
    return opened;
}

std::string Name(int index)
{
    const char* name = PropertyIndexTable::Name(index);
    return name ? name : "#" + std::to_string(index);
}

std::string Join(const std::set<int>& indexes)
{
    std::string text;
    for (int index : indexes)
        text += (text.empty() ? "" : ", ") + Name(index);
    return text;
}

// "3", "3-7", "3-7, 9".
std::string Ranges(const std::vector<int>& steps)
{
    std::string text;
    for (std::size_t i = 0; i < steps.size();)
    {
        std::size_t j = i;
        while (j + 1 < steps.size() && steps[j + 1] == steps[j] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + std::to_string(steps[i]);
        if (j > i)
            text += "-" + std::to_string(steps[j]);
        i = j + 1;
    }
    return text;
}

// The device steps of the fake's calls, one per sector erased and chunk written.
std::vector<std::string> StepNames(const std::vector<std::string>& ops)
{
    std::vector<std::string> steps;
    for (const std::string& op : ops)
    {
        const std::size_t plus = op.find('+');
        const int first = std::stoi(op.substr(1, plus - 1));
        const int count = std::stoi(op.substr(plus + 1));
        for (int i = 0; i < count; ++i)
            steps.push_back((op[0] == 'E' ? "erase sector " : "write chunk ") + std::to_string(first + i));
    }
    return steps;
}

// Pulls the drive at each step of the save `change` makes on `start` (after
// `prepare`), opens the store again and prints which values each pull loses:
// reset as lost, or read as neither the old nor the new value.
void Window(const char* what, const Flash& start, const Step& prepare, const Step& change)
{
    Flash base;
    Flash complete;
    std::vector<std::string> steps;
    {
        BoundFake fake(start);
        {
            PropertyBagHddV2 bag;
            prepare(bag, fake);
            base = fake.device.flash_;
            fake.device.ResetCounters();
            change(bag, fake);
        }
        complete = fake.device.flash_;
        steps = StepNames(fake.device.ops);
    }
    const Opened before = Reopen(base);
    const Opened after = Reopen(complete);

    std::printf("\n%s: %zu steps\n", what, steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        std::printf("%s%zu %s%s", i % 6 == 0 ? "  " : "", i + 1, steps[i].c_str(),
                    i + 1 == steps.size() || i % 6 == 5 ? "\n" : ", ");

    std::vector<std::set<int>> lostAt(steps.size() + 1);
    for (std::size_t pull = 1; pull <= steps.size(); ++pull)
    {
        BoundFake fake(base);
        {
            PropertyBagHddV2 bag;
            Open(bag, fake);
            fake.device.unplugAfter = static_cast<int>(pull - 1);
            change(bag, fake);
        } // the store's last flush meets the pulled drive too
        const Opened now = Reopen(fake.device.flash_);
        std::set<int>& lost = lostAt[pull];
        lost.insert(now.lost.begin(), now.lost.end());
        for (const auto& [index, value] : now.values)
            if (!SameValue(value, before.values.at(index)) && !SameValue(value, after.values.at(index)))
                lost.insert(index);
    }

    for (std::size_t pull = 1; pull <= steps.size();)
    {
        std::size_t last = pull;
        while (last + 1 <= steps.size() && lostAt[last + 1] == lostAt[pull])
            ++last;
        const std::string range =
            pull == last ? std::to_string(pull) : std::to_string(pull) + "-" + std::to_string(last);
        if (lostAt[pull].empty())
            std::printf("  step%s %s: a pull loses nothing\n", pull == last ? "" : "s", range.c_str());
        else
            std::printf("  step%s %s: a pull loses %zu value%s: %s\n", pull == last ? "" : "s", range.c_str(),
                        lostAt[pull].size(), lostAt[pull].size() == 1 ? "" : "s", Join(lostAt[pull]).c_str());
        pull = last + 1;
    }
    for (int index : {IS_PASS_SET, MP_SOURCE, VERSION, PASSWORD_RETRIES_COUNT})
    {
        std::vector<int> pulls;
        for (std::size_t pull = 1; pull <= steps.size(); ++pull)
            if (lostAt[pull].count(index))
                pulls.push_back(int(pull));
        if (pulls.empty())
        {
            std::printf("  %s: never lost\n", Name(index).c_str());
            continue;
        }
        std::printf("  %s: lost by a pull at step%s %s%s\n", Name(index).c_str(), pulls.size() > 1 ? "s" : "",
                    Ranges(pulls).c_str(), index == VERSION ? " (the store stamps it again at once)" : "");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Flash populated = PopulatedDrive();
    std::printf("settings store on a 12,288-byte flash (48 chunks of 256 bytes, 3 sectors of 4 KiB)\n\n");
    tbmtest::BenchLimits limits;

    const auto init = [&](const char* what, const Flash& flash)
    {
        const Figures f = Measure(flash, Nothing, Open);
        Report(limits, what, f, LimitOfChange(f.before, f.after, 1));
    };
    init("first Init of an erased drive (reads, stamps 4;144)", ErasedFlash());
    init("full Init of a populated drive", populated);

    const struct
    {
        const char* what;
        std::function<void(PropertyBagHddV2&)> change;
    } changes[] = {
        {"flush: bool true -> false (OSS_ENABLED)",
         [](PropertyBagHddV2& bag) { bag.SetStringProperty(OSS_ENABLED, L"false"); }},
        {"flush: counter 0 -> 1 (PASSWORD_RETRIES_COUNT)",
         [](PropertyBagHddV2& bag) { bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1); }},
        {"flush: enum -> TRMC (MP_SOURCE)",
         [](PropertyBagHddV2& bag) { bag.SetStringProperty(MP_SOURCE, L"TRMC"); }},
        {"flush: short text (USER_EMAIL)",
         [](PropertyBagHddV2& bag) { bag.SetStringProperty(USER_EMAIL, L"someone@example.org"); }},
        {"flush: 1,500-byte list (ACCESS_CONTROL_IP_LIST)", [](PropertyBagHddV2& bag)
         { bag.SetStringProperty(ACCESS_CONTROL_IP_LIST, std::wstring(1500, L'9')); }},
        {"flush: no change", [](PropertyBagHddV2& bag) { bag.SetAutoFlush(false), bag.SetAutoFlush(true); }},
    };
    for (const auto& c : changes)
    {
        const Figures f = Measure(populated, Open, [&](PropertyBagHddV2& bag, BoundFake&) { c.change(bag); });
        Report(limits, c.what, f, LimitOfChange(f.before, f.after, 0));
    }

    // The commit mark has eight steps between erasures of its sector, and
    // each erase of sector 2 takes two of them: after a renewal three such
    // flushes fit, and the fourth erases sector 1 first to start the mark
    // over (a flush that erases sector 1 anyway renews it for nothing).
    const auto useUpMark = [](PropertyBagHddV2& bag, BoundFake& fake)
    {
        Open(bag, fake);
        while (TriStateByte::PositionOf(fake.device.flash_[HiddenStreamHddV2::kEndMarkOffset]) + 2 <
               TriStateByte::kPositions)
        {
            bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1);
            bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 0);
        }
    };
    const Step countLogin = [](PropertyBagHddV2& bag, BoundFake&)
    { bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1); };
    {
        const Figures f = Measure(populated, useUpMark, countLogin);
        Report(limits, "flush: counter 0 -> 1, mark used up (1 in 4 such)", f,
               LimitOfChange(f.before, f.after, 0));
    }

    // The saves a pull can cost values in: those that erase a sector.
    std::printf("\nwhat a pull of the drive loses, by the step of the save it cuts off (a step is one sector "
                "erase or one chunk write; a pull at step n stops the save before it)\n");
    const Step contactPage = [](PropertyBagHddV2& bag, BoundFake&)
    {
        bag.SetAutoFlush(false);
        bag.SetStringProperty(USER_EMAIL, L"someone@example.org");
        bag.SetIntProperty(PASSWORD_MIN_LENGTH, 12);
        bag.SetAutoFlush(true);
    };
    Window("save of sector 1: USER_EMAIL and PASSWORD_MIN_LENGTH", populated, Open, contactPage);
    Window("save of sector 2: a failed login counted", populated, Open, countLogin);
    Window("save of sector 2 that starts the mark over first", populated, useUpMark, countLogin);
    std::printf("\n");
    return limits.Finish();
}
