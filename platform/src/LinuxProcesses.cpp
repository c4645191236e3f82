// Processes of this Linux machine: started with posix_spawn, listed from
// /proc.
#include "LinuxProcesses.h"

#include "platform/SystemErrors.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts programs with posix_spawn and lists the running ones from /proc. The start methods share
// spawn(), which checks its input, builds argv and reports a failure through the last error.
// startWaited blocks until the program ends, while the detached variants leave the waiting to a
// background thread. list() asks nameOf for each process, which falls back from the exe link to
// the command line and then to comm. A child gets the variables in environ unless the caller
// passes another set.
extern char** environ;

namespace platform
{

namespace
{

std::uint32_t errorOf(int errnoValue)
{
    switch (errnoValue)
    {
    case ENOENT:
        return error::kFileNotFound;
    case ENOTDIR:
        return error::kPathNotFound;
    case EACCES:
    case EPERM:
        return error::kAccessDenied;
    case ENOMEM:
        return error::kNotEnoughMemory;
    default:
        return error::kGenFailure;
    }
}

// This process's environment without the named variables.
std::vector<char*> environmentWithout(const std::vector<std::string>& names)
{
    // The pointers lead into environ itself, not to copies, so the result must be used before
    // anything changes the environment.
    std::vector<char*> kept;
    for (char** entry = environ; entry && *entry; ++entry)
    {
        const char* equals = std::strchr(*entry, '=');
        const std::size_t length = equals ? std::size_t(equals - *entry) : std::strlen(*entry);
        bool dropped = false;
        // The lengths must match as well: dropping HOME removes HOME=/root but keeps HOMEPAGE=x.
        for (const std::string& name : names)
            dropped = dropped || (name.size() == length && name.compare(0, length, *entry, length) == 0);
        if (!dropped)
            kept.push_back(*entry);
    }
    // The null pointer is how posix_spawn finds the end of the environment.
    kept.push_back(nullptr);
    return kept;
}

bool spawn(const std::string& program, const std::vector<std::string>& arguments,
           const std::string& workingFolder, pid_t& pid, char* const* environment = environ)
{
    if (program.empty())
    {
        setLastError(error::kInvalidParameter);
        return false;
    }
    struct stat info
    {
    };
    // Checked beforehand, because a failed change of folder during the spawn could return the same
    // ENOENT as a missing program. An empty folder skips the check, and the child inherits this
    // process's folder.
    if (!workingFolder.empty() && (::stat(workingFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
    {
        setLastError(error::kPathNotFound);
        return false;
    }
    std::vector<char*> argv;
    // By convention argv[0] is the program as given. The pointers refer to the caller's strings,
    // which outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes folder before it executes the program, so a relative path such as bin/tool
    // is looked up from workingFolder.
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    // A program name without a folder is looked up in PATH, like a shell does.
    const int rc = program.find('/') == std::string::npos
                       ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environment)
                       : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        // posix_spawn returns the error number itself, so errno is not consulted.
        setLastError(errorOf(rc));
        return false;
    }
    return true;
}

int waitFor(pid_t pid)
{
    int status = 0;
    // A signal handler can interrupt the wait with EINTR while the child still runs, so only other
    // errors give up.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Follows the shell's convention: a program killed by signal 9 gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string nameOf(const std::string& procFolder)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink((procFolder + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0)
    {
        std::string exe(buffer, std::size_t(n));
        // The kernel adds this to the link once the program's file is removed, as when an update
        // replaces it: /opt/app (deleted) must still give app.
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() &&
            exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        return baseName(exe);
    }
    // Another user's process: its command line still names the program.
    std::ifstream cmdline(procFolder + "/cmdline", std::ios::binary);
    std::string first;
    // NUL separates the arguments in cmdline, so this reads just the first one. Kernel threads
    // have an empty command line and go on to comm.
    if (std::getline(cmdline, first, '\0') && !first.empty())
        return baseName(first);
    // The last choice, because the kernel cuts the name in comm to 15 characters.
    std::ifstream comm(procFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

bool LinuxProcesses::startWaited(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& workingFolder, int& exitCode)
{
    pid_t pid = 0;
    if (!spawn(program, arguments, workingFolder, pid))
        return false;
    // True says only that the program was started; how it ended is in exitCode, which is -1 if the
    // wait failed.
    exitCode = waitFor(pid);
    return true;
}

bool LinuxProcesses::startDetached(const std::string& program, const std::vector<std::string>& arguments,
                                   const std::string& workingFolder, std::int64_t* pid)
{
    return startDetachedWithout(program, arguments, workingFolder, {}, pid);
}

bool LinuxProcesses::startDetachedWithout(const std::string& program,
                                          const std::vector<std::string>& arguments,
                                          const std::string& workingFolder,
                                          const std::vector<std::string>& withoutVariables, std::int64_t* pid)
{
    pid_t child = 0;
    const std::vector<char*> environment = environmentWithout(withoutVariables);
    if (!spawn(program, arguments, workingFolder, child, environment.data()))
        return false;
    // The number names this child only until the reaper thread has collected it; afterwards the
    // system may give it to another process.
    if (pid)
        *pid = child;
    // Nobody waits for a detached program; reap it so that it leaves no zombie.
    std::thread([child] { waitFor(child); }).detach();
    return true;
}

std::vector<ProcessInfo> LinuxProcesses::list()
{
    std::vector<ProcessInfo> out;
    DIR* proc = ::opendir("/proc");
    if (!proc)
    {
        setLastError(error::kAccessDenied);
        return out;
    }
    while (const dirent* entry = ::readdir(proc))
    {
        const char* name = entry->d_name;
        // /proc also holds entries such as self and meminfo; the folders of processes have names
        // made of digits alone.
        if (!*name || std::strspn(name, "0123456789") != std::strlen(name))
            continue;
        ProcessInfo info;
        info.pid = std::atoll(name);
        info.name = nameOf(std::string("/proc/") + name);
        // A process can end between readdir and nameOf. Its files are gone then, the name comes
        // back empty and it is left out.
        if (!info.name.empty())
            out.push_back(info);
    }
    ::closedir(proc);
    return out;
}

std::int64_t LinuxProcesses::currentPid()
{
    return ::getpid();
}

} // namespace platform
