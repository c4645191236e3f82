// The drive watcher's state, its model rebuilds and selection, and the rounds
// of listener calls for broadcasts of the host.
#include "UsbAdapterLightPrivate.h"

#include "DeviceChangeWindow.h"
#include "UsbDeviceEnumerator.h"

#include "platform/Clock.h"
#include "platform/SystemVersion.h"

#include <QThread>

#include <algorithm>
#include <cwctype>

namespace
{

using usbadapter::upperLetter;

// If all five tries fail, the pauses alone hold the calling thread for 2.5 seconds, on top of the
// rebuilds.
constexpr int kRefreshTries = 5;
constexpr unsigned kRefreshPauseMs = 500;

std::mutex& singletonMutex()
{
    // Built on first use, so a caller that runs during static initialisation still finds a
    // constructed mutex.
    static std::mutex m;
    return m;
}

// Read and written under singletonMutex. It is null before the first AddRef and again after the
// last Release.
UsbAdapterLightPrivate* singleton = nullptr;

// A host whose version cannot be read counts as 5.0, the oldest one the
// watcher knows.
platform::WindowsVersion hostVersion()
{
    platform::WindowsVersion version;
    if (!platform::SystemVersion::instance().windowsVersion(version))
        version = platform::WindowsVersion{5, 0};
    return version;
}

bool vistaOrLater(const platform::WindowsVersion& v)
{
    return v.major > 5;
}

bool windows8OrLater(const platform::WindowsVersion& v)
{
    // Windows 8 is version 6.2, so 6.1 answers false, while 10.0 passes on its major number alone.
    return v.major > 6 || (v.major == 6 && v.minor > 1);
}

#ifdef TBM_USBADAPTER_SELECT_BY_MODEL
bool equalNoCase(const std::wstring& a, const std::wstring& b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}
#endif

} // namespace

// The count lives under the singleton's own mutex, never under the watcher's
// lock: a sink runs with that lock held and may call the facade, which takes
// a reference, while another thread's facade call holds the singleton's mutex.
// Taking the watcher's lock here would let the two wait for each other.
UsbAdapterLightPrivate* UsbAdapterLightPrivate::AddRef()
{
    std::lock_guard<std::mutex> guard(singletonMutex());
    // The constructor runs with this mutex held. It is not recursive, so nothing the constructor
    // does may call AddRef or the facade on the same thread.
    if (!singleton)
        singleton = new UsbAdapterLightPrivate();
    ++singleton->refCount_;
    return singleton;
}

int UsbAdapterLightPrivate::Release()
{
    // The watcher is deleted after the mutex is released, because its destructor takes lock_ and
    // the two must not be held together here. The pointer is cleared first, so a thread calling
    // AddRef meanwhile gets a new watcher rather than the dying one.
    UsbAdapterLightPrivate* doomed = nullptr;
    {
        std::lock_guard<std::mutex> guard(singletonMutex());
        if (!singleton)
            return 0;
        if (--singleton->refCount_ > 0)
            return singleton->refCount_;
        singleton->refCount_ = 0;
        doomed = singleton;
        singleton = nullptr;
    }
    delete doomed;
    return 0;
}

// Delegating reads the host version once, so both version flags come from the same answer.
UsbAdapterLightPrivate::UsbAdapterLightPrivate() : UsbAdapterLightPrivate(hostVersion()) {}

UsbAdapterLightPrivate::UsbAdapterLightPrivate(const platform::WindowsVersion& version)
    : vista_(vistaOrLater(version)), windows8_(windows8OrLater(version))
{
    window_ = new usbadapter::DeviceChangeWindow(this);
    // Without a window the watcher still serves direct calls, but arrivals and removals are then
    // not posted to the listeners.
    if (!window_->Subscribe())
    {
        delete window_;
        window_ = nullptr;
    }
    listeners_.push_back(this);
}

UsbAdapterLightPrivate::~UsbAdapterLightPrivate()
{
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        RemoveListener(this);
    }
    if (window_)
    {
        window_->Detach();
        // A window must die on its own thread; one posted message may still
        // be queued there, and Detach made it harmless.
        if (window_->thread() == QThread::currentThread())
            delete window_;
        else
            window_->deleteLater();
        window_ = nullptr;
    }
    listeners_.clear();
}

QObject* UsbAdapterLightPrivate::Window() const
{
    return window_;
}

