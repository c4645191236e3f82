// Archives the management server pushes to the drive, and the launcher's own
// payload: unpacked by both forms of CTBMApp::InflateZip into a folder of
// their own, which nothing may leave and where no link is made.
#include "CTBMApp.h"
#include "ui/AppUtilMessageBox.h"
#include "ui/CMessageBoxDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> g_work;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The pushed form tells the user when the space is short: the box is
    // answered ahead of time, so no window is needed.
    static QCoreApplication app(*argc, *argv);
    g_work = std::make_unique<QTemporaryDir>();
    if (!g_work->isValid())
        return 1;
    // The free space is asked of the volume the folder lies on: a simulated
    // world of the target's own, never the user's.
    static QTemporaryDir world;
    setenv("TBM_SIM_ROOT", world.path().toLocal8Bit().constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString root = g_work->path();
    const QString archive = root + QStringLiteral("/input.zip");
    const QString folder = root + QStringLiteral("/out");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    for (int form = 0; form < 2; ++form)
    {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QStringList extracted;
        if (form == 0)
            CTBMApp::InflateZip(archive, folder, extracted);
        else
        {
            CMessageBoxDlg::ClearNextAnswers();
            CMessageBoxDlg::SetNextAnswer(AppUtil::MbOk);
            CTBMApp::InflateZip(archive, folder, &extracted, nullptr);
        }
        // Whatever the names said, everything stays in the folder.
        const QStringList beside =
            QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (beside != QStringList({QStringLiteral("input.zip"), QStringLiteral("out")}))
            std::abort();
        for (const QString& path : extracted)
            if (!path.startsWith(folder + QLatin1Char('/')))
                std::abort();
        // No link is ever made: one would lead later entries out of the folder.
        QDirIterator inside(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        while (inside.hasNext())
            if (QFileInfo(inside.next()).isSymLink())
                std::abort();
    }
    CMessageBoxDlg::ClearNextAnswers();
    QDir(folder).removeRecursively();
    QFile::remove(archive);
    return 0;
}
