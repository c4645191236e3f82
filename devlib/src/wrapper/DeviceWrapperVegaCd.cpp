// The wrapper's virtual-CD writing over SCSI pass-through and the formatting of
// the secure partition: the volume service's format first, the host's format
// command after.
#include "wrapper/DeviceWrapperVega.h"
#include "wrapper/WrapperText.h"

#include "log/TraceLog.h"
#include "scsi/ScsiTransport.h"
#include "status/DWStatus.h"

#include "DWStatusCodes.h"
#include "UsbAdapterLight.h"

#include "platform/SystemErrors.h"
#include "platform/VolumeControl.h"
#include "platform/Volumes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

using tracelog::TraceCall;
using tracelog::TraceInt;
using tracelog::TraceString;
using udw::trimmed;

namespace
{

// Burns an image to the virtual CD unit and formats the secure partition. A burn keeps the
// callback in members, lets InitDevice find and open the unit, sends the image through
// WriteBlockToCDROM and closes the unit again. The two share cdHandleIndex_, where -1 means that
// no unit is open, so the search must come before the write. A format first asks the volume
// service and turns to the host's command only when that failed and the active device confirms the
// drive.
constexpr unsigned kScanListBytes = 5000;
constexpr unsigned kLetterBufferSize = 50;

// "E:" (or "E:\") -> "E:"; empty for anything else.
std::string driveText(const wchar_t* drive)
{
    if (!drive)
        return {};
    std::wstring text(drive);
    // "E:\" has three characters; without its slash it passes the two-character test below.
    if (text.size() == 3 && (text[2] == L'\\' || text[2] == L'/'))
        text.pop_back();
    // The 0x7F bound comes before isalpha, which is undefined for values outside the range of
    // unsigned char.
    if (text.size() != 2 || text[1] != L':' || text[0] > 0x7F || !std::isalpha(static_cast<int>(text[0])))
        return {};
    // Upper case matters because FormatPartition compares this text exactly with the secure
    // drive's: "e:\" becomes "E:".
    return std::string(1, static_cast<char>(std::toupper(static_cast<int>(text[0])))) + ":";
}

} // namespace

// Resetting the index to -1 makes a second call harmless: an entry is closed once.
void DeviceWrapperVega::CloseCdUnit()
{
    if (cdHandleIndex_ >= 0)
        ScsiTransport::close(cdHandleIndex_);
    cdHandleIndex_ = -1;
}

