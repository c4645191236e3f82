// The hidden-area image of the settings store and its flash-aware flush.
#include "HiddenStreamHddV2.h"

#include "DeviceWrapper.h"
#include "ErrorLogging.h"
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

bool StatusOk(const DWStatusPtr& status)
{
    return !status || status->IsOk();
}

bool IsBlank(const std::uint8_t* bytes, unsigned size)
{
    return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0xFF; });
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
    const bool ok = wrapper && StatusOk(wrapper->ReadHidden(read.data(), kChunkCount, 0));
    if (!ok)
    {
        LogLine(L"HiddenStreamHddV2::Init(): m_deviceWrapper.ReadHidden() failed; returning: "
                L"E_HIDDENSTREAM_READ");
        return E_HIDDENSTREAM_READ;
    }
    device_ = read;
    working_ = device_;
    int begin = 0;
    int end = 0;
    openedMark_ = ReadMark(device_, &begin, &end);
    const bool markBlockBlank = IsBlank(device_.data() + kMarkBlock * kBlockSize, kBlockSize);
    openedMarkBlockBlank_ = markBlockBlank && !IsBlank(device_.data(), kAreaSize);
    initialised_ = true;
    return S_OK;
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
    if (!wrapper_ || !StatusOk(wrapper_->EraseHidden(count, firstBlock)))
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
    if (count == 0)
        return true;
    const unsigned offset = firstChunk * kChunkSize;
    if (!wrapper_ || !StatusOk(wrapper_->WriteHiddenChunks(working_.data() + offset, count, firstChunk)))
    {
        LogLine(L"HiddenStreamHddV2.DWWrite, write error");
        return false;
    }
    std::memcpy(device_.data() + offset, working_.data() + offset, count * kChunkSize);
    return true;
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

    bool erase[kBlockCount];
    bool anyErase = false;
    for (unsigned block = 0; block < kBlockCount; ++block)
    {
        erase[block] = BlockNeedsErase(block);
        anyErase = anyErase || erase[block];
    }
    int begin = 0;
    int end = 0;
    const FlushMark mark = ReadMark(device_, &begin, &end);

    // A flush that changes each value within one chunk and erases nothing
    // leaves every value old or new whenever it stops: no mark needed. A mark
    // found open on the drive is never closed by a flush with nothing to do:
    // only one that rewrites the data may close it.
    if (!anyErase && !markOpen_ && !ChangeSpansChunks())
    {
        const HRESULT hr = WriteDifferingChunks();
        if (SUCCEEDED(hr))
            LogLine(L"HiddenStreamHdd::FlushBuf(): OK");
        return hr;
    }

    // A mark we cannot advance by clearing bits starts over with an erase of its block.
    if (!erase[kMarkBlock] &&
        (mark == FlushMark::Foreign || (mark == FlushMark::Clean && begin + 1 >= TriStateByte::kPositions)))
        erase[kMarkBlock] = true;

    int markPosition = begin;
    if (erase[kMarkBlock])
    {
        // The mark's own block goes first and alone, and the begin mark is the
        // first thing written into it, so the only unmarked moment is a blank
        // block 1 beside intact data, which the next start recognises.
        if (!DWErase(kMarkBlock, 1))
            return E_HIDDENSTREAM_WRITE;
        markOpen_ = true;
        markPosition = 1;
        if (!WriteMarks(markPosition, 0))
            return E_HIDDENSTREAM_WRITE;
    }
    else if (mark == FlushMark::Clean)
    {
        markPosition = begin + 1;
        if (!WriteMarks(markPosition, end))
            return E_HIDDENSTREAM_WRITE;
    }
    markOpen_ = true;

    // Erase pass over the other blocks, in runs of consecutive blocks.
    unsigned runStart = 0;
    unsigned runLength = 0;
    for (unsigned block = 0; block <= kBlockCount; ++block)
    {
        const bool needs = block < kBlockCount && block != kMarkBlock && erase[block];
        if (needs)
        {
            if (runLength == 0)
                runStart = block;
            ++runLength;
            continue;
        }
        if (!DWErase(runStart, runLength))
            return E_HIDDENSTREAM_WRITE;
        runLength = 0;
    }

    const HRESULT hr = WriteDifferingChunks();
    if (FAILED(hr))
        return hr;
    if (!WriteMarks(markPosition, markPosition))
        return E_HIDDENSTREAM_WRITE;
    markOpen_ = false;
    LogLine(L"HiddenStreamHdd::FlushBuf(): OK");
    return S_OK;
}

bool HiddenStreamHddV2::BlockNeedsErase(unsigned block) const
{
    const unsigned first = block * kBlockSize;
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

bool HiddenStreamHddV2::ChangeSpansChunks() const
{
    const SlotDescriptor* slots = SlotTable::Entries();
    for (int i = 0; i < SlotTable::kSlotCount; ++i)
    {
        const unsigned start = slots[i].offset;
        const unsigned stop = start + slots[i].size;
        int differing = 0;
        for (unsigned from = start; from < stop;)
        {
            const unsigned to = std::min(stop, (from / kChunkSize + 1) * kChunkSize);
            if (std::memcmp(working_.data() + from, device_.data() + from, to - from) != 0 && ++differing > 1)
                return true;
            from = to;
        }
    }
    return false;
}

HRESULT HiddenStreamHddV2::WriteDifferingChunks()
{
    unsigned runStart = 0;
    unsigned runLength = 0;
    for (unsigned chunk = 0; chunk <= kChunkCount; ++chunk)
    {
        if (chunk < kChunkCount && ChunkDiffers(chunk))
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
    return S_OK;
}

bool HiddenStreamHddV2::WriteMarks(int beginPosition, int endPosition)
{
    // Only bits are cleared here: the mark block is either free of pending
    // erases or freshly erased, so its working chunks can go out as they are.
    working_[kBeginMarkOffset] = TriStateByte::ByteAt(beginPosition);
    working_[kEndMarkOffset] = TriStateByte::ByteAt(endPosition);
    for (unsigned offset : {kBeginMarkOffset, kEndMarkOffset})
    {
        if (working_[offset] == device_[offset])
            continue;
        if (!DWWrite(offset / kChunkSize, 1))
            return false;
    }
    return true;
}

HiddenStreamHddV2::FlushMark HiddenStreamHddV2::ReadMark(const Image& image, int* begin, int* end)
{
    *begin = TriStateByte::PositionOf(image[kBeginMarkOffset]);
    *end = TriStateByte::PositionOf(image[kEndMarkOffset]);
    if (*begin < 0 || *end < 0)
        return FlushMark::Foreign;
    if (*begin == *end)
        return FlushMark::Clean;
    if (*begin == *end + 1)
        return FlushMark::InProgress;
    return FlushMark::Foreign;
}
