// The base of the older settings bag: the stream it reads, where the store
// starts in it, and the indexes with a special role.
#pragma once

#include "HResult.h"

#include <cstdint>
#include <string>

class HiddenStream;

class PropertyBag
{
public:
    using ProgressCallback = void (*)(const wchar_t* text);

    enum class VersionState
    {
        Same,
        Older,
        Newer
    };

    PropertyBag() = default;
    virtual ~PropertyBag();
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;

    // Always succeeds.
    virtual HRESULT Init(HiddenStream* stream, std::uint32_t baseLow, std::uint32_t baseHigh,
                         int changedFlagsIndex, unsigned sectorSize, unsigned indexBound, int reserved,
                         ProgressCallback progress, int ownerIndex);

    virtual HRESULT GetProperty(int index, std::uint32_t& size, void* buffer) = 0;
    virtual HRESULT GetIntProperty(int index, int& value) = 0;
    virtual HRESULT GetStringProperty(int index, std::wstring& text) = 0;

protected:
    HiddenStream* m_pStream = nullptr;
    std::uint64_t baseOffset_ = 0;
    unsigned sectorSize_ = 256;
    unsigned indexBound_ = 0;
    int changedFlagsIndex_ = 64;
    int ownerIndex_ = 122;
    ProgressCallback progress_ = nullptr;
    VersionState versionState_ = VersionState::Same;
};
