// The library's device wrapper: construction, identity, reserved operations,
// device discovery, the one SDK session, the active device, mount points and
// the serial number.
#include "wrapper/DeviceWrapperVega.h"
#include "wrapper/WrapperText.h"

#include "log/TraceLog.h"
#include "status/DWStatus.h"
#include "status/DeviceList.h"

#include "DWStatusCodes.h"
#include "UsbAdapterLight.h"

#include "platform/DeviceTree.h"

#include <algorithm>
#include <cctype>
#include <cstring>

using tracelog::TraceCall;
using tracelog::TraceInt;
using tracelog::TraceString;
using udw::trimmed;

namespace
{

// Turns the SDK's drive paths into Device records keyed by USB serial and keeps one SDK session on
// one of them, the active device. RefreshDeviceList fills devices_; OpenSession and CloseSession
// change the session flag, the handle and activeDevice_ together. GetDeviceList learns the drive
// letters from the UsbAdapterLight watcher, and SetActiveDevice and the mount points then look
// them up in the records. A record's generation, compared with sessionGeneration_, tells a live
// session from one opened before the drive was re-plugged.
constexpr unsigned kNameBufferSize = 4096;
constexpr unsigned kNameBufferLength = 4095;
constexpr unsigned kLetterBufferSize = 50;

std::string upper(std::string text)
{
    // toupper is undefined for negative values, so each byte goes through unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Expects characters that fit in one byte; the cast keeps just the low one.
std::string narrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out += static_cast<char>(c);
    return out;
}

// "\\?\hid#vid_1e1d&pid_6000#SER&0#{...}" -> "HID\VID_1E1D&PID_6000\SER&0".
std::string instanceIdOfPath(const std::string& sdkPath)
{
    const auto brace = sdkPath.find('{');
    // Four characters are the "\\?\" prefix. A path without a brace yields an empty id, which
    // UsbSerialOfSdkPath answers with an empty serial.
    if (sdkPath.size() <= 4 || brace == std::string::npos)
        return {};
    // Searching back from the brace finds the '#' that ends the instance id; the earlier ones
    // separate its parts and become backslashes below.
    const auto hash = sdkPath.rfind('#', brace);
    // With a '#' at index 0 to 3, the unsigned hash - 4 below would wrap around.
    if (hash == std::string::npos || hash < 4)
        return {};
    std::string id = upper(sdkPath.substr(4, hash - 4));
    std::replace(id.begin(), id.end(), '#', '\\');
    return id;
}

// Depth-first search below node, which is not compared itself. The id must already be upper case,
// since only the tree's side is converted here.
bool subtreeHolds(platform::DeviceTree& tree, platform::DevInst node, const std::string& id, int depth = 0)
{
    // Bounds the recursion: depth 0 compares the children, depth 64 the nodes 65 levels down, and
    // anything deeper counts as not found.
    if (depth > 64)
        return false;
    for (platform::DevInst child = tree.firstChild(node); child != platform::kNoDevInst;
         child = tree.nextSibling(child))
    {
        if (upper(tree.deviceId(child)) == id || subtreeHolds(tree, child, id, depth + 1))
            return true;
    }
    return false;
}

} // namespace

DeviceWrapperVega::DeviceWrapperVega()
{
    WrapperSettings settings = WrapperSettings::Load();
    defaultAdminPassword_ = settings.defaultAdminPassword;
    defaultUserPassword_ = settings.defaultUserPassword;
    adminSuffix_ = settings.adminSuffix;
}

// The session is closed while sdk_ and its worker still exist, and activeDevice_ is cleared before
// the records it points into are freed.
DeviceWrapperVega::~DeviceWrapperVega()
{
    if (sessionOpen_)
        CloseSession();
    CloseCdUnit();
    if (watcher_)
    {
        // Goes on until ReleaseInstance answers 0 or less, not just once for the Instance call in
        // Watcher.
        while (UsbAdapterLight::ReleaseInstance() > 0)
        {
        }
        watcher_ = nullptr;
    }
    activeDevice_ = nullptr;
    devices_.clear();
    // The password buffers wipe themselves; the SDK worker stops with sdk_.
}

int DeviceWrapperVega::GetWrapperType()
{
    return kWrapperType;
}

unsigned short DeviceWrapperVega::GetVendorId()
{
    return kVendorId;
}

