// Builds the drive watcher's model from the host's device tree and volumes:
// the letter table, the USB devices, their units and the units' volumes.
#pragma once

#include "UsbDeviceModel.h"

#include <cstdint>
#include <string>

namespace usbadapter
{

class UsbDeviceEnumerator
{
public:
    // The two flags turn on the looser ways of finding a volume's unit that
    // newer hosts need, where a volume is no child of its disk.
    UsbDeviceEnumerator(bool vistaOrLater, bool windows8OrLater);

    // Replaces the model's contents. False at the first step that fails; the
    // model then holds no devices.
    bool Enumerate(UsbDeviceModel& model);

    // Vendor id, product id and serial number of a USB device interface path
    // ("\\?\usb#vid_1e1d&pid_6000#0123456789#{...}"). The serial stays empty
    // when the host made it up (it then contains '&'). False without '#'.
    static bool ParseUsbDevicePath(const std::string& path, std::uint16_t& vendorId, std::uint16_t& productId,
                                   std::wstring& serial);

private:
    void ScanVolumes(VolumeTable& table);
    bool Describe(const platform::DeviceInterface& iface, platform::InterfaceClass cls,
                  DeviceDescription& out);
    bool AddUsbDevice(const platform::DeviceInterface& iface, UsbDeviceModel& model);
    bool AddDisk(const platform::DeviceInterface& iface, platform::InterfaceClass cls, UsbDeviceModel& model);
    bool AddVolume(const platform::DeviceInterface& iface, UsbDeviceModel& model);
    bool VolumeBelongsToDisk(const VolumeRecord& volume, const std::string& volumeParentId,
                             const DiskRecord& disk) const;
    static void Prune(UsbDeviceModel& model);

    bool vista_;
    bool windows8_;
    platform::DeviceTree* tree_ = nullptr;
    platform::Volumes* volumes_ = nullptr;
};

} // namespace usbadapter
