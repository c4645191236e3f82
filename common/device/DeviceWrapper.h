// The programs' one proxy of the device library: loads DWVega_ms at run time,
// registers the log callback, forwards every interface operation to the
// library's wrapper object in the interface's slot order, and adds the few
// operations the programs need beyond the interface.
#pragma once

#include "IDeviceWrapper.h"

#include <functional>
#include <string>
#include <vector>

class IDeviceWrapperVega;
class QLibrary;

class DeviceWrapper : public IDeviceWrapper
{
public:
    // Destroys an object bound with AttachObject; may be empty.
    using ObjectDestroyer = std::function<void(IDeviceWrapper*)>;

    DeviceWrapper();
    ~DeviceWrapper() override;
    DeviceWrapper(const DeviceWrapper&) = delete;
    DeviceWrapper& operator=(const DeviceWrapper&) = delete;

    // The process-wide proxy, created unbound on the first call and deleted
    // at process exit. The first call must come from one thread.
    static DeviceWrapper* Instance();

    // Loads the library from `folder` (the program's folder when null) and
    // creates its wrapper object; true when an object exists afterwards.
    bool Load(const wchar_t* folder);
    // Loads when needed and opens the first device session with the launch
    // path (null allowed); false, after telling the user, on any failure.
    bool Initialize(const wchar_t* folder, const char* launchPath);
    // Appends one string of drive letters per connected device (public letter
    // first) and returns the library's status of the device list.
    DWStatusPtr GetDeviceNames(std::vector<std::string>& names);
    DWStatusPtr ForceLogout();
    bool IsAdminUser();
    // The model's own hidden-area operations, which IDeviceWrapper lacks.
    DWStatusPtr EraseHidden(unsigned count, unsigned first);
    DWStatusPtr WriteHiddenChunks(const void* data, unsigned count, unsigned first);
    // Destroys the library object and lets go of the library.
    void Unload();
    // Receives the library's log lines on any of its threads; never throws.
    static void LogCallback(const char* text, void* context) noexcept;

    // Binds an in-process wrapper object in place of a loaded library, for
    // tests and tools that bring their own device. Unload hands it to
    // `destroy`. Anything bound before is unloaded first.
    void AttachObject(IDeviceWrapperVega* object, ObjectDestroyer destroy = ObjectDestroyer());
    bool IsBound() const { return object_ != nullptr; }

    // IDeviceWrapper, in slot order.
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

private:
    // The library object as the model interface; null when unbound.
    IDeviceWrapperVega* vega() const;
    static DWStatusPtr NotBound();

    QLibrary* library_ = nullptr;
    IDeviceWrapper* object_ = nullptr;
    ObjectDestroyer attachedDestroyer_; // set only for an object bound with AttachObject
    bool attached_ = false;
};
