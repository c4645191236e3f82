// Interface of a further model of the family; no library of this build
// implements it. Its own operations follow the inherited slots.
#pragma once

#include "IDeviceWrapper.h"

class IDeviceWrapperOrion : public IDeviceWrapper
{
public:
    virtual DWStatusPtr OrionOperation37(std::uint32_t a) = 0;
    virtual DWStatusPtr OrionOperation38(std::uint32_t a) = 0;
};
