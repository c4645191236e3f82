// Entry point of TbmUpdater.
#include "TbmUpdaterApp.h"
#include "UiResources.h"
#include "UpdaterWizardDlg.h"

#include <QFile>

int main(int argc, char** argv)
{
    TbmUpdaterApp app(QString::fromLatin1(TbmUpdaterApp::kInstanceId), argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tovarel Bastyn HDD Manager"));
    UiResources::Init();
    InitUpdaterResources();
    QFile styleSheet(QStringLiteral(":/qss/ApplicationStyleSheet.qss"));
    if (styleSheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    if (app.InitInstance() != 0)
        return QApplication::exec();
    return -1;
}
