// The older settings bag's set-up.
#include "PropertyBag.h"

PropertyBag::~PropertyBag() = default;

HRESULT PropertyBag::Init(HiddenStream* stream, std::uint32_t baseLow, std::uint32_t baseHigh,
                          int changedFlagsIndex, unsigned sectorSize, unsigned indexBound, int,
                          ProgressCallback progress, int ownerIndex)
{
    m_pStream = stream;
    baseOffset_ = std::uint64_t(baseHigh) << 32 | baseLow;
    changedFlagsIndex_ = changedFlagsIndex;
    sectorSize_ = sectorSize ? sectorSize : 256;
    indexBound_ = indexBound;
    progress_ = progress;
    ownerIndex_ = ownerIndex;
    return S_OK;
}
