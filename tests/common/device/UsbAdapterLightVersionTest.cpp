// The drive watcher's version-dependent volume rules, driven by the Windows
// version the platform reports when the watcher is made: a volume that only
// the newer hosts' rules tie to the drive's disk unit.
#include "UsbAdapterLight.h"
#include "UsbAdapterLightFakes.h"
#include "UsbAdapterLightPrivate.h"

#include <gtest/gtest.h>

#include <string>

using namespace watchertest;

namespace
{

const std::string kDiskPath = std::string("\\\\?\\usbstor#disk&ven_tovarel&prod_bastyn#s1&0#") + kDiskGuid;

enum class Layout
{
    // The volume's interface path holds the unit's path (hosts from 6.0 on).
    UnitPathInVolumePath,
    // A SCSI volume under a twin of the USB device (hosts from 6.2 on).
    ScsiVolumeBesideTheUnit,
};

// One drive: a disk unit whose own letter F is found by its number, and a
// volume G that no parent, subtree or number ties to the unit.
class WatcherVersionTest : public ::testing::Test
{
protected:
    void layOut(Layout layout)
    {
        host.tree->clear();
        host.volumes->clear();
        const DevInst root = host.tree->add("ROOT\\HUB", platform::kNoDevInst);
        const DevInst usb = host.tree->add("USB\\VID_1E1D&PID_6000\\S1", root);
        host.tree->addInterface(InterfaceClass::UsbDevice,
                                std::string("\\\\?\\usb#vid_1e1d&pid_6000#s1#") + kUsbGuid, usb);
        const DevInst disk = host.tree->add("USBSTOR\\DISK&VEN_TOVAREL&PROD_BASTYN\\S1&0", usb);
        host.tree->addInterface(InterfaceClass::Disk, kDiskPath, disk);
        host.tree->setNumber(kDiskPath, platform::storage::kDiskType, 1);
        host.volumes->letters['F'] = {DriveType::Fixed, "\\\\?\\Volume{f}\\", "\\Device\\HarddiskVolume2"};
        host.tree->setNumber("\\\\.\\F:", platform::storage::kDiskType, 1);

        std::string volumePath;
        DevInst parent = root;
        if (layout == Layout::UnitPathInVolumePath)
            volumePath = "\\\\?\\storage#volume#_??_" + kDiskPath.substr(4) + "#" + kVolumeGuid;
        else
        {
            parent = host.tree->add("usb\\vid_1e1d&pid_6000\\s1", root);
            volumePath = std::string("\\\\?\\scsi#volume#g#") + kVolumeGuid;
        }
        const DevInst volume = host.tree->add("STORAGE\\VOLUME\\G", parent);
        host.tree->addInterface(InterfaceClass::Volume, volumePath, volume);
        host.volumes->mountPoints[volumePath + "\\"] = "\\\\?\\Volume{g}\\";
        host.volumes->letters['G'] = {DriveType::Removable, "\\\\?\\Volume{g}\\",
                                      "\\Device\\HarddiskVolume9"};
    }

    // The letters of the drive a fresh watcher selects.
    std::wstring selectedLetters()
    {
        UsbAdapterLightPrivate::AddRef();
        UsbAdapterLight* watcher = UsbAdapterLight::Instance();
        std::wstring letters;
        if (watcher->Refresh(true, nullptr))
        {
            wchar_t buffer[50] = {};
            letters.assign(buffer, watcher->GetSelectedDeviceLetters(buffer, 50));
        }
        UsbAdapterLight::ReleaseInstance();
        while (UsbAdapterLightPrivate::Release() > 0)
        {
        }
        return letters;
    }

    FakeHost host;
};

TEST_F(WatcherVersionTest, EachRuleHoldsFromTheVersionThatBroughtIt)
{
    struct Case
    {
        const char* name;
        platform::WindowsVersion version;
        bool readable;
        bool unitPathRule;
        bool scsiRule;
    } cases[] = {
        {"5.0", {5, 0}, true, false, false},
        {"5.2", {5, 2}, true, false, false},
        {"6.0", {6, 0}, true, true, false},
        {"6.1", {6, 1}, true, true, false},
        {"6.2", {6, 2}, true, true, true},
        {"10.0", {10, 0}, true, true, true},
        {"unreadable", {10, 0}, false, false, false},
    };
    for (const Case& c : cases)
    {
        host.version->version = c.version;
        host.version->readable = c.readable;
        // Tied to the unit, the volume is the drive's identity; otherwise the
        // unit's own letter is.
        layOut(Layout::UnitPathInVolumePath);
        EXPECT_EQ(selectedLetters(), c.unitPathRule ? L"G" : L"F") << "unit path rule, host " << c.name;
        layOut(Layout::ScsiVolumeBesideTheUnit);
        EXPECT_EQ(selectedLetters(), c.scsiRule ? L"G" : L"F") << "SCSI volume rule, host " << c.name;
    }
}

TEST_F(WatcherVersionTest, TheVersionIsReadWhenTheWatcherIsMade)
{
    layOut(Layout::UnitPathInVolumePath);
    host.version->version = {6, 0};
    UsbAdapterLightPrivate::AddRef();
    UsbAdapterLight* watcher = UsbAdapterLight::Instance();
    // A version that changes later does not change the running watcher.
    host.version->version = {5, 0};
    ASSERT_TRUE(watcher->Refresh(true, nullptr));
    wchar_t buffer[50] = {};
    EXPECT_EQ(std::wstring(buffer, watcher->GetSelectedDeviceLetters(buffer, 50)), L"G");
    UsbAdapterLight::ReleaseInstance();
    while (UsbAdapterLightPrivate::Release() > 0)
    {
    }
}

} // namespace