void UsbAdapterLightPrivate::DeviceArrived(DEVICEHANDLE)
{
    RefreshWithRetries();
}

void UsbAdapterLightPrivate::DeviceRemoved(DEVICEHANDLE hDeviceHandle)
{
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // The handle carries a drive letter. Forgetting the selected letter before the rebuild
        // keeps Refresh from looking for a volume that has just gone.
        if (selectedDevice_ >= 0 && upperLetter(static_cast<wchar_t>(hDeviceHandle)) == selectedLetter_)
            ClearSelection();
    }
    RefreshWithRetries();
}

bool UsbAdapterLightPrivate::DeviceQueryRemove(DEVICEHANDLE)
{
    return true;
}

void UsbAdapterLightPrivate::DeviceChanged(DEVICEHANDLE) {}

void UsbAdapterLightPrivate::RefreshWithRetries()
{
    {
        // The lock covers just this test. It must be free during the pauses below, so that other
        // threads can query the watcher between tries.
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (rescanSuspended_)
            return;
    }
    // The host may still be settling the units of a drive that just came or
    // went; a later try usually sees the whole drive.
    platform::Clock& clock = platform::Clock::instance();
    for (int attempt = 0; attempt < kRefreshTries; ++attempt)
    {
        // A remembered letter that has vanished makes one try fail, and SelectDevice clears it.
        // The next try then starts without a letter and can succeed, even with no drive selected.
        if (Refresh(true, nullptr))
            return;
        clock.sleepMs(kRefreshPauseMs);
    }
}

void UsbAdapterLightPrivate::ClearSelection()
{
    selectedLetter_ = 0;
    // The getters test this index alone, so -1 here is what makes them answer empty or 0.
    selectedDevice_ = -1;
    selectedDisk_ = -1;
    selectedVolume_ = -1;
}

bool UsbAdapterLightPrivate::EnumerateDevices()
{
    usbadapter::UsbDeviceEnumerator enumerator(vista_, windows8_);
    return enumerator.Enumerate(model_);
}

bool UsbAdapterLightPrivate::Refresh(bool rescan, ISimpleDeviceNotification* sink)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (rescan)
    {
        // These indexes point into the model about to be rebuilt, so they go first, and a failed
        // enumeration leaves nothing selected. The letter stays, because it is what finds the same
        // drive again in the new model.
        selectedDevice_ = -1;
        selectedDisk_ = -1;
        selectedVolume_ = -1;
        if (!EnumerateDevices())
            return false;
    }

    if (selectedLetter_ != 0)
    {
        if (!SelectDevice(selectedLetter_))
            return false;
    }
    else if (model_.devices.size() == 1 && !model_.devices.front().disks.empty())
    {
        // A drive is picked unasked only when it is the sole one known; with two drives and no
        // remembered letter nothing is selected, and the refresh still succeeds.
        const usbadapter::DiskRecord& disk = model_.devices.front().disks.front();
        if (disk.volumes.empty())
        {
            if (!SelectDevice(disk.entry.letter))
                return false;
        }
        else
        {
            // The CD partition is never the drive's identity; a drive that
            // shows only CD volumes stays unselected.
            for (const usbadapter::VolumeRecord& volume : disk.volumes)
            {
                if (volume.entry.driveType != platform::DriveType::CdRom)
                {
                    if (!SelectDevice(volume.entry.letter))
                        return false;
                    break;
                }
            }
        }
    }

    // The sink is called with lock_ held, and the loops walk model_ itself. A sink may query or
    // select on this thread, but it must not ask for a rescan, which would change the lists under
    // the loops.
    if (sink)
    {
        for (const usbadapter::UsbDeviceRecord& device : model_.devices)
            for (const usbadapter::DiskRecord& disk : device.disks)
                for (wchar_t letter : disk.letters())
                    sink->DeviceArrived(upperLetter(letter));
    }
    return true;
}

