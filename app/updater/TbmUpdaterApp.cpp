// The updater's application object.
#include "TbmUpdaterApp.h"

#include "AppUtilMessageBox.h"
#include "DeviceWrapper.h"
#include "ErrorLogging.h"
#include "UpdaterSession.h"
#include "UpdaterText.h"

#include <QDir>

TbmUpdaterApp::TbmUpdaterApp(const QString& id, int& argc, char** argv) : QtSingleApplication(id, argc, argv)
{
    // The updater has no logging switch: its diagnostic log is always written.
    InitLogCipher();
    // The log cipher is set up before the session exists, so nothing the session logs while it is
    // being built can come ahead of it.
    session_ = std::make_unique<UpdaterSession>(GetAppDir());
    DeviceWrapper::Instance();
}

TbmUpdaterApp::~TbmUpdaterApp()
{
    // Drops the session in the destructor body, while the Qt application base still exists.
    session_.reset();
}

std::wstring TbmUpdaterApp::GetAppDir()
{
    // Qt's applicationDirPath needs a living application object, so this may be called only once
    // the Qt base is constructed.
    return QDir::cleanPath(QCoreApplication::applicationDirPath()).toStdWString();
}

void TbmUpdaterApp::ShowAlreadyRunning()
{
    AppUtil::ShowMessageBox(
        nullptr, TranslateQ("Attention!"),
        TranslateQ("Please close all Tovarel Bastyn HDD or Tovarel Updater applications before "
                   "running the Tovarel Updater"),
        true, AppUtil::MbOk, 1);
}

bool TbmUpdaterApp::CheckSingleInstance()
{
    if (!isRunning())
        return true;
    ShowAlreadyRunning();
    return false;
}

int TbmUpdaterApp::InitInstance()
{
    // A refused second instance returns the same 0 as a finished run.
    if (!CheckSingleInstance())
        return 0;
    session_->Run();
    return 0;
}
