// quor: the time-out countdown, the system's name and the language-group test.
#include "Quor.h"

#include "ErrorLogging.h"
#include "IProgressDlg.h"

#include "platform/LanguageGroups.h"

#include <QSysInfo>

#include <ctime>
#include <map>
#include <mutex>

namespace quor
{

namespace
{
// Reports time-outs against a start time, names the host system and answers whether a language's
// group is installed. CheckTimeout and GetOsName keep nothing between calls. The language test
// remembers its answers in the map below, which is read and written under this mutex, and
// ResetLanguageGroupCache empties it so that the next question goes to the platform again.
std::mutex g_languageCacheMutex;
std::map<std::uint32_t, bool> g_languageCache;
} // namespace

bool CheckTimeout(std::int64_t start, int timeoutSeconds, IProgressDlg* dialog, bool retrying)
{
    const std::int64_t elapsed = static_cast<std::int64_t>(std::time(nullptr)) - start;
    // The result and the dialog use different bounds: with a time-out of 30, elapsed 30 already
    // shows the reached text while the result is still false, and 31 gives true. The countdown
    // therefore ends at 1.
    const bool timedOut = elapsed > timeoutSeconds;
    if (!dialog)
        return timedOut;
    if (elapsed >= timeoutSeconds)
    {
        ErrorLogging::Log(ErrorLogging::GetInstance(), L"Timeout detected. timeout=%d", timeoutSeconds);
        dialog->SetStatusText(L"Timeout reached.");
    }
    else
    {
        QString text;
        FormatPrintf(retrying ? QStringLiteral("Retrying... Timeout in %d seconds")
                              : QStringLiteral("Timeout in %d seconds"),
                     {static_cast<std::int64_t>(timeoutSeconds - elapsed)}, text);
        dialog->SetStatusText(text.left(500).toStdWString().c_str());
    }
    return timedOut;
}

bool GetOsName(std::string& text)
{
    // The host's own name for itself, then its bitness as the tools always
    // reported it.
    const QString name = QSysInfo::prettyProductName();
    if (name.isEmpty())
        return false;
    // Appends, so text already in the string stays in front; an architecture other than the three
    // below adds no bitness.
    text += name.toStdString();
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("x86_64") || arch == QLatin1String("arm64"))
        text += ", 64-bit";
    else if (arch == QLatin1String("i386"))
        text += ", 32-bit";
    return true;
}

bool IsLanguageGroupInstalled(std::uint16_t primaryLanguage, std::uint16_t subLanguage)
{
    // Each id keeps 16 bits of its own, so two pairs cannot collide: primary 0x09 with sub 0x01
    // gives 0x00010009.
    const std::uint32_t key = (static_cast<std::uint32_t>(subLanguage) << 16) | primaryLanguage;
    std::lock_guard<std::mutex> guard(g_languageCacheMutex);
    auto cached = g_languageCache.find(key);
    if (cached != g_languageCache.end())
        return cached->second;

    platform::LanguageGroups& groups = platform::LanguageGroups::instance();
    const std::uint16_t langId = platform::makeLangId(primaryLanguage, subLanguage);
    bool installed = false;
    for (std::uint32_t group : groups.supportedGroups())
    {
        bool found = false;
        for (std::uint16_t locale : groups.groupLocales(group))
        {
            if (locale == langId)
            {
                found = true;
                break;
            }
        }
        if (found)
        {
            // The first group that lists the locale decides; later groups are not asked.
            installed = groups.isInstalled(group);
            break;
        }
    }
    // A negative answer is cached too, also for a language that no group lists.
    g_languageCache[key] = installed;
    return installed;
}

void ResetLanguageGroupCache()
{
    std::lock_guard<std::mutex> guard(g_languageCacheMutex);
    g_languageCache.clear();
}

} // namespace quor
