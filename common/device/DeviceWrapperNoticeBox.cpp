// The device manager's notices of the device proxy: a critical message box.
#include "DeviceWrapperNotice.h"

#include "AppUtilMessageBox.h"

namespace DeviceWrapperNotice
{

void ShowError(const QString& title, const QString& text, const QString& detail)
{
    constexpr int kCriticalIcon = 3;
    AppUtil::ShowMessageBox(nullptr, title, text, true, AppUtil::MbOk, kCriticalIcon, detail, 0);
}

} // namespace DeviceWrapperNotice