unsigned short DeviceWrapperVega::GetProductId()
{
    return kProductId;
}

const char* DeviceWrapperVega::GetVendorName()
{
    return "Tovarel";
}

const char* DeviceWrapperVega::GetProductName()
{
    return "Bastyn HDD";
}

int DeviceWrapperVega::GetMinPasswordLength()
{
    return kMinPasswordLength;
}

int DeviceWrapperVega::GetMaxPasswordLength()
{
    return kMaxPasswordLength;
}

DWStatusPtr DeviceWrapperVega::Reserved22(std::uint32_t, std::uint32_t)
{
    return udw::makeStatus();
}

// Answers an empty handle, where Reserved22 answers a success status, so a caller must test the
// handle before using it.
DWStatusPtr DeviceWrapperVega::Reserved23(std::uint32_t)
{
    return DWStatusPtr();
}

DWStatusPtr DeviceWrapperVega::Reserved24(std::uint32_t)
{
    return DWStatusPtr();
}

std::uint32_t DeviceWrapperVega::Reserved27()
{
    return 0;
}

DWStatusPtr DeviceWrapperVega::Reserved33(std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::Reserved34(std::uint32_t)
{
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::Reserved36(std::uint32_t)
{
    return DWStatusPtr();
}

UsbAdapterLight* DeviceWrapperVega::Watcher()
{
    if (!watcher_)
        watcher_ = UsbAdapterLight::Instance();
    return watcher_;
}

DWStatusPtr DeviceWrapperVega::GetSdkDeviceNames(std::vector<std::string>& names)
{
    // One byte more than the length told to the SDK, so the zero-filled buffer still ends in a
    // zero when that length is used up.
    std::vector<char> buffer(kNameBufferSize, 0);
    unsigned length = kNameBufferLength;
    // A positive answer, the drive count when the paths do not fit, is a failure here too; no
    // larger buffer is tried.
    if (sdk_.Tov_enumerateDevices(buffer.data(), &length) != 0)
        return udw::makeStatus(UDW_E_DEVICE_ENUMERATION,
                               "DWVega: GetSdkDeviceNames: EnumerateDevices failed");
    if (length == 0)
        TraceCall(0, "No devices found by the SDK");
    names.clear();
    unsigned offset = 0;
    // Runs to the fixed bound and not to length, which counts UTF-16 bytes. With "ab", 0, "cd", 0,
    // 0 the names start at offsets 0 and 3; the zero-filled rest then gives empty names, which are
    // dropped.
    while (offset < kNameBufferLength)
    {
        const char* start = buffer.data() + offset;
        const std::size_t size = ::strnlen(start, kNameBufferLength - offset);
        const std::string name = trimmed(std::string(start, size));
        if (!name.empty())
            names.push_back(name);
        offset += static_cast<unsigned>(size) + 1;
    }
    return udw::makeStatus();
}

// Finds the USB device that has the path's HID instance somewhere below it and takes the part
// after the last backslash of its id: "USB\VID_1E1D&PID_6000\123" gives "123". An empty answer
// means the serial is unknown.
std::string DeviceWrapperVega::UsbSerialOfSdkPath(const std::string& sdkPath)
{
    const std::string id = instanceIdOfPath(sdkPath);
    if (id.empty())
        return {};
    platform::DeviceTree& tree = platform::DeviceTree::instance();
    std::vector<platform::DeviceInterface> usbDevices;
    if (!tree.listInterfaces(platform::InterfaceClass::UsbDevice, usbDevices))
        return {};
    for (const platform::DeviceInterface& usb : usbDevices)
    {
        if (!subtreeHolds(tree, usb.instance, id))
            continue;
        const std::string usbId = tree.deviceId(usb.instance);
        const auto slash = usbId.rfind('\\');
        return slash == std::string::npos ? std::string() : usbId.substr(slash + 1);
    }
    return {};
}

// Matches the SDK's current paths to records by serial, marks absent drives, finds the active
// device again and reopens a stale session. A failed enumeration returns before any record is
// changed.
DWStatusPtr DeviceWrapperVega::RefreshDeviceList()
{
    // The handle out owns the object; result only gives access to Merge and Fail while out lives.
    // The methods below use the same pair.
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);

    std::string activeSerial;
    const bool hadActive = activeDevice_ && sessionOpen_;
    if (hadActive)
    {
        activeSerial = activeDevice_->serial;
        TraceCall(0, "RefreshDeviceList activeDeviceSerial :", {TraceString("serial", activeSerial.c_str())});
    }
    else
        TraceCall(0, "RefreshDeviceList : active device is NULL or session is closed :",
                  {TraceInt("handle", sessionHandle_)});

    std::vector<std::string> names;
    result->Merge(GetSdkDeviceNames(names));
    if (!result->IsOk())
    {
        result->Fail(UDW_E_INIT, "DWVega: RefreshDeviceList: GetSdkDeviceNames failed");
        return out;
    }
    sdkDeviceNames_ = names;

    std::vector<Device*> seen;
    {
        // Each path's serial is a walk of the USB devices' subtrees: one reading
        // of the tree serves them all.
        const platform::DeviceTree::Walk walk(platform::DeviceTree::instance());
        for (const std::string& path : names)
        {
            const std::string serial = UsbSerialOfSdkPath(path);
            TraceCall(0, "RefreshDeviceList device serial :", {TraceString("serial", serial.c_str())});
            // Without a serial there is nothing to match by: no record is made, and a known drive
            // whose serial cannot be read counts as absent in this refresh.
            if (serial.empty())
                continue;
            Device* record = nullptr;
            for (const auto& candidate : devices_)
                if (!candidate->serial.empty() && candidate->serial == serial)
                {
                    record = candidate.get();
                    break;
                }
            if (!record)
            {
                devices_.push_back(std::make_unique<Device>());
                record = devices_.back().get();
                record->serial = serial;
                record->sdkPath = path;
            }
            else if (!record->present || record->sdkPath != path)
            {
                // The drive left the bus and came back, perhaps under another
                // path: what was learnt of its last coming no longer holds.
                record->sdkPath = path;
                record->publicLetter = -1;
                record->secureLetter = -1;
                // If the session was opened on this record at generation 0, the count is now 1 and
                // no longer equals sessionGeneration_, which marks that session as dead.
                ++record->generation;
            }
            seen.push_back(record);
        }
    }
    // A drive that is gone keeps its record and its letters until it comes back.
    for (const auto& record : devices_)
        record->present = std::find(seen.begin(), seen.end(), record.get()) != seen.end();

    if (hadActive && !devices_.empty())
    {
        activeDevice_ = nullptr;
        for (const auto& record : devices_)
            if (record->serial == activeSerial)
            {
                activeDevice_ = record.get();
                break;
            }
    }
    // A drive pulled and plugged back between two refreshes keeps its path,
    // but the session's handle died with its earlier coming: a session that
    // cannot even tell the lock state is taken for such a one.
    if (sessionOpen_ && activeDevice_ && activeDevice_->present &&
        activeDevice_->generation == sessionGeneration_ && ReadLockState() == LockState::Unknown)
        ++activeDevice_->generation;
    // Has to come last, once the active device and its generation are settled. A reopening that
    // fails shows in sessionOpen_ and activeDevice_, not in the returned status.
    ReopenStaleSession();
    return out;
}

void DeviceWrapperVega::ReopenStaleSession()
{
    if (!sessionOpen_ || !activeDevice_ || activeDevice_->generation == sessionGeneration_)
        return;
    // The session's handle belongs to the drive's earlier coming and is dead.
    Device* record = activeDevice_;
    TraceCall(0, "OpenSession : reopening the session of a re-plugged drive",
              {TraceInt("handle", sessionHandle_)});
    // The answer is ignored because the handle is dead anyway. CloseSession would keep the old
    // state after a failed close, and OpenSession would then give up.
    sdk_.Tov_closeSession(sessionHandle_);
    // Cleared before the call below, so that OpenSession takes neither its nothing-to-do path nor
    // its close-first path; record still holds the drive.
    sessionOpen_ = false;
    sessionHandle_ = -1;
    activeDevice_ = nullptr;
    OpenSession(record);
}

// The record must not be null and must outlive the session, since activeDevice_ keeps the pointer.
// The same drive in the same generation is a success with nothing done; otherwise an old session
// is closed first.
DWStatusPtr DeviceWrapperVega::OpenSession(Device* record)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (sessionOpen_)
    {
        TraceCall(0,
                  "OpenSession - A session is already open. hande: ", {TraceInt("handle", sessionHandle_)});
        if (activeDevice_ && !activeDevice_->serial.empty() && activeDevice_->serial == record->serial &&
            activeDevice_->generation == sessionGeneration_)
        {
            TraceCall(0, "OpenSession - nothing to do. handle: ", {TraceInt("handle", sessionHandle_)});
            return out;
        }
    }
    if (sessionHandle_ >= 0)
    {
        TraceCall(0, "OpenSession : Closing old session.");
        result->Merge(CloseSession());
        // If the old session cannot be closed, it and its active device stay as they were and the
        // new drive is not opened.
        if (!result->IsOk())
            return out;
    }
    TraceCall(0, "OpenSession", {TraceString("devname", record->sdkPath.c_str())});
    const int handle = sdk_.Tov_openSession(record->sdkPath.c_str());
    // 0 is a valid session number, so only negative answers fail. When an old session was closed
    // above, a failure here leaves no active device.
    if (handle < 0)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: OpenSession: invalid handle");
        return out;
    }
    sessionHandle_ = handle;
    sessionOpen_ = true;
    activeDevice_ = record;
    sessionGeneration_ = record->generation;
    return out;
}

