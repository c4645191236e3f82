// The diagnostic log of a test process, switched on for good in that process
// and read back as support reads it.
#pragma once

#include "CoreFakes.h"
#include "ErrorLogging.h"
#include "LogFile.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace updatertest
{

class LogCapture
{
public:
    LogCapture() : folders(std::make_shared<tbmtest::FakeKnownFolders>())
    {
        folders->folders[platform::KnownFolder::RoamingAppData] = appData.path().toStdString();
        InitLogCipher();
        ErrorLogging::Destroy();
    }
    ~LogCapture() { ErrorLogging::Destroy(); }

    QByteArray Text() const { return tbmtest::ReadLogFile(); }

private:
    QTemporaryDir appData;
    tbmtest::Installed<platform::KnownFolders, tbmtest::FakeKnownFolders> folders;
};

} // namespace updatertest
