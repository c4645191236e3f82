// The device tree service's slot (a host backend provides the tree) and the
// interface class GUIDs.
#include "platform/DeviceTree.h"

#include "ServiceSlot.h"

namespace platform
{

// Ties a walk of the device tree to the lifetime of a scope object, and gives the GUID text of
// each listed interface class.
TBM_DEFINE_HOST_SERVICE(DeviceTree)

DeviceTree::~DeviceTree() = default;

// The tree must outlive the walk, because the destructor calls endWalk() on it to match the
// beginWalk() made here.
DeviceTree::Walk::Walk(DeviceTree& tree) : tree_(tree)
{
    tree_.beginWalk();
}

DeviceTree::Walk::~Walk()
{
    tree_.endWalk();
}

std::string interfaceClassGuid(InterfaceClass cls)
{
    switch (cls)
    {
    case InterfaceClass::UsbDevice:
        return "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
    case InterfaceClass::Disk:
        return "{53F56307-B6BF-11D0-94F2-00A0C91EFB8B}";
    case InterfaceClass::CdRom:
        return "{53F56308-B6BF-11D0-94F2-00A0C91EFB8B}";
    case InterfaceClass::Floppy:
        return "{53F56311-B6BF-11D0-94F2-00A0C91EFB8B}";
    case InterfaceClass::Volume:
        return "{53F5630D-B6BF-11D0-94F2-00A0C91EFB8B}";
    case InterfaceClass::Hid:
        return "{4D1E55B2-F16F-11CF-88CB-001111000030}";
    }
    // A value that matches no case gives an empty string.
    return {};
}

} // namespace platform
