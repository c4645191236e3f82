// The parts of the IStream method set that the older store never used.
#include "HiddenStream.h"

// Supplies default answers for the stream methods that a derived class need not provide: most
// refuse with E_NOTIMPL, while Commit and Init succeed without doing anything.
HiddenStream::HiddenStream(DeviceWrapper* wrapper, unsigned sectorSize)
    : m_deviceWrapper(wrapper), sectorSize_(sectorSize)
{
}

HiddenStream::~HiddenStream() = default;

HRESULT HiddenStream::QueryInterface(const void*, void** object)
{
    // The out pointer is nulled even though the call fails, so the caller is not left with a stale
    // one.
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

unsigned long HiddenStream::AddRef()
{
    return 0;
}

// Never destroys the object, and the 0 returned is not a count; whoever created the stream must
// end its life.
unsigned long HiddenStream::Release()
{
    return 0;
}

HRESULT HiddenStream::SetSize(std::uint64_t)
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::CopyTo(HiddenStream*, std::uint64_t, std::uint64_t*, std::uint64_t*)
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::Commit(std::uint32_t)
{
    return S_OK;
}

HRESULT HiddenStream::Revert()
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::LockRegion(std::uint64_t, std::uint64_t, std::uint32_t)
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::UnlockRegion(std::uint64_t, std::uint64_t, std::uint32_t)
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::Stat(void*, std::uint32_t)
{
    return E_NOTIMPL;
}

HRESULT HiddenStream::Clone(HiddenStream** copy)
{
    if (copy)
        *copy = nullptr;
    return E_NOTIMPL;
}

HRESULT HiddenStream::Init()
{
    return S_OK;
}
