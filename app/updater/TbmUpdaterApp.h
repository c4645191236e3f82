// The updater's application object: one instance per user, keyed on a fixed
// identifier so that an updater started from any file is found, and the hub
// of the updater (UpdaterSession).
#pragma once

#include "QtSingleApplication.h"

#include <memory>
#include <string>

class UpdaterSession;

class TbmUpdaterApp : public QtSingleApplication
{
    Q_OBJECT

public:
    static constexpr const char* kInstanceId = "Global\\Tovarel Bastyn Manager Application Mutex";

    TbmUpdaterApp(const QString& id, int& argc, char** argv);
    ~TbmUpdaterApp() override;

    // Runs the whole updater; 0: the event loop is not to be run.
    int InitInstance();
    bool CheckSingleInstance();
    // The box a second instance shows.
    static void ShowAlreadyRunning();
    static std::wstring GetAppDir();

    UpdaterSession* Session() const { return session_.get(); }

private:
    std::unique_ptr<UpdaterSession> session_;
};
