// The older store's view of the hidden area: the whole 12,288 bytes read once
// into memory and read from there. Read only: the updater never writes the
// older layout.
#pragma once

#include "HiddenStream.h"

#include <array>
#include <bitset>

class HiddenStreamHdd : public HiddenStream
{
public:
    static constexpr unsigned kAreaSize = 12288;
    static constexpr unsigned kChunkSize = 256;
    static constexpr unsigned kChunkCount = kAreaSize / kChunkSize;

    HiddenStreamHdd(DeviceWrapper* wrapper, unsigned sectorSize);
    ~HiddenStreamHdd() override;

    HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) override;
    // The older layout is never written: always STG_E_ACCESSDENIED.
    HRESULT Write(const void* data, std::uint32_t count, std::uint32_t* written) override;
    HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;
    HRESULT Init() override;
    void MarkDirty(std::uint32_t offset, std::uint32_t count) override;
    // Nothing is ever dirty, so nothing reaches the drive.
    HRESULT FlushBuf() override;

    bool IsInitialised() const { return initialised_; }
    // The area as Init read it.
    const std::array<std::uint8_t, kAreaSize>& Bytes() const { return image_; }

private:
    std::array<std::uint8_t, kAreaSize> image_{};
    std::uint32_t position_ = 0;
    bool initialised_ = false;
    std::bitset<kChunkCount> dirty_;
};
