// The settings store's view of the drive's hidden area: the whole area read
// once into memory, changed there, and brought back to the flash with as few
// erases and chunk writes as the change allows.
#pragma once

#include "HResult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class DeviceWrapper;

class HiddenStreamHddV2
{
public:
    static constexpr unsigned kAreaSize = 12288;
    static constexpr unsigned kChunkSize = 256;
    static constexpr unsigned kChunkCount = 48;
    static constexpr unsigned kBlockSize = 4096;
    static constexpr unsigned kBlockCount = 3;
    static constexpr unsigned kChunksPerBlock = kBlockSize / kChunkSize;

    // The flush's own commit mark: two flag bytes of the layout that no
    // property ever uses (the changed flags of VERSION and propertiesOwner,
    // which the store exempts). Each holds a tri-state position; a flush that
    // could leave a value half-written advances the begin mark first and the
    // end mark last, so a drive unplugged in between shows begin = end + 1.
    static constexpr unsigned kBeginMarkOffset = 6605;
    static constexpr unsigned kEndMarkOffset = 6144;
    // The block that holds both marks.
    static constexpr unsigned kMarkBlock = 1;

    // What the drive's marks said when the stream opened.
    enum class FlushMark
    {
        Clean,      // the last flush finished, or none ever ran
        InProgress, // a flush was cut off: values may be half-written
        Foreign     // bytes no flush of ours wrote; the next careful flush starts them over
    };

    HiddenStreamHddV2();
    ~HiddenStreamHddV2();
    HiddenStreamHddV2(const HiddenStreamHddV2&) = delete;
    HiddenStreamHddV2& operator=(const HiddenStreamHddV2&) = delete;

    // Reads the whole area once.
    HRESULT Init(DeviceWrapper* wrapper);
    HRESULT Read(unsigned offset, void* destination, unsigned size);
    HRESULT Write(unsigned offset, const void* source, unsigned size);
    // 0x00 outside the area.
    std::uint8_t ReadByte(unsigned offset);
    HRESULT WriteByte(unsigned offset, std::uint8_t byte);
    // The working image, with the lock held until UnlockBuffer.
    std::uint8_t* LockBuffer();
    // Flushes when asked and auto-flush is on; answers the flush result (0 when none ran).
    HRESULT UnlockBuffer(bool flush);
    HRESULT FlushBuf();
    HRESULT SetAutoFlush(bool on);
    bool IsAutoFlush() const { return autoFlush_; }
    bool IsInitialised() const { return initialised_; }

    // Drops every change the drive has not taken and lets go of the drive:
    // nothing more is written, not even by the destructor.
    void Abandon();

    // The two device steps of a flush.
    bool DWErase(unsigned firstBlock, unsigned count);
    bool DWWrite(unsigned firstChunk, unsigned count);

    // Judgements of the drive's content as Init read it.
    FlushMark GetFlushMark() const { return openedMark_; }
    // Block 1 (which holds the format version) erased while another block
    // still holds data: the sign of a flush cut off right after that erase.
    bool WasMarkBlockBlank() const { return openedMarkBlockBlank_; }

private:
    using Image = std::array<std::uint8_t, kAreaSize>;

    bool BlockNeedsErase(unsigned block) const;
    // True when some slot differs in more than one chunk: written chunk by
    // chunk, it could be left half old and half new.
    bool ChangeSpansChunks() const;
    bool ChunkDiffers(unsigned chunk) const;
    HRESULT WriteDifferingChunks();
    bool WriteMarks(int beginPosition, int endPosition);
    static FlushMark ReadMark(const Image& image, int* begin, int* end);

    std::recursive_mutex mutex_;
    DeviceWrapper* wrapper_ = nullptr;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> autoFlush_{true};
    Image device_;
    Image working_;
    FlushMark openedMark_ = FlushMark::Clean;
    // This stream opened the mark and has not closed it yet.
    bool markOpen_ = false;
    bool openedMarkBlockBlank_ = false;
};
