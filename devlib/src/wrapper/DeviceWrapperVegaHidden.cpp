// The wrapper's hidden-area cache: the drive's 12,288-byte area read once per
// drive, and reads, writes and erases in chunk and sector units that keep the
// cache and the drive alike. The cache takes a change only after the drive did.
#include "wrapper/DeviceWrapperVega.h"

#include "status/DWStatus.h"

#include "DWStatusCodes.h"

#include <cstring>

// Keeps an image of the hidden area in memory and serves reads from it. Reads, writes and sector
// erases first call EnsureCache, which loads the image if it belongs to another drive or
// plugging-in. A write changes a copy, sends it to the drive and takes the copy over on success;
// after a failure ForgetCache forces a fresh read. CleanHiddenPassword needs no load, since it
// erases everything. A sector of 4096 bytes holds 16 chunks of 256, and erasing works on whole
// sectors.
bool DeviceWrapperVega::InRange(unsigned count, unsigned first, unsigned limit)
{
    // Written so that no sum can wrap around.
    return first <= limit && count <= limit - first;
}

// Only the marks are cleared, not the bytes. The generation can stay, as hiddenLoaded_ is tested
// before it.
void DeviceWrapperVega::ForgetCache()
{
    hiddenLoaded_ = false;
    hiddenDevice_ = nullptr;
}

// Reads all 48 chunks and marks the image loaded only after the last, so a failure halfway leaves
// no usable cache.
DWStatusPtr DeviceWrapperVega::InitializeHiddenCache()
{
    std::memset(hiddenImage_.data(), 0xF5, hiddenImage_.size());
    ForgetCache();
    for (unsigned chunk = 0; chunk < kChunkCount; ++chunk)
    {
        // The read address is in bytes and is set anew for each chunk; chunk 47 starts at 12032.
        if (sdk_.Tov_setReadAddress(sessionHandle_, static_cast<int>(chunk * kChunkSize)) != 0)
            return udw::makeStatus(UDW_E_READ_HIDDEN, "DWVega: InitializeHiddenCache: SetReadAddress failed");
        if (sdk_.Tov_readChunk(sessionHandle_, hiddenImage_.data() + chunk * kChunkSize) != 0)
            return udw::makeStatus(UDW_E_READ_HIDDEN, "DWVega: InitializeHiddenCache: ReadChunk failed");
    }
    hiddenLoaded_ = true;
    hiddenDevice_ = activeDevice_;
    hiddenGeneration_ = activeDevice_ ? activeDevice_->generation : 0;
    return udw::makeStatus();
}

bool DeviceWrapperVega::EnsureCache(udw::DWStatus& result, int failCode, const char* failText)
{
    // The image belongs to the drive it was read from: another active drive,
    // or the same drive after it was re-plugged, is read anew.
    const bool current = hiddenLoaded_ && hiddenDevice_ == activeDevice_ &&
                         (!activeDevice_ || hiddenGeneration_ == activeDevice_->generation);
    // An image tagged with generation 3 is read again once the record says 4. With no active
    // device, only the null record is compared.
    if (!current)
    {
        result.Merge(InitializeHiddenCache());
        if (!result.IsOk() || !hiddenLoaded_)
        {
            // Adds the calling operation's code and text to the transfer error merged above.
            result.Fail(failCode, failText);
            return false;
        }
    }
    return true;
}

// Both bounds are inclusive, and addresses are in bytes: sector 2 is 8192. It stops at the first
// failure with earlier sectors already erased, so callers drop the cache.
DWStatusPtr DeviceWrapperVega::EraseChunks(unsigned firstSector, unsigned lastSector)
{
    for (unsigned sector = firstSector; sector <= lastSector; ++sector)
        if (sdk_.Tov_eraseSector(sessionHandle_, static_cast<int>(sector * kSectorSize)) != 0)
            return udw::makeStatus(UDW_E_WRITE_HIDDEN, "DWVega: EraseChunks: EraseSector failed");
    return udw::makeStatus();
}

// Image must be the whole area, because chunks are taken at their absolute place in it, not from
// its start.
DWStatusPtr DeviceWrapperVega::WriteChunk(const std::uint8_t* image, unsigned first, unsigned last)
{
    for (unsigned chunk = first; chunk <= last; ++chunk)
    {
        // The address is set once, for the first chunk; the rest rely on the drive moving it on
        // after each write.
        if (chunk == first &&
            sdk_.Tov_setWriteAddress(sessionHandle_, static_cast<int>(chunk * kChunkSize)) != 0)
            return udw::makeStatus(UDW_E_WRITE_HIDDEN, "DWVega: WriteChunk: SetWriteAddress failed");
        if (sdk_.Tov_writeChunk(sessionHandle_, image + chunk * kChunkSize) != 0)
            return udw::makeStatus(UDW_E_WRITE_HIDDEN, "DWVega: WriteChunk: WriteChunk failed");
    }
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::ReadHidden(void* buffer, unsigned count, unsigned first)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    // A null buffer is accepted when count is 0; that call still loads the cache.
    if (!InRange(count, first, kChunkCount) || (count > 0 && !buffer))
    {
        result->Fail(UDW_E_READ_HIDDEN, "DWVega: ReadHidden: Out of range");
        return out;
    }
    if (!EnsureCache(*result, UDW_E_READ_HIDDEN, "DWVega: ReadHidden: Failed to initialize cache"))
        return out;
    if (count > 0)
        std::memcpy(buffer, hiddenImage_.data() + first * kChunkSize, count * kChunkSize);
    return out;
}