DWStatusPtr DeviceWrapperVega::CloseSession()
{
    // Having nothing open counts as success.
    if (!sessionOpen_ || sessionHandle_ < 0)
        return udw::makeStatus();
    TraceCall(0, "CloseSession - session will be closed ", {TraceInt("handle", sessionHandle_)});
    // The state is cleared only after the SDK confirmed the close; on failure the handle stays, so
    // closing can be tried again.
    if (sdk_.Tov_closeSession(sessionHandle_) != 0)
        return udw::makeStatus(UDW_E_FAILURE, "DWVega: CloseSession: unable to close session");
    sessionOpen_ = false;
    sessionHandle_ = -1;
    activeDevice_ = nullptr;
    return udw::makeStatus();
}

// Opens the records one after another, each OpenSession closing the one before, and stops at the
// drive whose public letter is path[0]. Without a match the loop ends on the last record. The
// returned code is that of the last step merged, while the messages of all steps are kept.
DWStatusPtr DeviceWrapperVega::Init(const char* path)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    result->Merge(RefreshDeviceList());
    if (!result->IsOk())
        return out;
    for (const auto& record : devices_)
    {
        result->Merge(OpenSession(record.get()));
        if (path && path[0] && record->publicLetter == path[0])
            break;
    }
    return out;
}

