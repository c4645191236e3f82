// The device library's three exported C functions and the pointer types a
// program resolves them to when it loads the library at run time.
#pragma once

#include "IDeviceWrapper.h"

#define DW_EXPORT extern "C" __attribute__((visibility("default")))

// Receives every log text of the library; the context is always null.
typedef void (*DWLoggerCallback)(const char* text, void* context);

// A new, independent wrapper object; never null.
DW_EXPORT IDeviceWrapper* CreateIDeviceWrapper();
// Destroys a wrapper made by CreateIDeviceWrapper; null is ignored.
DW_EXPORT void DestroyIDeviceWrapper(IDeviceWrapper* wrapper);
// Installs the process-wide log receiver, replacing any earlier one; null
// turns the output off. The context is not kept.
DW_EXPORT void SetDWLogger(DWLoggerCallback callback, void* context);

typedef IDeviceWrapper* (*CreateIDeviceWrapperFn)();
typedef void (*DestroyIDeviceWrapperFn)(IDeviceWrapper* wrapper);
typedef void (*SetDWLoggerFn)(DWLoggerCallback callback, void* context);
