// The drive's hidden area as a stream with the method set of a COM IStream,
// as the older settings store used it; plain C++, nothing is registered or
// counted. Only the base of HiddenStreamHdd here.
#pragma once

#include "HResult.h"

#include <cstdint>

// Defines the abstract base for a stream over the hidden area. Derived classes must supply
// reading, writing, seeking and the dirty-chunk handling; the remaining methods have defaults that
// they may override. Init is separate from the constructor, so that its failure can be reported as
// a result.
class DeviceWrapper;

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);

class HiddenStream
{
public:
    // Seek origins.
    enum : std::uint32_t
    {
        SeekSet = 0,
        SeekCur = 1,
        SeekEnd = 2
    };

    HiddenStream(DeviceWrapper* wrapper, unsigned sectorSize);
    // Not copyable; Clone is the interface's way to ask for a second stream, and the base refuses
    // it.
    HiddenStream(const HiddenStream&) = delete;
    HiddenStream& operator=(const HiddenStream&) = delete;

    virtual HRESULT QueryInterface(const void* interfaceId, void** object);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual HRESULT Read(void* buffer, std::uint32_t count, std::uint32_t* read) = 0;
    virtual HRESULT Write(const void* data, std::uint32_t count, std::uint32_t* written) = 0;
    virtual HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;
    virtual HRESULT SetSize(std::uint64_t size);
    virtual HRESULT CopyTo(HiddenStream* target, std::uint64_t count, std::uint64_t* read,
                           std::uint64_t* written);
    virtual HRESULT Commit(std::uint32_t flags);
    virtual HRESULT Revert();
    virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type);
    virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, std::uint32_t type);
    virtual HRESULT Stat(void* statistics, std::uint32_t flags);
    virtual HRESULT Clone(HiddenStream** copy);
    // Virtual because AddRef and Release do not manage lifetime, so an owner may delete a derived
    // stream through this base.
    virtual ~HiddenStream();
    virtual HRESULT Init();
    virtual void MarkDirty(std::uint32_t offset, std::uint32_t count) = 0;
    virtual HRESULT FlushBuf() = 0;

    unsigned SectorSize() const { return sectorSize_; }

protected:
    // Borrowed: the destructor does not free it, so the wrapper must outlive each use the stream
    // makes of it.
    DeviceWrapper* m_deviceWrapper;
    unsigned sectorSize_;
    unsigned firstSector_ = 0;
    bool autoFlush_ = true;
};
