// The hidden-area image of the settings store and its flash-aware flush.
#include "HiddenStreamHddV2.h"

#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "PropertyIndex.h"
#include "SlotTable.h"
#include "StoreResults.h"
#include "TriStateByte.h"

#include <algorithm>
#include <cstring>

namespace
{

void LogLine(const wchar_t* text)
{
    ErrorLogging::Write(ErrorLogging::GetInstance(), text, 2);
}

using Stream = HiddenStreamHddV2;

constexpr int kLastPosition = TriStateByte::kPositions - 1;
constexpr unsigned kAllSectors = 0x7;
// How far the end mark runs ahead of the begin mark while sector 0, 1 or 2
// is about to be erased, and while it is being written back.
constexpr int kErasingDistance[Stream::kBlockCount] = {4, 0, 2};
constexpr int kRewritingDistance[Stream::kBlockCount] = {3, 1, 1};
// Written back first after their sector's erase, in this order: the values a
// cut-off save must not give away. A lost retry counter would hand out fresh
// login attempts; a lost password state or master-password source would read
// as "no password set" and send the user to the setup wizard.
constexpr int kWrittenFirst[] = {PASSWORD_RETRIES_COUNT, IS_PASS_SET, MP_SOURCE, VERSION};
// Sectors that earlier builds wrote back in plain chunk order under the same
// mark: a save of theirs cut off may still be on a drive.
constexpr unsigned kPlainOrderBefore = 1u << 1;

unsigned Bit(unsigned sector)
{
    return 1u << sector;
}

// The chunks of `sector` that hold a value of kWrittenFirst, in that order.
std::vector<unsigned> ChunksWrittenFirst(unsigned sector)
{
    std::vector<unsigned> chunks;
    const SlotTable table;
    for (int index : kWrittenFirst)
    {
        const SlotDescriptor& slot = table.Find(index);
        for (unsigned chunk = slot.offset / Stream::kChunkSize;
             chunk <= (slot.offset + slot.size - 1u) / Stream::kChunkSize; ++chunk)
            if (chunk / Stream::kChunksPerBlock == sector &&
                std::find(chunks.begin(), chunks.end(), chunk) == chunks.end())
                chunks.push_back(chunk);
    }
    return chunks;
}

bool IsMarkByte(unsigned offset)
{
    return offset == Stream::kBeginMarkOffset || offset == Stream::kEndMarkOffset;
}

// Blank as data: the mark bytes do not count.
bool IsBlankRange(const std::uint8_t* image, unsigned from, unsigned to)
{
    for (unsigned i = from; i < to; ++i)
        if (image[i] != 0xFF && !IsMarkByte(i))
            return false;
    return true;
}

bool ChunkBlank(const std::uint8_t* image, unsigned chunk)
{
    return IsBlankRange(image, chunk * Stream::kChunkSize, (chunk + 1) * Stream::kChunkSize);
}

bool SectorBlank(const std::uint8_t* image, unsigned sector)
{
    return IsBlankRange(image, sector * Stream::kBlockSize, (sector + 1) * Stream::kBlockSize);
}

unsigned SectorOf(unsigned offset)
{
    return offset / Stream::kBlockSize;
}

std::uint16_t ReadLength(const std::uint8_t* image, const SlotDescriptor& slot)
{
    return static_cast<std::uint16_t>(image[slot.offset + 1] | (image[slot.offset + 2] << 8));
}

bool HoldsText(const SlotDescriptor& slot)
{
    return slot.kind == SlotKind::String || slot.kind == SlotKind::Blob;
}

// The byte ranges that reading the slot's value and changed flag looks at.
std::vector<std::pair<unsigned, unsigned>> ValueExtent(const std::uint8_t* image, const SlotDescriptor& slot)
{
    std::vector<std::pair<unsigned, unsigned>> extent;
    if (!IsMarkByte(slot.offset))
        extent.emplace_back(slot.offset, slot.offset + 1);
    const unsigned value = slot.offset + 1u;
    switch (slot.kind)
    {
    case SlotKind::Bool:
    case SlotKind::Enum:
        extent.emplace_back(value, value + 1);
        break;
    case SlotKind::UInt16:
        extent.emplace_back(value, value + 2);
        break;
    case SlotKind::Raw:
        extent.emplace_back(value, slot.offset + slot.size);
        break;
    case SlotKind::String:
    case SlotKind::Blob:
    {
        extent.emplace_back(value, value + 2);
        const unsigned length = ReadLength(image, slot);
        if (length > 0 && length <= slot.size - 3u)
            extent.emplace_back(value + 2, value + 2 + length);
        break;
    }
    case SlotKind::End:
        break;
    }
    return extent;
}

// Bit c: chunk c differs between the two images somewhere inside [from, to).
std::uint64_t DifferingChunks(const std::uint8_t* a, const std::uint8_t* b, unsigned from, unsigned to)
{
    std::uint64_t chunks = 0;
    if (std::memcmp(a + from, b + from, to - from) == 0)
        return chunks;
    for (unsigned i = from; i < to; ++i)
        if (a[i] != b[i] && !IsMarkByte(i))
            chunks |= std::uint64_t(1) << (i / Stream::kChunkSize);
    return chunks;
}

int CountBits(std::uint64_t bits)
{
    int count = 0;
    for (; bits; bits &= bits - 1)
        ++count;
    return count;
}

// The order in which a sector is written back after its erase: `ahead`, then
// the others by number.
std::vector<unsigned> WriteOrder(unsigned sector, const std::vector<unsigned>& ahead)
{
    std::vector<unsigned> order = ahead;
    for (unsigned chunk = sector * Stream::kChunksPerBlock; chunk < (sector + 1) * Stream::kChunksPerBlock;
         ++chunk)
        if (std::find(ahead.begin(), ahead.end(), chunk) == ahead.end())
            order.push_back(chunk);
    return order;
}

// A write by number would have passed `chunk`: a later chunk of its sector
// holds data.
bool PassedByNumber(const std::uint8_t* image, unsigned chunk)
{
    const unsigned end = (chunk / Stream::kChunksPerBlock + 1) * Stream::kChunksPerBlock;
    for (unsigned later = chunk + 1; later < end; ++later)
        if (!ChunkBlank(image, later))
            return true;
    return false;
}

} // namespace

