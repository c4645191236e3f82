// The library's device wrapper: device records, the one SDK session and the
// active device, passwords, the hidden-area cache, CD writing and formatting.
// Its operations are spread over files named for what they do.
#pragma once

#include "IDeviceWrapperVegaFormat.h"
#include "sdk/VegaMultithread.h"
#include "wrapper/Device.h"
#include "wrapper/WrapperSettings.h"

#include <cryptopp/secblock.h>

#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class UsbAdapterLight;

namespace udw
{
class DWStatus;
}

class DeviceWrapperVega : public IDeviceWrapperVegaFormat
{
public:
    static constexpr int kWrapperType = 3;
    static constexpr unsigned short kVendorId = 0x1E1D;
    static constexpr unsigned short kProductId = 0x6000;
    static constexpr int kMinPasswordLength = 1;
    static constexpr int kMaxPasswordLength = 127;
    static constexpr unsigned kChunkSize = 256;
    static constexpr unsigned kSectorSize = 4096;
    static constexpr unsigned kChunkCount = 48;
    static constexpr unsigned kSectorCount = 3;
    static constexpr unsigned kChunksPerSector = kSectorSize / kChunkSize;
    static constexpr unsigned kHiddenSize = kChunkSize * kChunkCount;
    // Blocks handed to the SDK per block write of a CD image (4 MiB); the
    // progress callback hears after each, so a cancel stops within one piece.
    // Smaller pieces cost a worker hand-over each and slow large images.
    static constexpr unsigned kCdBlocksPerCall = 1024;

    DeviceWrapperVega();
    ~DeviceWrapperVega() override;

    DWStatusPtr WriteHidden(const void* data, unsigned count, unsigned first) override;
    DWStatusPtr ReadHidden(void* buffer, unsigned count, unsigned first) override;
    DWStatusPtr SetHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    DWStatusPtr CleanHiddenPassword(std::uint32_t a, std::uint32_t b, std::uint32_t c) override;
    int GetWrapperType() override;
    DWStatusPtr Init(const char* path) override;
    DWStatusPtr GetDeviceList(IDeviceList** out) override;
    DWStatusPtr SetActiveDevice(char letter) override;
    char GetActiveDevice() override;
    DWStatusPtr GetPublicMountPoint(char* out, int* outLength) override;
    DWStatusPtr GetSecurityMountPoint(char* out, int* outLength) override;
    int GetMinPasswordLength() override;
    int GetMaxPasswordLength() override;
    DWStatusPtr SetPassword(const char* password, int length) override;
    DWStatusPtr SetMasterPassword(const char* password, int length) override;
    DWStatusPtr ChangePassword(const char* oldPassword, int oldLength, const char* newPassword,
                               int newLength) override;
    DWStatusPtr ChangeMasterPassword(const char* oldPassword, int oldLength, const char* newPassword,
                                     int newLength) override;
    DWStatusPtr Login(const char* password, int length) override;
    DWStatusPtr MPLogin(const char* password, int length) override;
    DWStatusPtr MPChangeUP(const char* master, int masterLength, const char* newUser,
                           int newUserLength) override;
    DWStatusPtr Logout(int force) override;
    DWStatusPtr Reserved22(std::uint32_t a, std::uint32_t b) override;
    DWStatusPtr Reserved23(std::uint32_t a) override;
    DWStatusPtr Reserved24(std::uint32_t a) override;
    DWStatusPtr Reset() override;
    DWStatusPtr CleanAndSetMasterPassword(const char* password, int length) override;
    std::uint32_t Reserved27() override;
    unsigned short GetVendorId() override;
    unsigned short GetProductId() override;
    const char* GetSerial() override;
    const char* GetVendorName() override;
    const char* GetProductName() override;
    DWStatusPtr Reserved33(std::uint32_t a) override;
    DWStatusPtr Reserved34(std::uint32_t a) override;
    DWStatusPtr BurnCdImage(const void* image, unsigned size, int reservedA, int reservedB,
                            DWBurnCallback callback, void* user) override;
    DWStatusPtr Reserved36(std::uint32_t a) override;
    DWStatusPtr EraseHidden(unsigned count, unsigned first) override;
    DWStatusPtr WriteHiddenChunks(const void* data, unsigned count, unsigned first) override;