// Hands its finding over in cdHandleIndex_, not in the status. A scanned name is matched to a
// volume by its DOS device, then to the active device by drive letter: "\\.\CdRom1" fits the
// volume whose DOS device is "\Device\CdRom1", if that volume is mounted at the public letter.
DWStatusPtr DeviceWrapperVega::InitDevice()
{
    // A unit chosen by an earlier call must not stand in for a failed match.
    CloseCdUnit();
    // The extra zero byte ends the last name even when the scan fills all 5000 bytes, so strlen
    // below stays inside the buffer.
    std::vector<char> list(kScanListBytes + 1, 0);
    unsigned length = kScanListBytes;
    if (ScsiTransport::identifyScan(list.data(), &length) <= 0)
        return udw::makeStatus(UDW_E_FAILURE, "DWVega_old: Tov_enumerateDevices: no devices found!");
    if (!activeDevice_)
        return udw::makeStatus();

    platform::Volumes& volumes = platform::Volumes::instance();
    const std::string volumePrefix = "\\\\?\\";
    const std::string devicePrefix = "\\Device\\";
    // The names follow one another, each ended by a zero; an empty name or the reported length
    // ends the list.
    for (unsigned offset = 0; offset < length && list[offset];)
    {
        const std::string answering = trimmed(list.data() + offset);
        // Moves past the name and its zero before the volumes are searched, so leaving the inner
        // loop early still reaches the next name.
        offset += static_cast<unsigned>(std::strlen(list.data() + offset)) + 1;
        std::vector<std::string> names;
        if (!volumes.listVolumes(names))
            return udw::makeStatus(UDW_E_INIT, "DWVega: InitDevice: FindFirstVolume failed");
        for (const std::string& name : names)
        {
            // A usable name holds the prefix, at least one character and a closing backslash.
            // Shorter ones would make the length in the substr below wrap around.
            if (name.size() <= volumePrefix.size() + 1 ||
                name.compare(0, volumePrefix.size(), volumePrefix) != 0)
                continue;
            std::string dosDevice;
            // The DOS device query takes the bare name: "\\?\Volume{g}\" has 14 characters, so 14
            // - 4 - 1 = 9 are kept, "Volume{g}".
            const std::string bare = name.substr(volumePrefix.size(), name.size() - volumePrefix.size() - 1);
            if (!volumes.queryDosDevice(bare, dosDevice))
            {
                const std::string text =
                    "QueryDosDeviceW failed with error code " + std::to_string(platform::lastError()) + "\n";
                TraceCall(0, text.c_str());
                break;
            }
            if (dosDevice.compare(0, devicePrefix.size(), devicePrefix) != 0)
                continue;
            if ("\\\\.\\" + dosDevice.substr(devicePrefix.size()) != answering)
                continue;
            std::vector<std::string> paths;
            // A volume without a mount path has no letter to compare with the active device.
            if (!volumes.mountPaths(name, paths) || paths.empty() || paths.front().empty())
                continue;
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(paths.front()[0])));
            // A matching device name is not enough: the volume must also be a CD-ROM at the active
            // device's public letter, which keeps other optical drives out.
            if (volumes.driveType(std::string(1, letter) + ":\\") == platform::DriveType::CdRom &&
                letter == activeDevice_->publicLetter)
            {
                const int index = ScsiTransport::open(answering);
                // Any negative answer is stored as -1. The search ends here even if the open
                // failed.
                cdHandleIndex_ = index >= 0 ? index : -1;
                return udw::makeStatus();
            }
        }
    }
    // No match also returns success, so the caller has to test cdHandleIndex_.
    return udw::makeStatus();
}

// Writes the image from block 0 in pieces of up to kCdBlocksPerCall blocks, with writing enabled
// around them. 2500 blocks go out as 1024, 1024 and 452.
DWStatusPtr DeviceWrapperVega::WriteBlockToCDROM(int index, const std::uint8_t* image, unsigned size)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    if (index < 0 || !sessionOpen_)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: WriteBlockToCDROM: Session error(might not be opened)");
        return out;
    }
    // Rounds up, so one byte beyond a whole block costs another block. The 64-bit sum cannot wrap
    // for sizes near the unsigned limit.
    const std::uint64_t blocks =
        (std::uint64_t(size) + ScsiTransport::kBlockSize - 1) / ScsiTransport::kBlockSize;
    if (!image || blocks == 0 || blocks > ScsiTransport::kBlockCount)
    {
        // Refused before anything reaches the unit: a part-written image is worse than none.
        result->Fail(UDW_E_FAILURE, "DWVega: WriteBlockToCDROM: WriteVcdBlock failed");
        return out;
    }
    if (sdk_.Tov_writeVcdEnable(index, 1) != 0)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: WriteBlockToCDROM: WriteVcdEnable failed");
        return out;
    }
    const unsigned wholeBlocks = size / ScsiTransport::kBlockSize;
    const unsigned tail = size % ScsiTransport::kBlockSize;
    std::vector<std::uint8_t> padded;
    for (unsigned block = 0; block < blocks;)
    {
        const unsigned count = std::min<unsigned>(kCdBlocksPerCall, static_cast<unsigned>(blocks - block));
        const std::uint8_t* source = image + std::size_t(block) * ScsiTransport::kBlockSize;
        // Only the last piece can pass wholeBlocks. With 2500 whole blocks and a tail there are
        // 2501; the third piece starts at 2048, counts 453 and ends at 2501, so it is padded.
        if (tail != 0 && block + count > wholeBlocks)
        {
            // The last piece holds the short tail: it goes out zero-padded to a whole block.
            padded.assign(std::size_t(count) * ScsiTransport::kBlockSize, 0);
            // Copies just the bytes that remain; a full piece would be read past the end of the
            // caller's image.
            std::memcpy(padded.data(), source, size - std::size_t(block) * ScsiTransport::kBlockSize);
            source = padded.data();
        }
        if (sdk_.Tov_writeVcdBlock(index, block, count, reinterpret_cast<const char*>(source)) != 0)
        {
            result->Fail(UDW_E_FAILURE, "DWVega: WriteBlockToCDROM: WriteVcdBlock failed");
            // Leaves the loop instead of returning, so that writing is switched off below.
            break;
        }
        block += count;
        // Capped at size, so the last report equals the image size and not the padded length.
        const unsigned done = static_cast<unsigned>(
            std::min<std::uint64_t>(size, std::uint64_t(block) * ScsiTransport::kBlockSize));
        // A false answer cancels, even after the last piece; blocks already written stay on the
        // unit. Without a callback the write runs through.
        if (burnCallback_ && !burnCallback_(done, size, burnUser_))
        {
            result->Fail(UDW_E_CANCELED, "DWVega: BurnCdImage: Operation canceled.");
            break;
        }
    }
    // The disable is attempted after a failure or cancel too, but its own error is reported only
    // when nothing failed before.
    if (sdk_.Tov_writeVcdEnable(index, 0) != 0 && result->IsOk())
        result->Fail(UDW_E_FAILURE, "DWVega: WriteBlockToCDROM: WriteVcdEnable failed");
    return out;
}