HiddenStreamHddV2::HiddenStreamHddV2()
{
    device_.fill(0xF5);
    working_.fill(0xF5);
}

HiddenStreamHddV2::~HiddenStreamHddV2()
{
    if (initialised_)
        FlushBuf();
}

HRESULT HiddenStreamHddV2::Init(DeviceWrapper* wrapper)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (initialised_)
    {
        LogLine(L"HiddenStreamHdd::Init(): returning: ERROR_ALREADY_INITIALIZED");
        return E_HIDDENSTREAM_ALREADY_INITIALIZED;
    }
    wrapper_ = wrapper;
    // Read into a scratch image so that a failed read leaves both images as they were.
    Image read;
    read.fill(0xF5);
    const bool ok = wrapper && DeviceCallSucceeded(wrapper->ReadHidden(read.data(), kChunkCount, 0));
    if (!ok)
    {
        LogLine(L"HiddenStreamHddV2::Init(): m_deviceWrapper.ReadHidden() failed; returning: "
                L"E_HIDDENSTREAM_READ");
        return E_HIDDENSTREAM_READ;
    }
    device_ = read;
    working_ = device_;
    Recover();
    initialised_ = true;
    return S_OK;
}

HiddenStreamHddV2::Mark HiddenStreamHddV2::ReadMark(const Image& image)
{
    Mark mark;
    mark.begin = TriStateByte::PositionOf(image[kBeginMarkOffset]);
    mark.end = TriStateByte::PositionOf(image[kEndMarkOffset]);
    if (mark.begin < 0 || mark.end < 0)
    {
        mark.kind = MarkKind::Foreign;
        return mark;
    }
    switch (mark.end - mark.begin)
    {
    case -1:
        mark.kind = MarkKind::Earlier;
        break;
    case 0:
        mark.kind = MarkKind::Clean;
        break;
    case 1:
        mark.kind = MarkKind::Rewriting;
        mark.sector = mark.begin == 0 ? 1 : 2;
        break;
    case 2:
        mark.kind = MarkKind::Erasing;
        mark.sector = 2;
        break;
    case 3:
        mark.kind = MarkKind::Rewriting;
        mark.sector = 0;
        break;
    case 4:
        mark.kind = MarkKind::Erasing;
        mark.sector = 0;
        break;
    default:
        mark.kind = MarkKind::Foreign;
        break;
    }
    return mark;
}

