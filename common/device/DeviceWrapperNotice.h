// How the device proxy tells the user that the device library could not be
// loaded or opened. The device manager shows a message box; the updater's
// build links the silent implementation instead.
#pragma once

#include <QString>

namespace DeviceWrapperNotice
{
// title and text already translated; detail may be empty.
void ShowError(const QString& title, const QString& text, const QString& detail = QString());
} // namespace DeviceWrapperNotice
