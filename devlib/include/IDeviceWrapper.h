// The device-wrapper interface the programs use. The order of the virtual
// operations is a binary contract with the programs and every device library
// build: never reorder, never insert, only append in a derived interface.
#pragma once

#include "IDeviceList.h"
#include "IHiddenStograge.h"

#include <cstdint>

// Progress of a CD-image write; answering false asks to cancel.
typedef bool (*DWBurnCallback)(unsigned done, unsigned total, void* user);

// Callers work through an instance of this interface and receive the outcome of most operations as
// a DWStatusPtr, which they own and which may be empty, so test it before using the arrow
// operator. The four hidden-area operations come first, inherited from the root interface.
class IDeviceWrapper : public IHiddenStograge
{
public:
    virtual int GetWrapperType() = 0;
    virtual DWStatusPtr Init(const char* path) = 0;
    // The list stored through out belongs to the receiver, which ends it with
    // IDeviceList::Release; the returned status is released separately.
    virtual DWStatusPtr GetDeviceList(IDeviceList** out) = 0;
    virtual DWStatusPtr SetActiveDevice(char letter) = 0;
    virtual char GetActiveDevice() = 0;
    virtual DWStatusPtr GetPublicMountPoint(char* out, int* outLength) = 0;
    virtual DWStatusPtr GetSecurityMountPoint(char* out, int* outLength) = 0;
    virtual int GetMinPasswordLength() = 0;
    virtual int GetMaxPasswordLength() = 0;
    virtual DWStatusPtr SetPassword(const char* password, int length) = 0;
    virtual DWStatusPtr SetMasterPassword(const char* password, int length) = 0;
    virtual DWStatusPtr ChangePassword(const char* oldPassword, int oldLength, const char* newPassword,
                                       int newLength) = 0;
    virtual DWStatusPtr ChangeMasterPassword(const char* oldPassword, int oldLength, const char* newPassword,
                                             int newLength) = 0;
    virtual DWStatusPtr Login(const char* password, int length) = 0;
    virtual DWStatusPtr MPLogin(const char* password, int length) = 0;
    virtual DWStatusPtr MPChangeUP(const char* master, int masterLength, const char* newUser,
                                   int newUserLength) = 0;
    virtual DWStatusPtr Logout(int force) = 0;
    // The unused slots hold their places for the operations after them. Counting the inherited
    // destructor as 0 and the four hidden-area operations as 1 to 4, Logout is 21 and this one 22.
    virtual DWStatusPtr Reserved22(std::uint32_t a, std::uint32_t b) = 0;
    virtual DWStatusPtr Reserved23(std::uint32_t a) = 0;
    virtual DWStatusPtr Reserved24(std::uint32_t a) = 0;
    virtual DWStatusPtr Reset() = 0;
    virtual DWStatusPtr CleanAndSetMasterPassword(const char* password, int length) = 0;
    virtual std::uint32_t Reserved27() = 0;
    virtual unsigned short GetVendorId() = 0;
    virtual unsigned short GetProductId() = 0;
    virtual const char* GetSerial() = 0;
    virtual const char* GetVendorName() = 0;
    virtual const char* GetProductName() = 0;
    virtual DWStatusPtr Reserved33(std::uint32_t a) = 0;
    virtual DWStatusPtr Reserved34(std::uint32_t a) = 0;
    virtual DWStatusPtr BurnCdImage(const void* image, unsigned size, int reservedA, int reservedB,
                                    DWBurnCallback callback, void* user) = 0;
    // Derived interfaces continue right after this slot. EraseHidden and OrionOperation37
    // therefore take the same position, so an object must be viewed only through the interface of
    // its own model.
    virtual DWStatusPtr Reserved36(std::uint32_t a) = 0;
};
