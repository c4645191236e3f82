// The device tree of the simulated host.
#pragma once

#include "platform/DeviceTree.h"

namespace platform
{

// Answers the DeviceTree queries for the simulated host; it declares no data members, so nothing
// one call finds is kept here for the next.
class SimDeviceTree : public DeviceTree
{
public:
    bool listInterfaces(InterfaceClass cls, std::vector<DeviceInterface>& out) override;
    DevInst parent(DevInst dev) override;
    DevInst firstChild(DevInst dev) override;
    DevInst nextSibling(DevInst dev) override;
    std::string deviceId(DevInst dev) override;
    bool property(DevInst dev, DeviceProperty prop, std::string& out) override;
    bool storageDeviceNumber(const std::string& devicePath, StorageDeviceNumber& out) override;
    bool storageDescriptor(const std::string& devicePath, StorageDescriptor& out) override;

protected:
    // Protected, so code outside the class hierarchy cannot start or end a walk through this type.
    void beginWalk() override;
    void endWalk() override;
};

} // namespace platform
