// One write of the CD-partition image to one drive: the image read whole,
// handed to the device library, its progress turned into 80 steps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class IProgressDlg;

class BurningProcess
{
public:
    enum Result
    {
        Written = 0,
        Cancelled = 10001,
        ReadFailed = 10002,
        DeviceFailed = 10008,
        NotActive = 10009
    };
    static constexpr int kWriteSteps = 80;

    // Checks the very bytes about to be written (a configured image's
    // digest); false refuses them as unreadable.
    using ImageCheck = std::function<bool(const std::uint8_t* data, std::size_t size)>;

    // The image as read and checked by one run, for the next runs of one
    // update: several drives get the very bytes that passed the check, and
    // the file is read and checked once rather than once per drive.
    struct LoadedImage
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::uint32_t size = 0;
    };

    BurningProcess() = default;
    // False when the drive cannot be made active: Run then writes nothing.
    // With shared, a run takes the image it holds, or fills it once the image
    // was read and passed the check.
    bool Init(const std::wstring& imagePath, char driveLetter, IProgressDlg* progress,
              ImageCheck check = ImageCheck(), std::shared_ptr<LoadedImage> shared = nullptr);
    int Run();
    int BurnIso(const std::uint8_t* image, std::uint32_t size);
    // The read's progress share, then the write.
    int WriteImage(const std::uint8_t* image, std::uint32_t size);
    bool OnBurnProgress(unsigned done, unsigned total);
    static bool BurnProgressCallback(unsigned done, unsigned total, void* user);

private:
    std::wstring imagePath_;
    IProgressDlg* progress_ = nullptr;
    ImageCheck check_;
    std::shared_ptr<LoadedImage> shared_;
    bool active_ = false;
    int lastShare_ = 0;
};