unsigned HiddenStreamHddV2::InterruptedSectorsOf(const Image& image)
{
    return OpenSectors(image, nullptr);
}

std::vector<unsigned> HiddenStreamHddV2::WriteBackOrder(unsigned sector)
{
    return WriteOrder(sector, ChunksWrittenFirst(sector));
}

unsigned HiddenStreamHddV2::OpenSectors(const Image& image, Mark* markOut)
{
    Mark mark = ReadMark(image);
    unsigned open = 0;
    switch (mark.kind)
    {
    case MarkKind::Earlier:
        open = kAllSectors;
        break;
    case MarkKind::Rewriting:
        open = Bit(mark.sector);
        break;
    case MarkKind::Erasing:
        // Still holding data: the erase never came, nothing was lost.
        open = SectorBlank(image.data(), mark.sector) ? Bit(mark.sector) : 0;
        break;
    case MarkKind::Clean:
    case MarkKind::Foreign:
        // The erase of the mark's own sector wipes the mark too.
        if (SectorBlank(image.data(), kMarkBlock) &&
            !(SectorBlank(image.data(), 0) && SectorBlank(image.data(), 2)))
        {
            mark.kind = MarkKind::Rewriting;
            mark.sector = kMarkBlock;
            open = Bit(kMarkBlock);
        }
        break;
    }
    if (markOut)
        *markOut = mark;
    return open;
}

void HiddenStreamHddV2::Recover()
{
    Mark mark;
    interruptedSectors_ = OpenSectors(device_, &mark);
    recovered_.clear();
    if (!interruptedSectors_)
        return;
    // Chunks of each open sector that hold what the cut-off rewrite meant
    // them to hold: it writes a sector back in a fixed order (the chunks of
    // kWrittenFirst, then the others by number), so every chunk up to the
    // last one with data in that order is done.
    std::uint64_t done = 0;
    for (unsigned sector = 0; sector < kBlockCount; ++sector)
    {
        if (!(interruptedSectors_ & Bit(sector)))
            continue;
        // The earlier format wrote every sector back in plain chunk order.
        const bool plain = mark.kind == MarkKind::Earlier;
        const std::vector<unsigned> ahead = plain ? std::vector<unsigned>() : ChunksWrittenFirst(sector);
        const std::vector<unsigned> order = WriteOrder(sector, ahead);
        int last = -1;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (!ChunkBlank(device_.data(), order[i]))
                last = int(i);
        for (int i = 0; i <= last; ++i)
        {
            const unsigned chunk = order[std::size_t(i)];
            // A blank chunk written ahead may be one that an earlier build,
            // writing by number, never reached: it counts as done only where
            // that build, too, had passed it. Otherwise its slots are reported
            // lost, though they may be meant to stay not set: a value reported
            // lost costs a question, one silently gone costs the user's data.
            if (std::size_t(i) < ahead.size() && (kPlainOrderBefore & Bit(sector)) &&
                ChunkBlank(device_.data(), chunk) && !PassedByNumber(device_.data(), chunk))
                continue;
            done |= std::uint64_t(1) << chunk;
        }
    }

    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        const SlotDescriptor& slot = slots[i];
        bool trusted = true;
        unsigned touched = 0;
        for (auto [from, to] : ValueExtent(device_.data(), slot))
        {
            for (unsigned chunk = from / kChunkSize; chunk <= (to - 1) / kChunkSize; ++chunk)
            {
                const unsigned sector = chunk / kChunksPerBlock;
                touched |= Bit(sector);
                if ((interruptedSectors_ & Bit(sector)) && !(done & (std::uint64_t(1) << chunk)))
                    trusted = false;
            }
        }
        // A value in two sectors may have one half from before the save and
        // one from after it.
        if ((touched & interruptedSectors_) && CountBits(touched) > 1)
            trusted = false;
        if (trusted)
            continue;
        for (unsigned offset = slot.offset; offset < unsigned(slot.offset) + slot.size; ++offset)
            if (!IsMarkByte(offset))
                working_[offset] = 0xFF;
        if (!IsMarkByte(slot.offset))
        {
            TriStateByte flag(working_[slot.offset]);
            flag.SetState(TriStateByte::kTrue);
            working_[slot.offset] = flag.GetByte();
        }
        recovered_.push_back(slot.index);
    }
}