bool UsbAdapterLightPrivate::SelectDevice(wchar_t letter)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const wchar_t wanted = upperLetter(letter);
    for (std::size_t d = 0; d < model_.devices.size(); ++d)
    {
        const usbadapter::UsbDeviceRecord& device = model_.devices[d];
        for (std::size_t k = 0; k < device.disks.size(); ++k)
        {
            const usbadapter::DiskRecord& disk = device.disks[k];
            // It stays -1 for a unit matched by its own letter, and that value is stored as the
            // selected volume.
            int volumeMatch = -1;
            if (disk.volumes.empty())
            {
                // The unit's own letter counts only while it has no volumes; once it has some,
                // theirs alone are compared.
                if (upperLetter(disk.entry.letter) != wanted)
                    continue;
            }
            else
            {
                for (std::size_t v = 0; v < disk.volumes.size() && volumeMatch < 0; ++v)
                    if (upperLetter(disk.volumes[v].entry.letter) == wanted)
                        volumeMatch = static_cast<int>(v);
                if (volumeMatch < 0)
                    continue;
            }
            selectedDevice_ = static_cast<int>(d);
            selectedDisk_ = static_cast<int>(k);
            selectedVolume_ = volumeMatch;
            selectedLetter_ = wanted;
            return true;
        }
    }
    // A failed search also drops the earlier selection, letter included, so callers cannot go on
    // reading the previous drive.
    ClearSelection();
    return false;
}

#ifdef TBM_USBADAPTER_SELECT_BY_MODEL
bool UsbAdapterLightPrivate::SelectDeviceByModel(std::uint16_t vendorId, std::uint16_t productId,
                                                 const std::wstring& deviceId)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (std::size_t d = 0; d < model_.devices.size(); ++d)
    {
        const usbadapter::UsbDeviceRecord& device = model_.devices[d];
        if (vendorId != 0 && vendorId != device.vendorId)
            continue;
        if (productId != 0 && productId != device.productId)
            continue;
        if (!deviceId.empty() && !equalNoCase(deviceId, device.serial))
            continue;
        if (device.disks.empty())
            continue;
        // The drive is selected before its volumes are checked, so after a false answer for a unit
        // without a volume the serial number and ids are still available.
        selectedDevice_ = static_cast<int>(d);
        selectedDisk_ = 0;
        selectedVolume_ = -1;
        const usbadapter::DiskRecord& disk = device.disks.front();
        if (disk.volumes.empty())
            return false;
        selectedVolume_ = 0;
        selectedLetter_ = upperLetter(disk.volumes.front().entry.letter);
        return true;
    }
    ClearSelection();
    return false;
}
#endif

std::wstring UsbAdapterLightPrivate::GetSelectedDeviceSerial()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The index fits the model because both change under lock_, which is held here.
    return selectedDevice_ >= 0 ? model_.devices[selectedDevice_].serial : std::wstring();
}

unsigned UsbAdapterLightPrivate::GetSelectedDeviceLetters(wchar_t* buffer, unsigned size)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (selectedDevice_ < 0)
        return 0;
    // Letters come from all units of the selected drive, not just the selected one.
    std::vector<wchar_t> letters;
    for (const usbadapter::DiskRecord& disk : model_.devices[selectedDevice_].disks)
        for (wchar_t letter : disk.letters())
            letters.push_back(upperLetter(letter));
    // The answer is the full count, even for a null or short buffer, so a caller can ask for the
    // size first. With three letters, size 4 gets them and a NUL, size 3 gets them without one,
    // and size 2 gets two letters while the answer is still 3.
    const unsigned count = static_cast<unsigned>(letters.size());
    if (buffer)
    {
        if (count < size)
        {
            std::copy(letters.begin(), letters.end(), buffer);
            buffer[count] = 0;
        }
        else
        {
            std::copy(letters.begin(), letters.begin() + size, buffer);
        }
    }
    return count;
}

std::uint16_t UsbAdapterLightPrivate::GetSelectedDeviceVid()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return selectedDevice_ >= 0 ? model_.devices[selectedDevice_].vendorId : 0;
}

std::uint16_t UsbAdapterLightPrivate::GetSelectedDevicePid()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return selectedDevice_ >= 0 ? model_.devices[selectedDevice_].productId : 0;
}

void UsbAdapterLightPrivate::AddListener(ISimpleDeviceNotification* listener)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Duplicates are kept: a listener added twice is called twice in a round, and one
    // RemoveListener call removes both entries.
    listeners_.push_back(listener);
}

