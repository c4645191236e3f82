// A stand-in device library for the proxy's loading tests: the three exports
// over the fake flash device, and a record of the order in which the proxy
// called them. Built once with and once without SetDWLogger.
#include "DWVegaExports.h"
#include "FakeHiddenDevice.h"

#include <string>

namespace
{
std::string g_events;
DWLoggerCallback g_logger = nullptr;
} // namespace

extern "C" __attribute__((visibility("default"))) const char* FakeDeviceLibraryEvents()
{
    return g_events.c_str();
}

#ifndef FAKE_DW_NO_LOGGER
DW_EXPORT void SetDWLogger(DWLoggerCallback callback, void* context)
{
    g_logger = callback;
    g_events += context ? "logger(context);" : "logger;";
}
#endif

DW_EXPORT IDeviceWrapper* CreateIDeviceWrapper()
{
    g_events += "create;";
    if (g_logger)
        g_logger("fake device library: wrapper created", reinterpret_cast<void*>(0x1));
    return new storetest::FakeHiddenDevice();
}

DW_EXPORT void DestroyIDeviceWrapper(IDeviceWrapper* wrapper)
{
    g_events += "destroy;";
    delete wrapper;
}