// Replaces chunks by erasing and rewriting whole sectors, filling the untouched chunks from the
// cached image. Three chunks from chunk 15 cover bytes 3840 to 4607, so sectors 0 and 1 are erased
// and chunks 0 to 31 written.
DWStatusPtr DeviceWrapperVega::WriteHidden(const void* data, unsigned count, unsigned first)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    // Zero chunks succeed before the range test and without touching the drive.
    if (count == 0)
        return out;
    if (!InRange(count, first, kChunkCount) || !data)
    {
        result->Fail(UDW_E_WRITE_HIDDEN, "DWVega: WriteHidden: Out of range");
        return out;
    }
    if (!EnsureCache(*result, UDW_E_WRITE_HIDDEN, "DWVega: WriteHidden: Failed to initialize cache"))
        return out;
    // The drive is written from a copy; the cache takes it once the drive has.
    std::array<std::uint8_t, kHiddenSize> next = hiddenImage_;
    std::memcpy(next.data() + first * kChunkSize, data, count * kChunkSize);
    const unsigned firstSector = first / kChunksPerSector;
    // Uses the last byte written, not the one after it: 16 chunks from 0 end at 4095, which is
    // sector 0, while 4096 would take in sector 1.
    const unsigned lastSector = (kChunkSize * (first + count) - 1) / kSectorSize;
    result->Merge(EraseChunks(firstSector, lastSector));
    if (result->IsOk())
        result->Merge(
            WriteChunk(next.data(), kChunksPerSector * firstSector, kChunksPerSector * (lastSector + 1) - 1));
    if (!result->IsOk())
    {
        ForgetCache();
        return out;
    }
    hiddenImage_ = next;
    return out;
}

// Count and first are sectors here, not chunks, so the limit is 3.
DWStatusPtr DeviceWrapperVega::EraseHidden(unsigned count, unsigned first)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (count == 0)
        return out;
    if (!InRange(count, first, kSectorCount))
    {
        result->Fail(UDW_E_WRITE_HIDDEN, "DWVega: EraseHidden: Out of range");
        return out;
    }
    if (!EnsureCache(*result, UDW_E_WRITE_HIDDEN, "DWVega: EraseHidden: Failed to initialize cache"))
        return out;
    // Count is at least 1 here, so the inclusive end cannot fall below first.
    result->Merge(EraseChunks(first, first + count - 1));
    if (!result->IsOk())
    {
        ForgetCache();
        return out;
    }
    // Erased sectors are taken to read as 0xFF, so the image is filled without reading the drive
    // again.
    std::memset(hiddenImage_.data() + first * kSectorSize, 0xFF, count * kSectorSize);
    return out;
}

// Sends only the given chunks and erases nothing, unlike WriteHidden, so erasing beforehand is
// left to the caller. Two chunks from 15 touch just 15 and 16.
DWStatusPtr DeviceWrapperVega::WriteHiddenChunks(const void* data, unsigned count, unsigned first)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (count == 0)
        return out;
    if (!InRange(count, first, kChunkCount) || !data)
    {
        result->Fail(UDW_E_WRITE_HIDDEN, "DWVega: WriteHidden: Out of range");
        return out;
    }
    if (!EnsureCache(*result, UDW_E_WRITE_HIDDEN, "DWVega: WriteHidden: Failed to initialize cache"))
        return out;
    std::array<std::uint8_t, kHiddenSize> next = hiddenImage_;
    std::memcpy(next.data() + first * kChunkSize, data, count * kChunkSize);
    result->Merge(WriteChunk(next.data(), first, first + count - 1));
    if (!result->IsOk())
    {
        ForgetCache();
        return out;
    }
    hiddenImage_ = next;
    return out;
}

// Erases all three sectors; the three arguments are ignored.
DWStatusPtr DeviceWrapperVega::CleanHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(EraseChunks(0, kSectorCount - 1));
    if (!result->IsOk())
    {
        ForgetCache();
        return out;
    }
    std::memset(hiddenImage_.data(), 0xFF, hiddenImage_.size());
    // The whole content is known after the erase, so the image is tagged as a load would tag it
    // and the next use skips the read.
    hiddenLoaded_ = true;
    hiddenDevice_ = activeDevice_;
    hiddenGeneration_ = activeDevice_ ? activeDevice_->generation : 0;
    return out;
}

// Touches neither the drive nor the cache.
DWStatusPtr DeviceWrapperVega::SetHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return udw::makeStatus();
}
