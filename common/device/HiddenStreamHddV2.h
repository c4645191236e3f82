// The settings store's view of the drive's hidden area: the whole area read
// once into memory, changed there, and brought back to the flash with as few
// erases and chunk writes as the change allows.
#pragma once

#include "HResult.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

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

    // The flush's commit mark: two flag bytes of the layout that no property
    // ever uses (the changed flags of VERSION and propertiesOwner, which the
    // store exempts), both in sector 1. Each holds a tri-state position, b
    // (begin, at 6605) and e (end, at 6144). Equal positions: no save under
    // way. A save that must erase a sector rewrites it alone, and the mark
    // names it: e ahead of b by 4 (sector 0) or 2 (sector 2) before the
    // erase, by 3 (sector 0) or 1 (sector 2, b >= 1) after it, by 1 with
    // b = 0 while a freshly erased sector 1 is written back. b = e + 1 is
    // the mark as the earlier format left a cut-off save: the sector is not
    // named. A blank sector 1 beside data is a save cut off right after
    // erasing it.
    static constexpr unsigned kBeginMarkOffset = 6605;
    static constexpr unsigned kEndMarkOffset = 6144;
    // The sector that holds both marks.
    static constexpr unsigned kMarkBlock = 1;

    HiddenStreamHddV2();
    ~HiddenStreamHddV2();
    HiddenStreamHddV2(const HiddenStreamHddV2&) = delete;
    HiddenStreamHddV2& operator=(const HiddenStreamHddV2&) = delete;

    // Reads the whole area once; a save that was cut off half-way is
    // repaired in the working image (see GetRecoveredProperties).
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

    // What Init found of a save cut off half-way: the sectors it may have
    // left half-written (bit n for sector n), and the properties whose slots
    // in them could not be trusted and were reset to not set (changed flag
    // true, so that a managed drive reports them again), in slot order. The
    // drive gets the repaired image with the next flush.
    unsigned GetInterruptedSectors() const { return interruptedSectors_; }
    const std::vector<int>& GetRecoveredProperties() const { return recovered_; }

    // Flushes that found changes and went to the drive, whatever
    // their outcome: what a caller's batching costs in saves.
    std::uint64_t GetFlushCount() const { return flushes_; }

    using Image = std::array<std::uint8_t, kAreaSize>;
    // The sectors (bit n for sector n) that a save cut off may have left
    // half-written, as the save mark in a raw image of the area tells it.
    static unsigned InterruptedSectorsOf(const Image& image);
    // The order in which a sector's chunks go back to the drive after its
    // erase: the chunks of the values a cut-off save must not give away, then
    // the others by number. Whatever was cut off reads by it: every chunk up
    // to the last one holding data is done.
    static std::vector<unsigned> WriteBackOrder(unsigned sector);

private:
    // The mark as the image holds it.
    enum class MarkKind
    {
        Clean,
        Erasing,   // the sector is about to be erased
        Rewriting, // the sector was erased and is being written back
        Earlier,   // a save of the earlier format was cut off
        Foreign    // bytes no flush of ours wrote
    };
    struct Mark
    {
        MarkKind kind = MarkKind::Clean;
        int sector = -1;
        int begin = 0;
        int end = 0;
    };
    static Mark ReadMark(const Image& image);
    // Bit n: sector n may hold a half-done rewrite.
    static unsigned OpenSectors(const Image& image, Mark* mark);
    void Recover();

    bool BlockNeedsErase(unsigned block) const;
    bool ChunkDiffers(unsigned chunk) const;
    // Sectors that must be erased and written back although no bit must
    // come back: a set value changing over several chunks would be half old
    // and half new if cut off.
    unsigned SectorsToRewriteWhole() const;
    // A value lying in two sectors changes in both.
    bool ChangeCrossesSectors() const;
    // Writes the differing chunks of the sectors in `mask` without erasing:
    // the first chunk of a value that changes over several chunks (its flag
    // and length) goes last, so that a cut-off write leaves it not set.
    HRESULT WriteInPlace(unsigned mask);
    // Writes the chunks of one sector that differ between `source` and the
    // device image, after its erase, by number; `aheadFirst` sends the
    // chunks of the values a cut-off save must not give away ahead (the
    // retry counter's in sector 2; the password state's, the master-password
    // source's and the version's in sector 1).
    HRESULT WriteSector(const Image& source, unsigned sector, bool aheadFirst);
    bool WriteChunks(const Image& source, unsigned firstChunk, unsigned count);
    // Moves the mark on to positions (begin, end); only bits are cleared.
    bool WriteMarks(int beginPosition, int endPosition);
    // Erases sector 1 unless blank and writes `source`'s sector 1 back under a fresh mark.
    HRESULT RewriteMarkSector(const Image& source);
    HRESULT RewriteOpenSectors(unsigned open, unsigned& rewrite, const Mark& mark);

    std::recursive_mutex mutex_;
    DeviceWrapper* wrapper_ = nullptr;
    std::atomic<bool> initialised_{false};
    std::atomic<bool> autoFlush_{true};
    Image device_;
    Image working_;
    unsigned interruptedSectors_ = 0;
    std::vector<int> recovered_;
    std::atomic<std::uint64_t> flushes_{0};
};
