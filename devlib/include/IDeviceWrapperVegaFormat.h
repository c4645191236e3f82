// The model's interface with the one operation the implementation adds after
// it: quick-formatting the secure partition. It is no export of the library;
// a caller that holds the library's object (made by CreateIDeviceWrapper) may
// view it through this interface, because the object derives from it.
#pragma once

#include "IDeviceWrapperVega.h"

class IDeviceWrapperVegaFormat : public IDeviceWrapperVega
{
public:
    // Quick-formats a drive ("E:") as exFAT.
    virtual DWStatusPtr FormatPartition(const wchar_t* drive) = 0;
};
