// The library's device wrapper: identity, reserved operations and, for the
// device operations not built yet, a plain "not implemented" status.
#include "wrapper/DeviceWrapperVega.h"

#include "status/DWStatus.h"

#include "DWStatusCodes.h"

namespace
{
DWStatusPtr notImplemented(const char* text)
{
    return udw::makeStatus(UDW_E_NOT_IMPLEMENT, text);
}
} // namespace

DeviceWrapperVega::DeviceWrapperVega() = default;

DeviceWrapperVega::~DeviceWrapperVega() = default;

DWStatusPtr DeviceWrapperVega::WriteHidden(const void*, unsigned, unsigned)
{
    return notImplemented("DWVega: WriteHidden: not implemented");
}

DWStatusPtr DeviceWrapperVega::ReadHidden(void*, unsigned, unsigned)
{
    return notImplemented("DWVega: ReadHidden: not implemented");
}

DWStatusPtr DeviceWrapperVega::SetHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::CleanHiddenPassword(std::uint32_t, std::uint32_t, std::uint32_t)
{
    return notImplemented("DWVega: CleanHiddenPassword: not implemented");
}

int DeviceWrapperVega::GetWrapperType()
{
    return kWrapperType;
}

DWStatusPtr DeviceWrapperVega::Init(const char*)
{
    return notImplemented("DWVega: Init: not implemented");
}

DWStatusPtr DeviceWrapperVega::GetDeviceList(IDeviceList**)
{
    return notImplemented("DWVega: GetDeviceList: not implemented");
}

DWStatusPtr DeviceWrapperVega::SetActiveDevice(char)
{
    return notImplemented("DWVega: SetActiveDevice: not implemented");
}

char DeviceWrapperVega::GetActiveDevice()
{
    return 0;
}

DWStatusPtr DeviceWrapperVega::GetPublicMountPoint(char*, int*)
{
    return udw::makeStatus(UDW_E_CD_PARTITION_NOT_FOUND, "DWVega: GetPublicMountPoint: no active device");
}

DWStatusPtr DeviceWrapperVega::GetSecurityMountPoint(char*, int*)
{
    return udw::makeStatus(UDW_E_CD_PARTITION_NOT_FOUND, "DWVega: GetSecurityMountPoint: no active device");
}

int DeviceWrapperVega::GetMinPasswordLength()
{
    return kMinPasswordLength;
}

int DeviceWrapperVega::GetMaxPasswordLength()
{
    return kMaxPasswordLength;
}

DWStatusPtr DeviceWrapperVega::SetPassword(const char*, int)
{
    return notImplemented("DWVega: SetPassword: not implemented");
}

DWStatusPtr DeviceWrapperVega::SetMasterPassword(const char*, int)
{
    return notImplemented("DWVega: SetMasterPassword: not implemented");
}

DWStatusPtr DeviceWrapperVega::ChangePassword(const char*, int, const char*, int)
{
    return notImplemented("DWVega: ChangePassword: not implemented");
}

DWStatusPtr DeviceWrapperVega::ChangeMasterPassword(const char*, int, const char*, int)
{
    return notImplemented("DWVega: ChangeMasterPassword: not implemented");
}

DWStatusPtr DeviceWrapperVega::Login(const char*, int)
{
    return notImplemented("DWVega: Login: not implemented");
}

DWStatusPtr DeviceWrapperVega::MPLogin(const char*, int)
{
    return notImplemented("DWVega: MPLogin: not implemented");
}

DWStatusPtr DeviceWrapperVega::MPChangeUP(const char*, int, const char*, int)
{
    return notImplemented("DWVega: MPChangeUP: not implemented");
}

DWStatusPtr DeviceWrapperVega::Logout(int)
{
    return notImplemented("DWVega: Logout: not implemented");
}

DWStatusPtr DeviceWrapperVega::Reserved22(std::uint32_t, std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::Reserved23(std::uint32_t)
{
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapperVega::Reserved24(std::uint32_t)
{
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapperVega::Reset()
{
    return notImplemented("DWVega: Reset: not implemented");
}

DWStatusPtr DeviceWrapperVega::CleanAndSetMasterPassword(const char*, int)
{
    return notImplemented("DWVega: CleanAndSetMasterPassword: not implemented");
}

std::uint32_t DeviceWrapperVega::Reserved27()
{
    return 0;
}

unsigned short DeviceWrapperVega::GetVendorId()
{
    return kVendorId;
}

unsigned short DeviceWrapperVega::GetProductId()
{
    return kProductId;
}

const char* DeviceWrapperVega::GetSerial()
{
    return nullptr;
}

const char* DeviceWrapperVega::GetVendorName()
{
    return "Tovarel";
}

const char* DeviceWrapperVega::GetProductName()
{
    return "Bastyn HDD";
}

DWStatusPtr DeviceWrapperVega::Reserved33(std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::Reserved34(std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::BurnCdImage(const void*, unsigned, int, int, DWBurnCallback, void*)
{
    return notImplemented("DWVega: BurnCdImage: not implemented");
}

DWStatusPtr DeviceWrapperVega::Reserved36(std::uint32_t)
{
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapperVega::EraseHidden(unsigned, unsigned)
{
    return notImplemented("DWVega: EraseHidden: not implemented");
}

DWStatusPtr DeviceWrapperVega::WriteHiddenChunks(const void*, unsigned, unsigned)
{
    return notImplemented("DWVega: WriteHiddenChunks: not implemented");
}

DWStatusPtr DeviceWrapperVega::FormatPartition(const wchar_t*)
{
    return notImplemented("DWVega: FormatPartition: not implemented");
}
