// The other process of the single-instance tests.
//   single_instance_peer hold <id>         holds the id as the programs do; prints
//                                          "holding" (or "running" and exits 3 when
//                                          another process holds it), then one
//                                          "message: <text>" line per message; "quit" ends it
//   single_instance_peer send <id> <text>  exits 0 when the holder confirmed the
//                                          message, 1 when it did not, 3 when none runs
#include "QtSingleApplication.h"
#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// In the sanitizer build: the leaks of Qt's headless platform, which this
// program starts as the test binaries do (see tests/support/TestMain.cpp).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QPlatformCursor::QPlatformCursor\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (argc == 3 && std::strcmp(argv[1], "hold") == 0)
    {
        const QString id = QString::fromLocal8Bit(argv[2]);
        QtSingleApplication app(id, argc, argv);
        if (app.isRunning())
        {
            std::printf("running\n");
            return 3;
        }
        QObject::connect(&app, &QtSingleApplication::messageReceived, &app,
                         [&app](const QString& message)
                         {
                             std::printf("message: %s\n", message.toUtf8().constData());
                             std::fflush(stdout);
                             if (message == QLatin1String("quit"))
                                 app.quit();
                         });
        std::printf("holding\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (argc == 4 && std::strcmp(argv[1], "send") == 0)
    {
        QCoreApplication app(argc, argv);
        SingleInstance instance(QString::fromLocal8Bit(argv[2]));
        if (!instance.isRunning())
            return 3;
        return instance.sendMessage(QString::fromLocal8Bit(argv[3]), 5000) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: single_instance_peer hold <id> | send <id> <text>\n");
    return 2;
}