DWStatusPtr DeviceWrapperVega::GetDeviceList(IDeviceList** out)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr status(result);
    result->Merge(RefreshDeviceList());
    if (!result->IsOk())
        return status;
    auto list = std::make_unique<DeviceList>();
    for (const auto& record : devices_)
    {
        std::string letters;
        // Plain char may be unsigned, where -1 would read as 255; the cast keeps an unknown letter
        // below zero.
        if (static_cast<signed char>(record->publicLetter) > 0)
            letters += record->publicLetter;
        // Below 1 covers both not learnt (-1) and none found (0), so a drive without letters is
        // looked up again at each call.
        if (static_cast<signed char>(record->secureLetter) < 1)
        {
            TraceCall(0, "GetDeviceList we received only one letter ");
            UsbAdapterLight* watcher = Watcher();
            watcher->Refresh(true, nullptr);
            std::wstring serial(record->serial.begin(), record->serial.end());
            // This also moves the watcher's selection, which GetSerial reads.
            watcher->SelectDeviceByModel(kVendorId, kProductId, serial);
            wchar_t found[kLetterBufferSize] = {};
            const unsigned count = watcher->GetSelectedDeviceLetters(found, kLetterBufferSize);
            if (count == 0)
            {
                record->publicLetter = 0;
                record->secureLetter = 0;
            }
            else
            {
                letters += static_cast<char>(found[0]);
                // The first letter found is taken as the secure one and the second, if there is
                // one, as the public one: "FE" gives secure F and public E.
                record->secureLetter = static_cast<char>(found[0]);
                record->publicLetter = count > 1 ? static_cast<char>(found[1]) : 0;
            }
        }
        else
            letters += record->secureLetter;
        // A drive without letters is left out, so list indexes need not match those of devices_.
        if (!letters.empty())
            list->Add(letters);
    }
    // The caller owns the list from here on. With a null out it is destroyed on return, but the
    // letters stay in the records; after a failed refresh *out is not written.
    if (out)
        *out = list.release();
    return status;
}

