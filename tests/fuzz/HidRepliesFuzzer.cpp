// Drive replies through the HID transport: a scripted bus whose answers
// (status report or none, its verdict and marker, any number of data reports
// with any bytes) and whose device list (paths, vendor and product ids) come
// from the input, under every kind of command the device library sends.
#include "FakeHidBus.h"

#include "hid/HidTransport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>
#include <vector>

using namespace devlibtest;

namespace
{

Answer NextAnswer(FuzzedDataProvider& input)
{
    Answer answer;
    answer.status = input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    answer.sendStatus = input.ConsumeProbability<float>() < 0.9f;
    answer.badStatusMarker = input.ConsumeProbability<float>() < 0.05f;
    answer.dataReports = input.ConsumeIntegralInRange<int>(-1, 24);
    answer.reply = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 1600));
    return answer;
}

void RunCommand(FuzzedDataProvider& input, HidTransport& transport, int session)
{
    switch (input.ConsumeIntegralInRange(0, 7))
    {
    case 0:
        transport.isUnlocked(session);
        break;
    case 1:
    {
        std::vector<std::uint8_t> out(input.ConsumeIntegralInRange<std::size_t>(1, 300));
        unsigned length = static_cast<unsigned>(out.size());
        transport.identify(session, out.data(), &length);
        break;
    }
    case 2:
    {
        std::vector<std::uint8_t> chunk(256);
        transport.readChunk(session, chunk.data());
        break;
    }
    case 3:
        transport.readAndDrop(session, input.ConsumeIntegral<std::uint8_t>(),
                              input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegralInRange(0, 1200));
        break;
    case 4:
        transport.sendStoreOffset(session, input.ConsumeIntegralInRange(0, 47) * 256, 0xA4);
        break;
    case 5:
    {
        const std::vector<std::uint8_t> chunk(256, 0x5A);
        transport.writeChunk(session, chunk.data());
        break;
    }
    case 6:
    {
        const std::string password = input.ConsumeRandomLengthString(64);
        transport.sendPasswordHash(session, reinterpret_cast<const std::uint8_t*>(password.data()),
                                   static_cast<int>(password.size()), 0x54);
        break;
    }
    case 7:
    {
        std::vector<char16_t> paths(input.ConsumeIntegralInRange<std::size_t>(1, 4200));
        unsigned capacity = static_cast<unsigned>(paths.size() * 2);
        transport.listDevicePaths(paths.data(), &capacity);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // A fresh bus and clock for every input, never given back: the process
    // has no host backend to give them back to.
    const auto bus = std::make_shared<FakeHidBus>();
    platform::HidBus::install(bus);
    platform::Clock::install(std::make_shared<platform::ManualClock>(2000));
    const int devices = input.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < devices; ++i)
    {
        FakeDevice device;
        device.path = input.ConsumeRandomLengthString(400);
        if (input.ConsumeBool())
        {
            device.vendorId = input.ConsumeIntegral<std::uint16_t>();
            device.productId = input.ConsumeIntegral<std::uint16_t>();
        }
        device.openable = input.ConsumeProbability<float>() < 0.9f;
        bus->devices.push_back(device);
    }
    bus->controller = [&input](std::uint8_t, std::uint8_t, const std::vector<std::uint8_t>&)
    { return NextAnswer(input); };

    HidTransport transport;
    const int session = transport.openSession(bus->devices.front().path.c_str());
    for (int step = 0; step < 16 && input.remaining_bytes() > 0; ++step)
        RunCommand(input, transport, session);
    for (int s = 0; s < HidTransport::kSessionCount; ++s)
        transport.closeSession(s);
    return 0;
}