HRESULT HiddenStreamHddV2::Read(unsigned offset, void* destination, unsigned size)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (offset > kAreaSize || size > kAreaSize - offset)
    {
        LogLine(L"HiddenStreamHdd.Read(): out of range, returning E_PARAM_RANGE");
        return E_PARAM_RANGE;
    }
    std::memcpy(destination, working_.data() + offset, size);
    return S_OK;
}

HRESULT HiddenStreamHddV2::Write(unsigned offset, const void* source, unsigned size)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (offset > kAreaSize || size > kAreaSize - offset)
    {
        LogLine(L"HiddenStreamHdd.Write(): out of range, returning E_PARAM_RANGE");
        return E_PARAM_RANGE;
    }
    std::memcpy(working_.data() + offset, source, size);
    return autoFlush_ ? FlushBuf() : S_OK;
}

std::uint8_t HiddenStreamHddV2::ReadByte(unsigned offset)
{
    std::uint8_t byte = 0x00;
    if (FAILED(Read(offset, &byte, 1)))
        return 0x00;
    return byte;
}

HRESULT HiddenStreamHddV2::WriteByte(unsigned offset, std::uint8_t byte)
{
    return Write(offset, &byte, 1);
}

std::uint8_t* HiddenStreamHddV2::LockBuffer()
{
    mutex_.lock();
    return working_.data();
}

HRESULT HiddenStreamHddV2::UnlockBuffer(bool flush)
{
    HRESULT hr = S_OK;
    if (flush && autoFlush_)
        hr = FlushBuf();
    mutex_.unlock();
    return hr;
}

HRESULT HiddenStreamHddV2::SetAutoFlush(bool on)
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    // Before Init nothing can be pending for the drive: Init replaces both images.
    if (on && !autoFlush_ && initialised_)
    {
        const HRESULT hr = FlushBuf();
        if (FAILED(hr))
            return hr;
    }
    autoFlush_ = on;
    return S_OK;
}

void HiddenStreamHddV2::Abandon()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    working_ = device_;
    initialised_ = false;
}

bool HiddenStreamHddV2::DWErase(unsigned firstBlock, unsigned count)
{
    if (count == 0)
        return true;
    if (!wrapper_ || !DeviceCallSucceeded(wrapper_->EraseHidden(count, firstBlock)))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"HiddenStreamHddV2.DWErase, write error, returning: 0x%08X",
                          static_cast<std::uint32_t>(E_HIDDENSTREAM_WRITE));
        return false;
    }
    std::fill_n(device_.begin() + firstBlock * kBlockSize, count * kBlockSize, std::uint8_t(0xFF));
    return true;
}

bool HiddenStreamHddV2::DWWrite(unsigned firstChunk, unsigned count)
{
    return WriteChunks(working_, firstChunk, count);
}

