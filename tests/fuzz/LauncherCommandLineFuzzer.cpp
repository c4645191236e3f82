// The device manager's command line as the entry point and the launcher read
// it: the instance id, the switches with the plain arguments they take, and
// the launch path handed to the copy. Arguments are separated by newlines.
#include "CTBMApp.h"
#include "FuzzText.h"

#include <QString>
#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromStdWString(fuzztext::Wide(data, size));
    QStringList arguments = text.split(QLatin1Char('\n'));
    arguments.prepend(QStringLiteral("TBMH"));

    // The id names a lock file and a socket: letters and digits only, never
    // longer than what it came from.
    const QString id = CTBMApp::InstanceIdOf(arguments);
    if (id.size() > text.size())
        std::abort();
    for (const QChar c : id)
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('Z')) &&
            !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            std::abort();

    CTBMApp launcher(arguments, QStringLiteral("/nowhere/TBMH"));
    launcher.ScanCommandLine();
    // The override is what followed "-p=" in one switch and its plain arguments.
    if (launcher.GetLaunchPathOverride().size() > text.size())
        std::abort();
    if (launcher.IsLogging() && !arguments.contains(QStringLiteral("-log")))
        std::abort();
    if (launcher.IsUnmountRequest() && !arguments.contains(QStringLiteral("-u")))
        std::abort();
    return 0;
}