// The two integers are ignored. A size of 0 finds the unit, switches writing on and off and
// reports success.
DWStatusPtr DeviceWrapperVega::BurnCdImage(const void* image, unsigned size, int, int,
                                           DWBurnCallback callback, void* user)
{
    udw::DWStatus* result = new udw::DWStatus();
    DWStatusPtr out(result);
    burnCallback_ = callback;
    burnUser_ = user;
    // The status is dropped because the index test below covers each way the search can fail.
    InitDevice();
    if (cdHandleIndex_ < 0)
    {
        result->Fail(UDW_E_FAILURE, "DWVega_old: Tov_openSession failed!");
        return out;
    }
    const int index = cdHandleIndex_;
    if (sdk_.Tov_writeVcdEnable(index, 1) != 0)
    {
        result->Fail(UDW_E_FAILURE, "DWVega: BurnCdImage: WriteVcdEnable failed");
        CloseCdUnit();
        return out;
    }
    // An empty image is kept away from WriteBlockToCDROM, which refuses zero blocks.
    if (size != 0)
        result->Merge(WriteBlockToCDROM(index, static_cast<const std::uint8_t*>(image), size));
    // Pairs with the enable above when WriteBlockToCDROM was skipped or refused before its own
    // enable.
    sdk_.Tov_writeVcdEnable(index, 0);
    // Each call finds its unit anew; keeping the entry would use up the table.
    CloseCdUnit();
    burnCallback_ = nullptr;
    burnUser_ = nullptr;
    return out;
}

bool DeviceWrapperVega::FormatExAttempt(const std::string& drive)
{
    platform::VolumeControl& control = platform::VolumeControl::instance();
    TraceCall(0, "FMIFS_FormatEx locking secure drive to make sure is not in use!");
    // The lock is only a probe for other users of the volume and is released before the format
    // starts. If it fails, the volume is dismounted by force.
    if (control.lock(drive))
        control.unlock(drive);
    else
    {
        TraceCall(0, "FMIFS_FormatEx failed to lock volume. err: ", {TraceInt("err", platform::lastError())});
        TraceCall(0, "FMIFS_FormatEx forcing volume dismount. Could be in use by oher process.");
        if (!control.dismount(drive))
        {
            TraceCall(0, "FMIFS_FormatEx Volume dismount failed.");
            // False is no final failure: FormatPartition goes on to the format command.
            return false;
        }
    }
    if (control.format(drive, "exFAT", "SecureUSB", [](int) { return true; }))
    {
        TraceCall(0, "FMIFS_FormatEx FormatEx succeeded!!!");
        return true;
    }
    TraceCall(0, "FMIFS_FormatEx FormatEx failed!!!", {TraceInt("err", platform::lastError())});
    return false;
}

