// An in-process device for the settings store's tests: a 12,288-byte flash
// image with flash rules (an erase sets a 4 KiB sector to 0xFF, a chunk write
// can only clear bits), counters of what reached it, and an unplug that cuts
// the device off after a given number of sector erases and chunk writes.
#pragma once

#include "IDeviceWrapperVega.h"
#include "ProxyStatus.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace storetest
{

constexpr unsigned kArea = 12288;
constexpr unsigned kChunk = 256;
constexpr unsigned kSector = 4096;

using Flash = std::array<std::uint8_t, kArea>;

inline Flash ErasedFlash()
{
    Flash flash;
    flash.fill(0xFF);
    return flash;
}

// One device list entry and the list, counting their releases.
class FakeUsbDev : public IUsbDev
{
public:
    explicit FakeUsbDev(std::string letters) : letters_(std::move(letters)) {}
    const char* GetLetter(unsigned index) override { return &letters_.at(index); }
    int GetLetterCount() override { return static_cast<int>(letters_.size()); }

private:
    std::string letters_;
};

class FakeDeviceList : public IDeviceList
{
public:
    FakeDeviceList(std::vector<std::string> devices, int* releases) : releases_(releases)
    {
        for (auto& letters : devices)
            devices_.emplace_back(letters);
    }
    void Release() override
    {
        ++*releases_;
        delete this;
    }
    IUsbDev* GetDevice(unsigned index) override
    {
        return index < devices_.size() ? &devices_[index] : nullptr;
    }
    int GetCount() override { return static_cast<int>(devices_.size()); }

private:
    std::vector<FakeUsbDev> devices_;
    int* releases_;
};

class FakeHiddenDevice : public IDeviceWrapperVega
{
public:
    static constexpr int kUnlimited = -1;

    explicit FakeHiddenDevice(const Flash& flash = ErasedFlash()) : flash_(flash) {}

    Flash flash_;
    // Counters of what reached the device.
    int readCalls = 0;
    int eraseCalls = 0;
    int writeCalls = 0;
    int sectorsErased = 0;
    int chunksWritten = 0;
    int otherCalls = 0;
    // After this many sector erases and chunk writes the device is gone and
    // every later call fails; kUnlimited keeps it plugged.
    int unplugAfter = kUnlimited;
    // The erase or write call that fails once, without unplugging: 0 the
    // next one, 1 the one after it; -1 none.
    int callsUntilFailure = -1;
    bool failRead = false;
    // Reads hand back no status at all and leave the buffer as it was.
    bool silentRead = false;
    // GetDeviceList: the devices' letters, or a failure that writes nothing.
    std::vector<std::string> devices;
    bool failDeviceList = false;
    int listReleases = 0;
    int lastLogoutForce = -1;
    bool failInit = false;
    std::string lastInitPath;

    // Erase and write calls in order: "E<first>+<count>", "W<first>+<count>".
    std::vector<std::string> ops;
    // The other status operations that reached the device, by name, in order.
    std::vector<std::string> otherOps;

    int DeviceCalls() const { return readCalls + eraseCalls + writeCalls; }
    bool Unplugged() const { return unplugAfter == 0; }

    DWStatusPtr ReadHidden(void* buffer, unsigned count, unsigned first) override
    {
        ++readCalls;
        if (silentRead)
            return DWStatusPtr();
        if (failRead || Unplugged() || first + count > kArea / kChunk)
            return ProxyStatus::Failure(16, "fake: read failed");
        std::memcpy(buffer, flash_.data() + first * kChunk, count * kChunk);
        return Ok();
    }
    DWStatusPtr EraseHidden(unsigned count, unsigned first) override
    {
        ++eraseCalls;
        ops.push_back("E" + std::to_string(first) + "+" + std::to_string(count));
        if (TakeFailure() || first + count > kArea / kSector)
            return ProxyStatus::Failure(15, "fake: erase failed");
        for (unsigned sector = first; sector < first + count; ++sector)
        {
            if (!Step())
                return ProxyStatus::Failure(15, "fake: unplugged");
            std::memset(flash_.data() + sector * kSector, 0xFF, kSector);
            ++sectorsErased;
        }
        return Ok();
    }
    DWStatusPtr WriteHiddenChunks(const void* data, unsigned count, unsigned first) override
    {
        ++writeCalls;
        ops.push_back("W" + std::to_string(first) + "+" + std::to_string(count));
        if (TakeFailure() || first + count > kArea / kChunk)
            return ProxyStatus::Failure(15, "fake: write failed");
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        for (unsigned chunk = 0; chunk < count; ++chunk)
        {
            if (!Step())
                return ProxyStatus::Failure(15, "fake: unplugged");
            for (unsigned i = 0; i < kChunk; ++i)
                flash_[(first + chunk) * kChunk + i] &= bytes[chunk * kChunk + i];
            ++chunksWritten;
        }
        return Ok();
    }
    void ResetCounters()
    {
        readCalls = eraseCalls = writeCalls = sectorsErased = chunksWritten = otherCalls = 0;
        ops.clear();
        otherOps.clear();
    }

    // The rest of the interface: counted, and answered as a plain drive would.
    DWStatusPtr WriteHidden(const void*, unsigned, unsigned) override { return Other("WriteHidden"); }
    DWStatusPtr SetHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return Other("SetHiddenPassword");
    }
    DWStatusPtr CleanHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t) override
    {
        return Other("CleanHiddenPassword");
    }
    int GetWrapperType() override { return ++otherCalls, 3; }
    DWStatusPtr Init(const char* path) override
    {
        ++otherCalls;
        lastInitPath = path ? path : "(null)";
        return failInit ? ProxyStatus::Failure(3, "fake: enumeration failed") : Ok();
    }
    DWStatusPtr GetDeviceList(IDeviceList** out) override
    {
        ++otherCalls;
        if (failDeviceList)
            return ProxyStatus::Failure(3, "fake: no devices");
        *out = new FakeDeviceList(devices, &listReleases);
        return Ok();
    }
    DWStatusPtr SetActiveDevice(char) override { return Other("SetActiveDevice"); }
    char GetActiveDevice() override { return ++otherCalls, 'E'; }
    DWStatusPtr GetPublicMountPoint(char*, int*) override { return Other("GetPublicMountPoint"); }
    DWStatusPtr GetSecurityMountPoint(char*, int*) override { return Other("GetSecurityMountPoint"); }
    int GetMinPasswordLength() override { return ++otherCalls, 1; }
    int GetMaxPasswordLength() override { return ++otherCalls, 127; }
    DWStatusPtr SetPassword(const char*, int) override { return Other("SetPassword"); }
    DWStatusPtr SetMasterPassword(const char*, int) override { return Other("SetMasterPassword"); }
    DWStatusPtr ChangePassword(const char*, int, const char*, int) override
    {
        return Other("ChangePassword");
    }
    DWStatusPtr ChangeMasterPassword(const char*, int, const char*, int) override
    {
        return Other("ChangeMasterPassword");
    }
    DWStatusPtr Login(const char*, int) override { return Other("Login"); }
    DWStatusPtr MPLogin(const char*, int) override { return Other("MPLogin"); }
    DWStatusPtr MPChangeUP(const char*, int, const char*, int) override { return Other("MPChangeUP"); }
    DWStatusPtr Logout(int force) override
    {
        lastLogoutForce = force;
        return Other("Logout");
    }
    DWStatusPtr Reserved22(std::uint32_t, std::uint32_t) override { return Other("Reserved22"); }
    DWStatusPtr Reserved23(std::uint32_t) override { return Other("Reserved23"); }
    DWStatusPtr Reserved24(std::uint32_t) override { return Other("Reserved24"); }
    DWStatusPtr Reset() override { return Other("Reset"); }
    DWStatusPtr CleanAndSetMasterPassword(const char*, int) override
    {
        return Other("CleanAndSetMasterPassword");
    }
    std::uint32_t Reserved27() override { return ++otherCalls, 0; }
    unsigned short GetVendorId() override { return ++otherCalls, 0x1E1D; }
    unsigned short GetProductId() override { return ++otherCalls, 0x6000; }
    const char* GetSerial() override { return ++otherCalls, "FAKE0001"; }
    const char* GetVendorName() override { return ++otherCalls, "Tovarel"; }
    const char* GetProductName() override { return ++otherCalls, "Bastyn HDD"; }
    DWStatusPtr Reserved33(std::uint32_t) override { return Other("Reserved33"); }
    DWStatusPtr Reserved34(std::uint32_t) override { return Other("Reserved34"); }
    DWStatusPtr BurnCdImage(const void*, unsigned, int, int, DWBurnCallback, void*) override
    {
        return Other("BurnCdImage");
    }
    DWStatusPtr Reserved36(std::uint32_t) override { return Other("Reserved36"); }

private:
    static DWStatusPtr Ok() { return DWStatusPtr(new ProxyStatus(0, "")); }
    DWStatusPtr Other(const char* name)
    {
        ++otherCalls;
        otherOps.push_back(name);
        return Ok();
    }
    bool TakeFailure()
    {
        if (Unplugged())
            return true;
        if (callsUntilFailure < 0)
            return false;
        return callsUntilFailure-- == 0;
    }
    // One sector erase or chunk write; false once the device is gone.
    bool Step()
    {
        if (unplugAfter == kUnlimited)
            return true;
        if (unplugAfter == 0)
            return false;
        --unplugAfter;
        return true;
    }
};

} // namespace storetest
