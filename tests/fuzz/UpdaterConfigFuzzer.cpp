// The updater's configuration file: the input as Config.enc itself, or (with
// an odd first byte) the rest of the input as the plain record, encrypted
// with the configuration password so that the record's own checks and fields
// are reached. Every getter is asked and a drive judged by the filters.
//
// Input: first byte, then the file or the record.
#include "DeviceWrapper.h"
#include "FakeHiddenDevice.h"
#include "ICrypt.h"
#include "UpdaterConfig.h"
#include "UpdaterConfigPassword.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir folder;
    const std::string folderPath = folder.path().toStdString();
    const std::string path = folderPath + "/Config.enc";
    const std::wstring wide(path.begin(), path.end());
    if (data[0] & 1)
    {
        ICrypt* crypt = nullptr;
        if (FAILED(CreateCrypt(0, &crypt)))
            return 0;
        crypt->SetPassword(kUpdaterConfigPassword, static_cast<std::uint16_t>(kUpdaterConfigPasswordLength));
        crypt->EncryptBufferToFile(data + 1, static_cast<std::uint32_t>(size - 1), wide.c_str());
        crypt->Release();
    }
    else
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 0;
        std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }

    storetest::FakeHiddenDevice* drive = new storetest::FakeHiddenDevice();
    DeviceWrapper::Instance()->AttachObject(drive, [](IDeviceWrapper* object) { delete object; });
    const UpdaterConfig config(std::wstring(folderPath.begin(), folderPath.end()));
    UpdateDeviceRecord device;
    device.driveLetters = "EF";
    config.MatchDevice(device);
    if (device.selected && !config.IsValid())
        std::abort(); // a refused configuration selects no drive
    config.GetTargetVersion();
    config.GetTargetKind();
    std::vector<std::uint8_t> v1, v2, v3;
    config.GetExtraValues(v1, v2, v3);
    config.VerifyIsoBytes(data, size);
    DeviceWrapper::Instance()->Unload();
    return 0;
}
