// Prints what the settings store costs the drive: device calls, sector
// erases, chunk writes and wall time for a first opening of an erased drive,
// a full opening of a populated one, and a flush after one property changed.
// Not a test: run it and read the figures.
#include "PropertyBagHddV2.h"
#include "StoreTestSupport.h"
#include "TriStateByte.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

using namespace storetest;

namespace
{

constexpr int kRepeats = 200;

struct Figures
{
    int calls = 0;
    int erases = 0;
    int chunks = 0;
    double microseconds = 0;
};

void Print(const char* what, const Figures& f)
{
    std::printf("%-52s %6d %7d %7d %11.1f\n", what, f.calls, f.erases, f.chunks, f.microseconds);
}

// Runs `step` on a fresh store over `flash` after `prepare`; counts the device
// calls of `step` alone, and averages its time over several runs.
Figures Measure(const Flash& flash, const std::function<void(PropertyBagHddV2&, BoundFake&)>& prepare,
                const std::function<void(PropertyBagHddV2&, BoundFake&)>& step)
{
    Figures figures;
    double total = 0;
    for (int run = 0; run < kRepeats; ++run)
    {
        BoundFake fake(flash);
        PropertyBagHddV2 bag;
        prepare(bag, fake);
        fake.device.ResetCounters();
        const auto start = std::chrono::steady_clock::now();
        step(bag, fake);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        figures.calls = fake.device.DeviceCalls();
        figures.erases = fake.device.sectorsErased;
        figures.chunks = fake.device.chunksWritten;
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Flash populated = PopulatedDrive();
    std::printf("settings store on a 12,288-byte flash (48 chunks of 256 bytes, 3 sectors of 4 KiB); "
                "time: mean of %d runs\n",
                kRepeats);
    std::printf("%-52s %6s %7s %7s %11s\n", "operation", "calls", "erases", "chunks", "wall us");

    Print("first Init of an erased drive (reads, stamps 4;144)", Measure(ErasedFlash(), Nothing, Open));
    Print("full Init of a populated drive", Measure(populated, Nothing, Open));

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
        Print(c.what, Measure(populated, Open, [&](PropertyBagHddV2& bag, BoundFake&) { c.change(bag); }));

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
    Print("flush: counter 0 -> 1, mark used up (1 in 4 such)",
          Measure(populated, useUpMark,
                  [](PropertyBagHddV2& bag, BoundFake&) { bag.SetIntProperty(PASSWORD_RETRIES_COUNT, 1); }));
    return 0;
}
