// The library's three exported functions.
#include "DWVegaExports.h"

#include "log/DWLogger.h"
#include "wrapper/DeviceWrapperVega.h"

DW_EXPORT IDeviceWrapper* CreateIDeviceWrapper()
{
    return new DeviceWrapperVega;
}

DW_EXPORT void DestroyIDeviceWrapper(IDeviceWrapper* wrapper)
{
    delete wrapper;
}

DW_EXPORT void SetDWLogger(DWLoggerCallback callback, void* /*context: never kept*/)
{
    DWLogger::Instance().SetCallback(callback);
}
