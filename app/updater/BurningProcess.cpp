// Writing the CD image through the device library.
#include "BurningProcess.h"

#include "DeviceStatus.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "IProgressDlg.h"
#include "Quor.h"

#include <memory>

namespace
{
constexpr int kStatusCancelled = 27;
constexpr int kReadSteps = 8;
} // namespace

// Has to come before Run: it stores the inputs and makes the drive active, and its result decides
// whether Run may write. `progress` is kept as a plain pointer and must outlive the burning; null
// means no progress display.
bool BurningProcess::Init(const std::wstring& imagePath, char driveLetter, IProgressDlg* progress,
                          ImageCheck check, std::shared_ptr<LoadedImage> shared)
{
    imagePath_ = imagePath;
    progress_ = progress;
    check_ = std::move(check);
    shared_ = std::move(shared);
    const DWStatusPtr status = DeviceWrapper::Instance()->SetActiveDevice(driveLetter);
    active_ = DeviceCallSucceeded(status);
    return active_;
}

int BurningProcess::Run()
{
    if (progress_)
    {
        progress_->SetText(L"Do burning process...");
        progress_->SetText(L"Read iso file");
    }
    // The drive that is active now is another one: nothing may be written to it.
    if (!active_)
        return NotActive;
    // An image already in `shared` is written as it is: the file is neither read nor put to the
    // check again.
    if (shared_ && shared_->bytes)
        return WriteImage(shared_->bytes.get(), shared_->size);
    std::uint8_t* raw = nullptr;
    std::uint32_t size = 0;
    int result = Written;
    if (!quor::ReadWholeFile(imagePath_, raw, size))
        result = ReadFailed;
    // Takes ownership before the checks, so that every return below frees the buffer.
    std::unique_ptr<std::uint8_t[]> bytes(raw);
    // An empty image would be "written" without a block reaching the drive.
    if (result == Written && size == 0)
        result = ReadFailed;
    if (result == Written && check_ && !check_(bytes.get(), size))
    {
        ErrorLogging::Write(ErrorLogging::GetInstance(),
                            L"BurningProcess::Run - the image does not match the configuration's digest", 2);
        result = ReadFailed;
    }
    if (result != Written)
    {
        if (progress_)
            progress_->SetText(L"");
        return result;
    }
    // Keeps the accepted image for later runs that share the object. The move leaves `bytes`
    // empty, so the pointer has to come from shared_.
    if (shared_)
    {
        shared_->bytes = std::move(bytes);
        shared_->size = size;
        return WriteImage(shared_->bytes.get(), size);
    }
    return WriteImage(bytes.get(), size);
}

int BurningProcess::WriteImage(const std::uint8_t* image, std::uint32_t size)
{
    int result = Written;
    if (progress_)
    {
        // The reading steps are credited here, so a shared image moves the progress by the same 8
        // steps as one just read.
        progress_->JobIoCompletedSteps(kReadSteps);
        if (progress_->IsCanceled())
            result = Cancelled;
    }
    if (result == Written)
        result = BurnIso(image, size);
    if (progress_)
        progress_->SetText(L"");
    return result;
}

int BurningProcess::BurnIso(const std::uint8_t* image, std::uint32_t size)
{
    // Each burn counts from 0; a share left by an earlier one would hold back the first steps.
    lastShare_ = 0;
    if (progress_)
        progress_->SetText(L"Updating Bastyn Software, Please Wait...");
    ErrorLogging::Write(ErrorLogging::GetInstance(), L"BurningProcess::BurnIso Start", 2);
    const DWStatusPtr status = DeviceWrapper::Instance()->BurnCdImage(
        image, size, 0, 0, &BurningProcess::BurnProgressCallback, this);
    ErrorLogging::Write(ErrorLogging::GetInstance(), L"BurningProcess::BurnIso End", 2);
    if (DeviceCallSucceeded(status))
        return Written;
    // Tells a cancelled burn from a failed one by its code; a failure without a status object ends
    // as DeviceFailed.
    if (status && status->GetCode() == kStatusCancelled)
        return Cancelled;
    return DeviceFailed;
}

// Turns the running total into steps and reports only the increase since the last call. With 50 of
// 200 done the share is 50 x 80 / 200 = 20; if lastShare_ was 15, 5 steps are reported. A total of
// 0 counts as complete, which also avoids the division. The result is false once the user has
// cancelled.
bool BurningProcess::OnBurnProgress(unsigned done, unsigned total)
{
    // 64-bit: done x 80 leaves 32 bits for images above 53 MB.
    const int share =
        total == 0 ? kWriteSteps : static_cast<int>(std::uint64_t(done) * kWriteSteps / std::uint64_t(total));
    if (!progress_)
    {
        lastShare_ = share;
        return true;
    }
    if (share - lastShare_ > 0)
        progress_->JobIoCompletedSteps(share - lastShare_);
    const bool goOn = !progress_->IsCanceled();
    lastShare_ = share;
    return goOn;
}

bool BurningProcess::BurnProgressCallback(unsigned done, unsigned total, void* user)
{
    // `user` is the `this` that BurnIso passed along with the callback.
    return static_cast<BurningProcess*>(user)->OnBurnProgress(done, total);
}
