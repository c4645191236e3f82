// The older store's in-memory copy of the hidden area.
#include "HiddenStreamHdd.h"

#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "StoreResults.h"

#include <cstring>

namespace
{

// Serves the hidden area from memory: Init reads the whole area from the device once, and Read and
// Seek then work on that image through the shared position_. Write is refused, so the stream is
// read-only for its callers. MarkDirty and FlushBuf only keep a set of chunk marks.
void LogLine(const wchar_t* text)
{
    ErrorLogging::Write(ErrorLogging::GetInstance(), text, 2);
}

} // namespace

HiddenStreamHdd::HiddenStreamHdd(DeviceWrapper* wrapper, unsigned sectorSize)
    : HiddenStream(wrapper, sectorSize)
{
}

HiddenStreamHdd::~HiddenStreamHdd() = default;

HRESULT HiddenStreamHdd::Init()
{
    if (initialised_)
    {
        LogLine(L"HiddenStreamHdd::Init(): returning: ERROR_ALREADY_INITIALIZED");
        return E_HIDDENSTREAM_ALREADY_INITIALIZED;
    }
    const HRESULT hr = HiddenStream::Init();
    if (FAILED(hr))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"HiddenStreamHdd::Init(): HiddenStream::Init() failed with error 0x%08X",
                          static_cast<std::uint32_t>(hr));
        return hr;
    }
    // Read into a local buffer first, so a failed device call leaves image_ and initialised_
    // untouched and Init can be tried again.
    std::array<std::uint8_t, kAreaSize> read{};
    const DWStatusPtr status =
        m_deviceWrapper ? m_deviceWrapper->ReadHidden(read.data(), kChunkCount, 0) : DWStatusPtr();
    if (!DeviceCallSucceeded(status))
        return E_HIDDENSTREAM_READ;
    image_ = read;
    initialised_ = true;
    return S_OK;
}

HRESULT HiddenStreamHdd::Read(void* buffer, std::uint32_t count, std::uint32_t* read)
{
    if (read)
        *read = 0;
    // Seek and Read keep position_ at or below kAreaSize, so the subtraction cannot wrap, as
    // position_ + count might. A request that runs past the end is refused whole, not shortened,
    // and the position stays put.
    if (count > kAreaSize - position_)
    {
        LogLine(L"HiddenStreamHdd.Read(): invalid size requested at current offset (out of range), returning "
                L"E_PARAM_RANGE");
        return E_PARAM_RANGE;
    }
    if (count)
        std::memcpy(buffer, image_.data() + position_, count);
    position_ += count;
    if (read)
        *read = count;
    return S_OK;
}

HRESULT HiddenStreamHdd::Write(const void*, std::uint32_t, std::uint32_t* written)
{
    if (written)
        *written = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT HiddenStreamHdd::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition)
{
    HRESULT hr = S_OK;
    std::int64_t target = 0;
    switch (origin)
    {
    case SeekSet:
        target = offset;
        // The end itself is a valid position, though only a read of 0 bytes succeeds there.
        if (offset < 0 || offset > kAreaSize)
            hr = STG_E_INVALIDPOINTER;
        break;
    case SeekCur:
        target = static_cast<std::int64_t>(position_) + offset;
        if (target < 0 || target > kAreaSize)
            hr = STG_E_INVALIDPOINTER;
        break;
    case SeekEnd:
        // The offset counts backwards from the end and must not be negative: 16 lands 16 bytes
        // before the end.
        target = static_cast<std::int64_t>(kAreaSize) - offset;
        if (offset < 0 || offset > kAreaSize)
            hr = STG_E_INVALIDPOINTER;
        break;
    default:
        hr = E_INVALIDARG;
        break;
    }
    // A refused seek changes neither position_ nor *newPosition.
    if (FAILED(hr))
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(),
                          L"HiddenStreamHdd.Seek(): seek error, returning: 0x%08X",
                          static_cast<std::uint32_t>(hr));
        return hr;
    }
    position_ = static_cast<std::uint32_t>(target);
    if (newPosition)
        *newPosition = position_;
    return S_OK;
}

void HiddenStreamHdd::MarkDirty(std::uint32_t offset, std::uint32_t count)
{
    // Marks each chunk the range touches, even partly: offset kChunkSize - 1 with count 2 marks
    // chunks 0 and 1. A count of 0 marks nothing, and chunks beyond the area are ignored.
    for (std::uint32_t chunk = offset / kChunkSize;
         count && chunk < kChunkCount && chunk * kChunkSize < offset + count; ++chunk)
        dirty_.set(chunk);
}

HRESULT HiddenStreamHdd::FlushBuf()
{
    // Drops the marks only; no device call is made and image_ stays as it is.
    dirty_.reset();
    return S_OK;
}