HRESULT HiddenStreamHddV2::FlushBuf()
{
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    if (!initialised_)
    {
        // No drive has been read: there is nothing to bring in line, and no
        // device to write to.
        LogLine(L"HiddenStreamHddV2::FlushBuf(): not initialised, returning: E_INIT_PROPBAG");
        return E_INIT_PROPBAG;
    }
    // The mark bytes belong to the flush alone; a deletion of VERSION or of
    // the owner table does not reach them.
    working_[kBeginMarkOffset] = device_[kBeginMarkOffset];
    working_[kEndMarkOffset] = device_[kEndMarkOffset];

    Mark mark;
    const unsigned open = OpenSectors(device_, &mark);
    if (!open && working_ == device_)
    {
        LogLine(L"HiddenStreamHdd::FlushBuf(): OK");
        return S_OK;
    }
    ++flushes_;
    unsigned rewrite = SectorsToRewriteWhole();
    for (unsigned block = 0; block < kBlockCount; ++block)
        if (BlockNeedsErase(block))
            rewrite |= Bit(block);

    // Values that change in place, each within one chunk or into an empty
    // slot, are old or new whenever the writing stops: no mark needed.
    HRESULT hr = S_OK;
    if (open || rewrite)
    {
        if (open)
        {
            hr = RewriteOpenSectors(open, rewrite, mark);
            if (FAILED(hr))
                return hr;
            mark = ReadMark(device_);
        }
        const unsigned outer = rewrite & ~Bit(kMarkBlock);
        bool markSector = (rewrite & Bit(kMarkBlock)) != 0;
        if (outer)
        {
            // Enough positions left for every sector of this flush, or a
            // fresh mark first: the erase of its own sector starts it over.
            int begin = mark.begin;
            int end = mark.end;
            bool fits = mark.kind == MarkKind::Clean || mark.kind == MarkKind::Erasing;
            for (unsigned sector : {0u, 2u})
            {
                if (!fits || !(outer & Bit(sector)))
                    continue;
                end = std::max(end, begin + kErasingDistance[sector]);
                begin = end - kRewritingDistance[sector];
                fits = end <= kLastPosition;
            }
            if (!fits)
            {
                // Sector 1's own changes may go with the renewal unless a
                // value lying in sectors 1 and 2 changes: its half in sector
                // 1 must not be new while the half in sector 2 is still old.
                if (markSector && !ChangeCrossesSectors())
                {
                    hr = RewriteMarkSector(working_);
                    markSector = false;
                }
                else
                {
                    const Image current = device_;
                    hr = RewriteMarkSector(current);
                }
                if (FAILED(hr))
                    return hr;
                mark = ReadMark(device_);
            }
            begin = mark.begin;
            end = mark.end;
            for (unsigned sector : {0u, 2u})
            {
                if (!(outer & Bit(sector)))
                    continue;
                // The mark names the sector before its erase and again after it.
                const int erasing = kErasingDistance[sector];
                if (end - begin <= erasing)
                    end = begin + erasing;
                else
                    begin = end - erasing;
                if (!WriteMarks(begin, end) || !DWErase(sector, 1))
                    return E_HIDDENSTREAM_WRITE;
                begin = end - kRewritingDistance[sector];
                if (!WriteMarks(begin, end))
                    return E_HIDDENSTREAM_WRITE;
                hr = WriteSector(working_, sector, true);
                if (FAILED(hr))
                    return hr;
            }
            // Left open when sector 1 follows: its erase ends the mark, and
            // until then a value in sectors 1 and 2 may be half new.
            if (!markSector && !WriteMarks(end, end))
                return E_HIDDENSTREAM_WRITE;
        }
        unsigned inPlace = kAllSectors & ~outer;
        if (markSector)
            inPlace &= ~Bit(kMarkBlock);
        hr = WriteInPlace(inPlace);
        if (SUCCEEDED(hr) && markSector)
            hr = RewriteMarkSector(working_);
    }
    else
    {
        hr = WriteInPlace(kAllSectors);
    }
    if (SUCCEEDED(hr))
        LogLine(L"HiddenStreamHdd::FlushBuf(): OK");
    return hr;
}

