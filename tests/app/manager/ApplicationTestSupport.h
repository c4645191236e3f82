// The manager's application object in a test: made with the test's own
// arguments on a simulated world, published as the process-wide application,
// and destroyed at the end. Optionally bound to a simulated drive through the
// device library, with its settings store open.
#pragma once

#include "CTovarelBastynManagerApp.h"
#include "DeviceDefaults.h"
#include "ErrorLogging.h"
#include "LanguageManager.h"
#include "ManagerTestSupport.h"
#include "SimWorld.h"
#include "device/DeviceWrapper.h"
#include "ui/CMessageBoxDlg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace tbmtest
{

// Keeps argv alive for the application's life.
class Arguments
{
public:
    explicit Arguments(const QStringList& arguments)
    {
        for (const QString& argument : arguments)
            storage_.push_back(argument.toLocal8Bit());
        for (QByteArray& argument : storage_)
            pointers_.push_back(argument.data());
        pointers_.push_back(nullptr);
        count_ = static_cast<int>(storage_.size());
    }
    int& argc() { return count_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
    int count_ = 0;
};

// A unique instance id, so that tests running side by side never meet.
inline QString uniqueInstanceId()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString("%1%2%3")
        .arg(info->test_suite_name(), info->name())
        .arg(QCoreApplication::applicationPid());
}

// Serves events until `done` answers true or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::yieldCurrentThread();
    }
    return true;
}

// What became of work the application's end cut short.
struct EndedWork
{
    int exitCode = 0;
    HRESULT result = S_OK;
    qint64 elapsedMs = 0;
};

// Starts `work` from the application's event loop and ends the application
// (exit code 5) as soon as `midway` holds, as a user quitting in the middle
// of it would.
template <typename Midway, typename Work> EndedWork EndTheApplicationDuring(Midway midway, Work work)
{
    EndedWork ended;
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout,
                     [&]
                     {
                         if (midway())
                         {
                             ending.stop();
                             QCoreApplication::exit(5);
                         }
                     });
    ending.start(10);
    QElapsedTimer timer;
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [&]
                       {
                           timer.start();
                           ended.result = work();
                       });
    ended.exitCode = QCoreApplication::exec();
    ended.elapsedMs = timer.elapsed();
    return ended;
}

template <typename App = CTovarelBastynManagerApp> class ApplicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // Logs go to the test's folders, never the user's.
        folders->folders = {{platform::KnownFolder::Temp, work.path().toStdString()},
                            {platform::KnownFolder::RoamingAppData, work.path().toStdString()}};
        CMessageBoxDlg::ClearNextAnswers();
        // The diagnostic log is the process's: one an earlier test switched
        // on still has its file in that test's folder, gone by now. Each
        // test's log starts afresh in its own folder.
        ErrorLogging::Destroy();
    }
    void TearDown() override
    {
        destroyApp();
        CMessageBoxDlg::ClearNextAnswers();
        ErrorLogging::Destroy();
    }

    App& makeApp(const QStringList& switches = {})
    {
        arguments = std::make_unique<Arguments>(QStringList{QStringLiteral("TBMH")} << switches);
        app = std::make_unique<App>(uniqueInstanceId(), arguments->argc(), arguments->argv());
        CTovarelBastynManagerApp::SetInstance(app.get());
        return *app;
    }

    // In the program's order: the application goes (and with it the
    // partition session, which may still lock the drive), then the library.
    void destroyApp()
    {
        app.reset();
        CTovarelBastynManagerApp::SetInstance(nullptr);
        if (bound)
        {
            DeviceWrapper::Instance()->Unload();
            bound = false;
        }
    }

    // A plugged drive in its factory state, reached through the device
    // library, with the application's settings store open on it.
    void openDrive(const char* serial = "TBAPPTEST001")
    {
        ASSERT_TRUE(world.addDriveWithLetters(serial));
        const std::wstring folder = QString::fromUtf8(TBM_BIN_DIR).toStdWString();
        ASSERT_TRUE(DeviceWrapper::Instance()->Initialize(folder.c_str(), nullptr));
        bound = true;
        ASSERT_EQ(app->GetPropertyBag()->Init(DeviceWrapper::Instance(), nullptr), S_OK);
    }

    // The language manager loads the four compiled translations beside the tests.
    void useBuiltTranslations()
    {
        const char* const codes[] = {"en", "de", "fr", "es"};
        for (int slot = 0; slot < LanguageManager::kLanguageCount; ++slot)
            app->GetLanguageManager()->SetLanguageFile(
                slot, (QString::fromUtf8(TBM_BIN_DIR) + "/TBMH_" + codes[slot]).toStdWString());
    }

    // Unlocks the drive with the factory user password: the secure partition mounts.
    void unlockDrive()
    {
        const char* password = DeviceDefaults::kDefaultUserPassword;
        DWStatusPtr status = DeviceWrapper::Instance()->Login(password, int(std::strlen(password)));
        ASSERT_TRUE(status && status->IsOk());
    }

    SimWorld world;
    QTemporaryDir work;
    ScopedService<platform::KnownFolders, TestKnownFolders> folders{std::make_shared<TestKnownFolders>()};
    std::unique_ptr<Arguments> arguments;
    std::unique_ptr<App> app;
    bool bound = false;
};

} // namespace tbmtest
