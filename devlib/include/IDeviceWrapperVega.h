// Interface of the model this library drives: the programs' interface plus
// two hidden-area operations, appended after the inherited slots.
#pragma once

#include "IDeviceWrapper.h"

class IDeviceWrapperVega : public IDeviceWrapper
{
public:
    // count 4 KiB sectors from sector `first`.
    virtual DWStatusPtr EraseHidden(unsigned count, unsigned first) = 0;
    // count chunks from chunk `first`, without erasing.
    virtual DWStatusPtr WriteHiddenChunks(const void* data, unsigned count, unsigned first) = 0;
};
