// The folders of this Linux machine: the environment's temporary folder, the
// XDG folders, the home folder, and the folder of the running program, where
// the suite keeps its command programs.
#include "LinuxKnownFolders.h"

#include <QStandardPaths>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform
{

namespace
{

// Maps each kind of folder to an absolute path, mostly from the environment or Qt with a fallback
// under the home folder. Environment values count only if they begin with a slash, and trailing
// slashes are removed from them, though a lone "/" is kept. An empty result means that no folder
// could be determined. Nothing here creates a folder or checks that it exists.
std::string trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An absolute folder from the environment, or empty.
std::string fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return trimmed(value);
}

std::string home()
{
    std::string h = fromEnvironment("HOME");
    if (!h.empty())
        return h;
    // Without a usable HOME, the user database answers for the real user id. getpwuid returns
    // storage that later calls may overwrite, so the folder is copied out at once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return trimmed(pw->pw_dir);
    return {};
}

std::string xdg(const char* variable, const char* underHome)
{
    std::string folder = fromEnvironment(variable);
    // With XDG_DATA_HOME unset and the home folder /home/u, the result is /home/u/.local/share.
    // Without a home it stays empty rather than becoming a path at the root.
    if (folder.empty() && !home().empty())
        folder = home() + underHome;
    return folder;
}

std::string standard(QStandardPaths::StandardLocation location, const char* underHome)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (!folder.isEmpty() && folder.startsWith('/'))
        return trimmed(folder.toStdString());
    return home().empty() ? std::string() : home() + underHome;
}

std::string programFolder()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    const std::string exe(buffer, std::size_t(n));
    const auto slash = exe.rfind('/');
    // /opt/suite/app gives /opt/suite. For /app the slash is at 0 and cutting there would leave an
    // empty string, so the root is returned.
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

} // namespace

std::string LinuxKnownFolders::path(KnownFolder folder)
{
    switch (folder)
    {
    case KnownFolder::Temp:
    {
        const std::string tmp = fromEnvironment("TMPDIR");
        return tmp.empty() ? "/tmp" : tmp;
    }
    case KnownFolder::LocalAppData:
        return xdg("XDG_DATA_HOME", "/.local/share");
    case KnownFolder::RoamingAppData:
        return xdg("XDG_CONFIG_HOME", "/.config");
    case KnownFolder::CommonAppData:
        return "/var/lib";
    case KnownFolder::Documents:
        return standard(QStandardPaths::DocumentsLocation, "/Documents");
    case KnownFolder::Desktop:
        return standard(QStandardPaths::DesktopLocation, "/Desktop");
    case KnownFolder::Home:
        return home();
    case KnownFolder::System:
        return programFolder();
    }
    return {};
}

} // namespace platform
