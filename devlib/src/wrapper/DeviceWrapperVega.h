// The library's device wrapper. It owns the wrapper's SDK worker; the
// identity, the reserved operations and the password length limits answer
// here, the device operations come with discovery, sessions, passwords, the
// hidden-area cache and CD writing.
#pragma once

#include "IDeviceWrapperVega.h"
#include "sdk/VegaMultithread.h"

class DeviceWrapperVega : public IDeviceWrapperVega
{
public:
    static constexpr int kWrapperType = 3;
    static constexpr unsigned short kVendorId = 0x1E1D;
    static constexpr unsigned short kProductId = 0x6000;
    static constexpr int kMinPasswordLength = 1;
    static constexpr int kMaxPasswordLength = 127;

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

    // Quick-formats a drive ("E:") as exFAT; reachable through this class only.
    virtual DWStatusPtr FormatPartition(const wchar_t* drive);

    VegaMultithread& Sdk() { return sdk_; }

private:
    VegaMultithread sdk_;
};
