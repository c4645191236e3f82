// The fewest sector erases and chunk writes that bring the hidden area from
// one image to another, with what the store's commit mark adds by its own
// rule: the limits the benchmarks hold the store's saves to.
#pragma once

#include "HiddenStreamHddV2.h"
#include "TriStateByte.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace storetest
{

using AreaImage = std::array<std::uint8_t, HiddenStreamHddV2::kAreaSize>;

struct AreaChangeLimit
{
    int reads = 0;
    int erases = 0;
    int chunks = 0;
    std::string erasesBasis;
    std::string chunksBasis;
};

namespace detail
{

constexpr unsigned kSectors = HiddenStreamHddV2::kBlockCount;
constexpr unsigned kChunk = HiddenStreamHddV2::kChunkSize;
constexpr unsigned kSector = HiddenStreamHddV2::kBlockSize;
constexpr unsigned kChunksPerSector = HiddenStreamHddV2::kChunksPerBlock;
constexpr unsigned kMarkSector = HiddenStreamHddV2::kMarkBlock;

inline bool IsMarkByte(unsigned offset)
{
    return offset == HiddenStreamHddV2::kBeginMarkOffset || offset == HiddenStreamHddV2::kEndMarkOffset;
}

// The settings themselves: the commit mark's two bytes are the flush's own.
inline AreaImage Settings(const AreaImage& image)
{
    AreaImage settings = image;
    settings[HiddenStreamHddV2::kBeginMarkOffset] = 0xFF;
    settings[HiddenStreamHddV2::kEndMarkOffset] = 0xFF;
    return settings;
}

inline bool SectorNeedsErase(const AreaImage& before, const AreaImage& after, unsigned sector)
{
    for (unsigned i = sector * kSector; i < (sector + 1) * kSector; ++i)
        if (!IsMarkByte(i) && (after[i] & ~before[i]))
            return true;
    return false;
}

inline bool ChunkBlank(const AreaImage& image, unsigned chunk)
{
    return std::all_of(image.begin() + chunk * kChunk, image.begin() + (chunk + 1) * kChunk,
                       [](std::uint8_t byte) { return byte == 0xFF; });
}

inline bool ChunkDiffers(const AreaImage& before, const AreaImage& after, unsigned chunk)
{
    return !std::equal(before.begin() + chunk * kChunk, before.begin() + (chunk + 1) * kChunk,
                       after.begin() + chunk * kChunk);
}

} // namespace detail

// What the change from `beforeImage` to `afterImage` needs: an erase of each
// sector in which a bit must come back, and then its chunks that hold data;
// elsewhere the chunks that differ. On top comes what the commit mark costs
// by its own rule: three writes around the erase of sector 0 or 2 and one to
// close, two around a rewrite of sector 1, and the rewrite of sector 1 that
// starts the mark over when it has too few steps left for the erases (4 for
// sector 0, 2 for sector 2). `reads` is the number of whole-area reads allowed.
inline AreaChangeLimit LimitOfChange(const AreaImage& beforeImage, const AreaImage& afterImage, int reads)
{
    using namespace detail;
    const AreaImage before = Settings(beforeImage);
    const AreaImage after = Settings(afterImage);
    AreaChangeLimit limit;
    limit.reads = reads;
    bool erased[kSectors] = {};
    int changeErases = 0;
    int changeChunks = 0;
    for (unsigned sector = 0; sector < kSectors; ++sector)
    {
        erased[sector] = SectorNeedsErase(before, after, sector);
        changeErases += erased[sector] ? 1 : 0;
        for (unsigned chunk = sector * kChunksPerSector; chunk < (sector + 1) * kChunksPerSector; ++chunk)
            if (erased[sector] ? !ChunkBlank(after, chunk) : ChunkDiffers(before, after, chunk))
                ++changeChunks;
    }
    const int markSteps = erased[0] ? 4 : erased[2] ? 2 : 0;
    const int markPosition = TriStateByte::PositionOf(beforeImage[HiddenStreamHddV2::kEndMarkOffset]);
    const bool renewal =
        markSteps > 0 && !erased[kMarkSector] && markPosition + markSteps > TriStateByte::kPositions - 1;
    int renewalChunks = 0;
    if (renewal)
        for (unsigned chunk = kMarkSector * kChunksPerSector; chunk < (kMarkSector + 1) * kChunksPerSector;
             ++chunk)
            renewalChunks += ChunkBlank(after, chunk) ? 0 : 1;
    const int outer = (erased[0] ? 1 : 0) + (erased[2] ? 1 : 0);
    const int markChunks = 3 * outer + (outer ? 1 : 0) + (erased[kMarkSector] || renewal ? 2 : 0);

    limit.erases = changeErases + (renewal ? 1 : 0);
    limit.chunks = changeChunks + renewalChunks + markChunks;
    limit.erasesBasis = std::to_string(changeErases) + " sector(s) with a bit to set back";
    limit.chunksBasis = std::to_string(changeChunks) + " chunk(s) changed or refilled";
    if (renewal)
    {
        limit.erasesBasis += " + 1 to start the mark over (at position " + std::to_string(markPosition) + ")";
        limit.chunksBasis += " + " + std::to_string(renewalChunks) + " of sector 1 refilled";
    }
    limit.chunksBasis += " + " + std::to_string(markChunks) + " for the mark";
    return limit;
}

} // namespace storetest
