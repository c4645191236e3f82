// Root interface of the hidden-area operations. The order of the virtual
// operations is a binary contract with the programs: never reorder or insert.
#pragma once

#include "DWStatusPtr.h"

#include <cstdint>

class IHiddenStograge
{
public:
    IHiddenStograge() = default;
    IHiddenStograge(const IHiddenStograge&) = default;
    IHiddenStograge& operator=(const IHiddenStograge&) = default;
    virtual ~IHiddenStograge() = default;

    // count 256-byte chunks from chunk `first`.
    virtual DWStatusPtr WriteHidden(const void* data, unsigned count, unsigned first) = 0;
    virtual DWStatusPtr ReadHidden(void* buffer, unsigned count, unsigned first) = 0;
    virtual DWStatusPtr SetHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
    virtual DWStatusPtr CleanHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};