// Compares with the letters already in the records, without a refresh and with case mattering;
// either letter of a drive selects it.
DWStatusPtr DeviceWrapperVega::SetActiveDevice(char letter)
{
    for (const auto& record : devices_)
        if (record->publicLetter == letter || record->secureLetter == letter)
            return OpenSession(record.get());
    return udw::makeStatus(UDW_E_FAILURE, "DWVega: SetActiveDevice: Device with this letter not recognized");
}

// 0 means no active device or one without a public letter; -1 comes back while its letters are not
// learnt.
char DeviceWrapperVega::GetActiveDevice()
{
    return activeDevice_ ? activeDevice_->publicLetter : 0;
}

DWStatusPtr DeviceWrapperVega::MountPoint(bool secure, char* out, int* outLength)
{
    const char* name = secure ? "GetSecurityMountPoint" : "GetPublicMountPoint";
    const std::string prefix = std::string("DWVega: ") + name + ": ";
    if (!activeDevice_)
        return udw::makeStatus(UDW_E_CD_PARTITION_NOT_FOUND, (prefix + "no active device").c_str());
    const char letter = secure ? activeDevice_->secureLetter : activeDevice_->publicLetter;
    if (static_cast<signed char>(letter) < 1)
        return udw::makeStatus(UDW_E_CD_PARTITION_NOT_FOUND, (prefix + "drive letter not known yet").c_str());
    constexpr int kNeeded = 3;
    // *outLength is the capacity on entry and the needed size on return: with 2, or with a null
    // out, the call fails and stores 3, so a caller can ask for the size first.
    if (!out || !outLength || *outLength < kNeeded)
    {
        if (outLength)
            *outLength = kNeeded;
        return udw::makeStatus(UDW_E_FAILURE, (prefix + "buffer too small").c_str());
    }
    out[0] = letter;
    out[1] = ':';
    out[2] = 0;
    *outLength = kNeeded;
    return udw::makeStatus();
}

DWStatusPtr DeviceWrapperVega::GetPublicMountPoint(char* out, int* outLength)
{
    return MountPoint(false, out, outLength);
}

DWStatusPtr DeviceWrapperVega::GetSecurityMountPoint(char* out, int* outLength)
{
    return MountPoint(true, out, outLength);
}

// While there is no watcher yet, a call creates it, refreshes and selects the active device; with
// one in place it reads the current selection as it stands. Null is answered only when the watcher
// cannot be had.
const char* DeviceWrapperVega::GetSerial()
{
    TraceCall(0, "GetSerial using USBLight ");
    if (!watcher_)
    {
        TraceCall(0, "GetSerial using USBLight : USB Adapter is NULL, we will initialize it. ");
        UsbAdapterLight* watcher = Watcher();
        if (!watcher)
        {
            TraceCall(0, "GetSerial using USBLight : USB Adapter is NULL, failed to initialize. ");
            return nullptr;
        }
        watcher->Refresh(true, nullptr);
        RefreshDeviceList();
        if (activeDevice_)
        {
            // Going through unsigned char turns a letter still at -1 into 255 instead of a
            // sign-extended wide value.
            watcher->SelectDevice(
                static_cast<wchar_t>(static_cast<unsigned char>(activeDevice_->publicLetter)));
            TraceCall(0, "GetSerial using USBLight active device was set");
        }
        else
            TraceCall(0, "GetSerial using USBLight active device is NULL");
    }
    TraceCall(0, "GetSerial using USBLight : USB Adapter initialized. ");
    const std::string serial = narrow(watcher_->GetSelectedDeviceSerial());
    TraceCall(0, "GetSerial using USBLight serial number :  ", {TraceString("serial", serial.c_str())});
    // Callers never free the text; one copy per distinct serial keeps the
    // memory bounded and every pointer handed out valid.
    auto kept = std::find(serialTexts_.begin(), serialTexts_.end(), serial);
    if (kept == serialTexts_.end())
    {
        serialTexts_.push_back(serial);
        // The insertion may invalidate kept, so the new text is reached from the end.
        kept = std::prev(serialTexts_.end());
    }
    TraceCall(0,
              "GetSerial using USBLight serial number returned:  ", {TraceString("serial", kept->c_str())});
    return kept->c_str();
}
