// The drive watcher's life in a program or library: created by a static
// initialiser on the loading thread, destroyed at exit or unload.
#pragma once

class UsbAdapterLightStartup
{
public:
    UsbAdapterLightStartup();
    ~UsbAdapterLightStartup();
    UsbAdapterLightStartup(const UsbAdapterLightStartup&) = delete;
    UsbAdapterLightStartup& operator=(const UsbAdapterLightStartup&) = delete;
};
