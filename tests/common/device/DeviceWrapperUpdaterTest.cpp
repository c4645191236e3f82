// The updater's build of the device proxy: a library that cannot be loaded
// is written to the log only, without any message box.
#include "CMessageBoxDlg.h"
#include "DeviceWrapper.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DeviceWrapperUpdaterTest, AMissingLibraryShowsNoBox)
{
    CMessageBoxDlg::ClearNextAnswers();
    CMessageBoxDlg::TakeAnsweredRequests();
    QTemporaryDir empty;
    const std::wstring path = empty.path().toStdWString();
    DeviceWrapper proxy;
    EXPECT_FALSE(proxy.Load(path.c_str()));
    EXPECT_FALSE(proxy.Initialize(path.c_str(), nullptr));
    EXPECT_TRUE(CMessageBoxDlg::TakeAnsweredRequests().isEmpty());
}