    // Follows the interface's slots; see IDeviceWrapperVegaFormat.
    DWStatusPtr FormatPartition(const wchar_t* drive) override;

    VegaMultithread& Sdk() { return sdk_; }

private:
    enum class LockState
    {
        Locked,
        Unlocked,
        Unknown,
    };
    using Secret = CryptoPP::SecByteBlock;

    // Discovery and sessions.
    DWStatusPtr GetSdkDeviceNames(std::vector<std::string>& names);
    DWStatusPtr RefreshDeviceList();
    DWStatusPtr OpenSession(Device* record);
    DWStatusPtr CloseSession();
    std::string UsbSerialOfSdkPath(const std::string& sdkPath);
    UsbAdapterLight* Watcher();
    // Drops a session whose drive left the bus since it was opened, so that
    // the next open reaches the drive that came back.
    void ReopenStaleSession();
    DWStatusPtr MountPoint(bool secure, char* out, int* outLength);

    // Passwords.
    DWStatusPtr CheckLength(int length);
    LockState ReadLockState();
    bool IsUnlocked() { return ReadLockState() == LockState::Unlocked; }
    // A copy of the caller's bytes; with the suffix for administrator passwords.
    static Secret Copy(const char* password, int length);
    Secret AdminForm(const char* password, int length) const;
    // Locks the drive again after a failed step, when it was locked before;
    // the failure stays the result.
    void Relock(bool wasLocked);
    static const char* Text(const Secret& secret) { return reinterpret_cast<const char*>(secret.data()); }
    static int Length(const Secret& secret) { return static_cast<int>(secret.size()); }
    static const std::uint8_t* Bytes(const Secret& secret) { return secret.data(); }

    // Hidden-area cache.
    DWStatusPtr InitializeHiddenCache();
    // Loads the cache for the active drive when it holds another drive's
    // image or none; adds failText on failure.
    bool EnsureCache(udw::DWStatus& result, int failCode, const char* failText);
    DWStatusPtr EraseChunks(unsigned firstSector, unsigned lastSector);
    // Writes chunks first..last of image to the drive.
    DWStatusPtr WriteChunk(const std::uint8_t* image, unsigned first, unsigned last);
    // Whatever a failed write left on the drive is read again on next use.
    void ForgetCache();
    static bool InRange(unsigned count, unsigned first, unsigned limit);

    // CD image and formatting.
    DWStatusPtr InitDevice();
    DWStatusPtr WriteBlockToCDROM(int index, const std::uint8_t* image, unsigned size);
    void CloseCdUnit();
    bool FormatExAttempt(const std::string& drive);
    std::string SecureDriveOfActiveDevice();

    VegaMultithread sdk_;
    bool sessionOpen_ = false;
    int sessionHandle_ = -1;
    Device* activeDevice_ = nullptr;
    unsigned sessionGeneration_ = 0;
    std::vector<std::unique_ptr<Device>> devices_;
    std::vector<std::string> sdkDeviceNames_;
    UsbAdapterLight* watcher_ = nullptr;
    // Serial texts handed out by GetSerial: each stays valid for the
    // wrapper's life, and one text is kept once.
    std::deque<std::string> serialTexts_;

    Secret defaultAdminPassword_;
    Secret defaultUserPassword_;
    Secret adminSuffix_;

    std::array<std::uint8_t, kHiddenSize> hiddenImage_{};
    bool hiddenLoaded_ = false;
    // The drive (record and coming) the image was read from.
    const Device* hiddenDevice_ = nullptr;
    unsigned hiddenGeneration_ = 0;

    int cdHandleIndex_ = -1;
    DWBurnCallback burnCallback_ = nullptr;
    void* burnUser_ = nullptr;
};