HRESULT HiddenStreamHddV2::RewriteOpenSectors(unsigned open, unsigned& rewrite, const Mark& mark)
{
    // The sectors a cut-off save left open are finished under the mark that
    // already names them, before anything else changes.
    const bool earlier = mark.kind == MarkKind::Earlier;
    for (unsigned sector : {0u, 2u})
    {
        if (!(open & Bit(sector)))
            continue;
        if (mark.kind == MarkKind::Erasing && !WriteMarks(mark.end - kRewritingDistance[sector], mark.end))
            return E_HIDDENSTREAM_WRITE;
        if ((rewrite & Bit(sector)) && !DWErase(sector, 1))
            return E_HIDDENSTREAM_WRITE;
        // The earlier format wrote every sector back in plain chunk order.
        const HRESULT hr = WriteSector(working_, sector, !earlier);
        if (FAILED(hr))
            return hr;
        rewrite &= ~Bit(sector);
    }
    if (open & Bit(kMarkBlock))
    {
        HRESULT hr = S_OK;
        if (earlier && !(rewrite & Bit(kMarkBlock)))
        {
            hr = WriteSector(working_, kMarkBlock, false);
            if (SUCCEEDED(hr) && !WriteMarks(mark.begin, mark.begin))
                hr = E_HIDDENSTREAM_WRITE;
        }
        else
        {
            hr = RewriteMarkSector(working_);
        }
        rewrite &= ~Bit(kMarkBlock);
        return hr;
    }
    return WriteMarks(mark.end, mark.end) ? S_OK : E_HIDDENSTREAM_WRITE;
}

HRESULT HiddenStreamHddV2::RewriteMarkSector(const Image& sourceImage)
{
    Image source = sourceImage;
    // Written back under a fresh mark that names sector 1.
    source[kBeginMarkOffset] = TriStateByte::ByteAt(0);
    source[kEndMarkOffset] = TriStateByte::ByteAt(1);
    const unsigned first = kMarkBlock * kBlockSize;
    bool erase = false;
    for (unsigned i = first; i < first + kBlockSize && !erase; ++i)
        erase = (source[i] & ~device_[i]) != 0;
    if (erase && !DWErase(kMarkBlock, 1))
        return E_HIDDENSTREAM_WRITE;
    if (!WriteMarks(0, 1))
        return E_HIDDENSTREAM_WRITE;
    const HRESULT hr = WriteSector(source, kMarkBlock, true);
    if (FAILED(hr))
        return hr;
    return WriteMarks(1, 1) ? S_OK : E_HIDDENSTREAM_WRITE;
}

bool HiddenStreamHddV2::BlockNeedsErase(unsigned block) const
{
    const unsigned first = block * kBlockSize;
    if (std::memcmp(working_.data() + first, device_.data() + first, kBlockSize) == 0)
        return false;
    for (unsigned i = first; i < first + kBlockSize; ++i)
        if (working_[i] & ~device_[i])
            return true;
    return false;
}

bool HiddenStreamHddV2::ChunkDiffers(unsigned chunk) const
{
    const unsigned offset = chunk * kChunkSize;
    return std::memcmp(working_.data() + offset, device_.data() + offset, kChunkSize) != 0;
}

unsigned HiddenStreamHddV2::SectorsToRewriteWhole() const
{
    unsigned sectors = 0;
    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        const SlotDescriptor& slot = slots[i];
        const std::uint64_t chunks =
            DifferingChunks(working_.data(), device_.data(), slot.offset, slot.offset + slot.size);
        if (CountBits(chunks) < 2)
            continue;
        // A text going into an empty slot is safe in place: its first chunk,
        // with the flag and the length, is written last.
        const std::uint16_t length = ReadLength(device_.data(), slot);
        const bool empty = length == 0 || length > slot.size - 3u;
        const bool headerInOneChunk = slot.offset / kChunkSize == (slot.offset + 2u) / kChunkSize;
        if (HoldsText(slot) && empty && headerInOneChunk)
            continue;
        for (unsigned chunk = 0; chunk < kChunkCount; ++chunk)
            if (chunks & (std::uint64_t(1) << chunk))
                sectors |= Bit(chunk / kChunksPerBlock);
    }
    return sectors;
}

bool HiddenStreamHddV2::ChangeCrossesSectors() const
{
    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        const SlotDescriptor& slot = slots[i];
        const unsigned last = slot.offset + slot.size - 1u;
        if (SectorOf(slot.offset) == SectorOf(last))
            continue;
        unsigned sectors = 0;
        const std::uint64_t chunks = DifferingChunks(working_.data(), device_.data(), slot.offset, last + 1);
        for (unsigned chunk = 0; chunk < kChunkCount; ++chunk)
            if (chunks & (std::uint64_t(1) << chunk))
                sectors |= Bit(chunk / kChunksPerBlock);
        if (CountBits(sectors) > 1)
            return true;
    }
    return false;
}