void UsbAdapterLightPrivate::RemoveListener(ISimpleDeviceNotification* listener)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (std::size_t i = 0; i < listeners_.size();)
    {
        if (listeners_[i] != listener)
        {
            ++i;
            continue;
        }
        // The index is not advanced after an erase, since the next entry has moved into this
        // place.
        listeners_.erase(listeners_.begin() + static_cast<std::ptrdiff_t>(i));
        // Take a round at position 2. Removing entry 1 or 2 moves it to 1, and the round's own
        // increment then brings it to 2, where the former entry 3 now stands. Removing entry 3
        // leaves the position alone.
        for (std::ptrdiff_t* position : rounds_)
            if (static_cast<std::ptrdiff_t>(i) <= *position)
                --*position;
    }
}

void UsbAdapterLightPrivate::SetRescanSuspended(bool suspended)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    rescanSuspended_ = suspended;
}

bool UsbAdapterLightPrivate::OnDeviceChange(const platform::VolumeBroadcast& broadcast)
{
    // Changes of the medium in a drive and network volumes are passed over; true lets the host
    // carry on.
    if (broadcast.deviceType != platform::kDeviceTypeVolume ||
        (broadcast.flags & (platform::volumeflags::kMedia | platform::volumeflags::kNet)))
        return true;

    std::vector<DEVICEHANDLE> letters;
    // Bit 0 stands for A, so a mask of 0x18 has bits 3 and 4 set and gives D and E.
    for (unsigned bit = 0; bit < 26; ++bit)
        if (broadcast.unitMask & (1u << bit))
            letters.push_back(static_cast<DEVICEHANDLE>('A' + bit));

    const auto event = static_cast<std::uint32_t>(broadcast.event);
    switch (broadcast.event)
    {
    case platform::DeviceEvent::Arrival:
    case platform::DeviceEvent::RemoveComplete:
        // Rebuilding the model can take seconds; the broadcast must return at
        // once, so the listeners hear of it from the event loop.
        if (window_)
            for (DEVICEHANDLE letter : letters)
                window_->PostNotify(event, letter);
        return true;
    case platform::DeviceEvent::QueryRemove:
        // This event cannot be posted like the others, because the host waits for the answer. The
        // listeners are called directly, and the first refusal also skips the remaining letters.
        for (DEVICEHANDLE letter : letters)
            if (!NotifyListeners(event, letter))
                return false;
        return true;
    default:
        return true;
    }
}

bool UsbAdapterLightPrivate::NotifyListeners(std::uint32_t event, DEVICEHANDLE letter)
{
    // Clearing bit 0x20 makes an ASCII letter upper case: 0x65 (e) becomes 0x45 (E).
    const DEVICEHANDLE handle = letter & 0xFFDF;
    const auto kind = static_cast<platform::DeviceEvent>(event);
    if (kind != platform::DeviceEvent::Arrival && kind != platform::DeviceEvent::RemoveComplete &&
        kind != platform::DeviceEvent::QueryRemove)
        return true;

    // The list is read under the lock, one entry at a time, and each listener
    // is called without it: another thread may register listeners meanwhile,
    // and a listener may call back into the watcher or run an event loop.
    std::ptrdiff_t position = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // The list now holds the address of a local variable, so every way out of the loop has to
        // reach the erase at the end.
        rounds_.push_back(&position);
    }
    bool result = true;
    for (;;)
    {
        ISimpleDeviceNotification* listener = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(lock_);
            // Removing the first entry before this read can leave -1, which would become a huge
            // index in the cast below.
            if (position < 0)
                position = 0;
            // The size is read afresh on each pass, so a listener added during the round is still
            // reached by it.
            if (static_cast<std::size_t>(position) >= listeners_.size())
                break;
            listener = listeners_[static_cast<std::size_t>(position)];
        }
        bool answer = true;
        switch (kind)
        {
        case platform::DeviceEvent::Arrival:
            listener->DeviceArrived(handle);
            break;
        case platform::DeviceEvent::RemoveComplete:
            listener->DeviceRemoved(handle);
            break;
        default:
            // Other events have already returned above, so the default case is the query-remove,
            // the one event whose answer counts.
            answer = listener->DeviceQueryRemove(handle);
            break;
        }
        if (!answer)
        {
            result = false;
            break;
        }
        // RemoveListener changes position from other threads under this lock, so the increment
        // needs it too.
        std::lock_guard<std::recursive_mutex> lock(lock_);
        ++position;
    }
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The entry is found by its address rather than taken from the end, because rounds on
    // different threads may finish in another order than they began.
    rounds_.erase(std::find(rounds_.begin(), rounds_.end(), &position));
    return result;
}
