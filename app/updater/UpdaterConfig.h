// The updater's optional configuration file, Config.enc beside the updater:
// an encrypted 496-byte record that limits the update to certain drives,
// sets the target version and kind, and names the image to write.
#pragma once

#include "UpdateDeviceRecord.h"
#include "UpdaterConfigRecord.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class UpdaterConfig
{
public:
    // appDir: the updater's own folder.
    explicit UpdaterConfig(const std::wstring& appDir);

    bool IsPresent() const { return present_; }
    bool IsValid() const { return valid_; }
    // The steps of validation.
    bool Load();
    bool VerifyRecordDigest() const;
    bool VerifyIsoDigest() const;
    // The image check on the very bytes about to be written, so that an image
    // replaced after start-up is never written unchecked: true when no check
    // was asked for or the digest matches.
    bool VerifyIsoBytes(const std::uint8_t* data, std::size_t size) const;

    // Selects the drive when the configuration is valid and the drive passes
    // its filters; a drive that cannot be made active is deselected.
    void MatchDevice(UpdateDeviceRecord& device) const;

    std::wstring GetTargetVersion() const;
    // 0 when the text is not a decimal number.
    int GetTargetKind() const;
    std::wstring GetIsoPath() const { return isoPath_; }
    std::wstring GetConfigPath() const { return configPath_; }
    std::wstring GetSignaturePath() const { return signaturePath_; }
    // 64 bytes each when the values flag is set, empty otherwise.
    void GetExtraValues(std::vector<std::uint8_t>& value1, std::vector<std::uint8_t>& value2,
                        std::vector<std::uint8_t>& value3) const;

private:
    bool ImageCheckAsked() const { return record_[UpdaterConfigRecord::kImageCheckAt] != 0; }
    void LogInvalid(const std::wstring& reason) const;

    std::wstring configPath_;
    std::wstring isoPath_;
    std::wstring signaturePath_;
    bool present_ = false;
    bool valid_ = false;
    std::array<std::uint8_t, UpdaterConfigRecord::kSize> record_{};
    // Why the file was refused, for the one log line.
    mutable std::wstring problem_;
};
