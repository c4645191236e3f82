// Repair switches and the factory-new password setting.
#include "UpdaterSettings.h"

#include "UpdaterFactoryPassword.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

namespace UpdaterSettings
{

// Turns the text of an environment variable into repair switches and supplies the factory-new
// password from bytes fixed at build time.
RepairSwitches ParseRepairSwitches(const QString& text)
{
    RepairSwitches switches;
    // Runs of commas and blanks count as one separator: "no-image, erase-hidden" gives two words.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (const QString& word : words)
    {
        const QString w = word.toLower();
        if (w == QLatin1String("erase-security"))
            switches.eraseSecurity = true;
        else if (w == QLatin1String("erase-hidden"))
            switches.eraseHidden = true;
        else if (w == QLatin1String("no-image"))
            switches.noImageWrite = true;
    }
    return switches;
}

RepairSwitches RepairFromEnvironment()
{
    // An unset variable reads as empty text, which leaves every switch off.
    return ParseRepairSwitches(QString::fromLocal8Bit(qgetenv(kRepairVariable)));
}

QByteArray FactoryNewPassword()
{
    // No terminating zero is added, so sizeof is exactly the password's length.
    static const char bytes[] = {TBM_UPDATER_FACTORY_PASSWORD_BYTES};
    return QByteArray(bytes, static_cast<int>(sizeof(bytes)));
}

} // namespace UpdaterSettings