HRESULT HiddenStreamHddV2::WriteInPlace(unsigned mask)
{
    // The first chunk of every value changing over several chunks goes last.
    std::uint64_t late = 0;
    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        const SlotDescriptor& slot = slots[i];
        if (CountBits(
                DifferingChunks(working_.data(), device_.data(), slot.offset, slot.offset + slot.size)) > 1)
            late |= std::uint64_t(1) << (slot.offset / kChunkSize);
    }
    const auto pending = [&](unsigned chunk)
    { return (mask & Bit(chunk / kChunksPerBlock)) && ChunkDiffers(chunk); };
    unsigned runStart = 0;
    unsigned runLength = 0;
    for (unsigned chunk = 0; chunk <= kChunkCount; ++chunk)
    {
        if (chunk < kChunkCount && pending(chunk) && !(late & (std::uint64_t(1) << chunk)))
        {
            if (runLength == 0)
                runStart = chunk;
            ++runLength;
            continue;
        }
        if (!DWWrite(runStart, runLength))
            return E_HIDDENSTREAM_WRITE;
        runLength = 0;
    }
    // Descending: a value's first chunk is its lowest one.
    for (unsigned chunk = kChunkCount; chunk-- > 0;)
        if ((late & (std::uint64_t(1) << chunk)) && pending(chunk) && !DWWrite(chunk, 1))
            return E_HIDDENSTREAM_WRITE;
    return S_OK;
}

HRESULT HiddenStreamHddV2::WriteSector(const Image& source, unsigned sector, bool aheadFirst)
{
    const auto differs = [&](unsigned chunk)
    {
        const unsigned offset = chunk * kChunkSize;
        return std::memcmp(source.data() + offset, device_.data() + offset, kChunkSize) != 0;
    };
    if (aheadFirst)
        for (unsigned chunk : ChunksWrittenFirst(sector))
            if (differs(chunk) && !WriteChunks(source, chunk, 1))
                return E_HIDDENSTREAM_WRITE;
    const unsigned first = sector * kChunksPerBlock;
    unsigned runStart = 0;
    unsigned runLength = 0;
    for (unsigned chunk = first; chunk <= first + kChunksPerBlock; ++chunk)
    {
        if (chunk < first + kChunksPerBlock && differs(chunk))
        {
            if (runLength == 0)
                runStart = chunk;
            ++runLength;
            continue;
        }
        if (!WriteChunks(source, runStart, runLength))
            return E_HIDDENSTREAM_WRITE;
        runLength = 0;
    }
    return S_OK;
}

bool HiddenStreamHddV2::WriteChunks(const Image& source, unsigned firstChunk, unsigned count)
{
    if (count == 0)
        return true;
    const unsigned offset = firstChunk * kChunkSize;
    if (!wrapper_ ||
        !DeviceCallSucceeded(wrapper_->WriteHiddenChunks(source.data() + offset, count, firstChunk)))
    {
        LogLine(L"HiddenStreamHddV2.DWWrite, write error");
        return false;
    }
    std::memcpy(device_.data() + offset, source.data() + offset, count * kChunkSize);
    return true;
}

bool HiddenStreamHddV2::WriteMarks(int beginPosition, int endPosition)
{
    // Only the mark's bits go out: the chunks around it may still wait for
    // an erase, or for their turn.
    const std::pair<unsigned, int> marks[] = {{kEndMarkOffset, endPosition},
                                              {kBeginMarkOffset, beginPosition}};
    for (auto [offset, position] : marks)
    {
        const std::uint8_t byte = TriStateByte::ByteAt(position);
        working_[offset] = byte;
        if (device_[offset] == byte)
            continue;
        Image chunk = device_;
        chunk[offset] = byte;
        if (!WriteChunks(chunk, offset / kChunkSize, 1))
            return false;
    }
    return true;
}
