// Creates the drive watcher when the program or library is loaded, so that
// its window and its listener calls live on the loading thread, and destroys
// it at exit or unload. Linked as an object of its own: only binaries that
// want a watcher for their whole run carry it.
#include "UsbAdapterLightStartup.h"

#include "UsbAdapterLight.h"
#include "UsbAdapterLightPrivate.h"

UsbAdapterLightStartup::UsbAdapterLightStartup()
{
    // This reference is held for the whole run.
    UsbAdapterLightPrivate::AddRef();
    UsbAdapterLight::userCount_ = 0;
}

UsbAdapterLightStartup::~UsbAdapterLightStartup()
{
    // Whatever references the run left behind, the watcher goes now.
    UsbAdapterLightPrivate::AddRef();
    while (UsbAdapterLightPrivate::Release() > 0)
    {
    }
}

namespace
{
UsbAdapterLightStartup startup;
}