// Gets the secure drive from the watcher's letters for the active device: the secure letter first,
// the public one second. With public letter E, the letters F, E give "F:"; an empty text means not
// found.
std::string DeviceWrapperVega::SecureDriveOfActiveDevice()
{
    // Taken before the Watcher() call, so it tells whether a watcher existed beforehand; one
    // obtained for the first time is refreshed before it is asked.
    const bool fresh = watcher_ == nullptr;
    UsbAdapterLight* watcher = Watcher();
    if (fresh)
        watcher->Refresh(true, nullptr);
    // The signed comparison refuses 0 as well as values above 127.
    if (!activeDevice_ || static_cast<signed char>(activeDevice_->publicLetter) < 1)
        return {};
    const char publicLetter = activeDevice_->publicLetter;
    if (!watcher->SelectDevice(static_cast<wchar_t>(static_cast<unsigned char>(publicLetter))))
        return {};
    wchar_t letters[kLetterBufferSize] = {};
    const unsigned count = watcher->GetSelectedDeviceLetters(letters, kLetterBufferSize);
    // Unless the second letter is the public one, the pair is not in the expected order and the
    // first cannot be taken as the secure drive.
    if (count < 2 || letters[1] != static_cast<wchar_t>(static_cast<unsigned char>(publicLetter)))
        return {};
    return std::string(1, static_cast<char>(letters[0])) + ":";
}

DWStatusPtr DeviceWrapperVega::FormatPartition(const wchar_t* drive)
{
    TraceCall(0, "DeviceWrapperVega::FormatPartition begin");
    const std::string text = driveText(drive);
    // Unusable drive text is refused before any volume is touched.
    if (text.empty())
        return udw::makeStatus(UDW_E_FORMATTIING, "DWVega: FormatPartition: Formatting device failed.");
    if (FormatExAttempt(text))
        return udw::makeStatus();

    TraceCall(
        0,
        "DeviceWrapperVega::FormatPartition - relying on cmd format to do the job. FMIFS_FormatEx failed!");
    const std::string secure = SecureDriveOfActiveDevice();
    // Without the secure partition's letter the command would name no drive;
    // and it must never format a drive other than the one asked for.
    if (secure.empty() || secure != text)
    {
        TraceCall(0, "DeviceWrapperVega::FormatPartition - secure drive not found",
                  {TraceString("drive", text.c_str())});
        return udw::makeStatus(UDW_E_FORMATTIING, "DWVega: FormatPartition: Formatting device failed.");
    }
    // A quick exFAT format; the drive text is an argument of its own.
    const std::vector<std::string> arguments = {"/q", "/x", "/FS:exFAT", secure};
    // Starts at -1 so that a code left unset does not read as success.
    int exitCode = -1;
    if (!platform::VolumeControl::instance().runFormatCommand(arguments, exitCode))
    {
        TraceCall(0, "DeviceWrapperVega::FormatPartition - format command did not start",
                  {TraceString("drive", secure.c_str()), TraceInt("err", platform::lastError())});
        return udw::makeStatus(UDW_E_FORMATTIING, "DWVega: FormatPartition: Formatting device failed.");
    }
    // The command ran but failed, so its exit code is traced; above, where it did not start, the
    // system error is.
    if (exitCode != 0)
    {
        TraceCall(exitCode, "DeviceWrapperVega::FormatPartition - format command failed",
                  {TraceString("drive", secure.c_str())});
        return udw::makeStatus(UDW_E_FORMATTIING, "DWVega: FormatPartition: Formatting device failed.");
    }
    return udw::makeStatus();
}
