// Real proxies for the HTTP client's tests, each on a free loopback port with
// its configuration in a folder of its own, connecting out from an address of
// its own so that the server's peer log shows which way a request went:
// squid (HTTP CONNECT with Basic authentication) from 127.0.0.2, dante
// (SOCKS4 and SOCKS5 without authentication) from 127.0.0.3, microsocks
// (SOCKS5 with a password) from 127.0.0.4. Stopped by their process id.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace tbmtest
{

// A port nothing listens on at the moment of the call.
inline int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero from the initializer, which makes bind choose a free one; getsockname
    // then reads back which one it was. The socket is closed before the return, so the port is not
    // reserved for the caller.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // getsockname reads this as the size of the buffer and writes back the size it used, so it has
    // to be a variable.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// Probes with a full TCP connect and closes the connection at once. True means that something
// listens on the port; it does not tell which process.
inline bool Accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

// Owns one child process from the constructor to the destructor. A positive pid_ means a child
// that has not been reaped yet, and Start and Stop both keep to that rule. Once the constructor
// has returned, the proxy accepts connections.
class ProxyDaemon
{
public:
    enum Kind
    {
        Squid,
        Dante,
        MicroSocks
    };

    static constexpr const char* kSquidUser = "alice";
    static constexpr const char* kSquidPassword = "Sq-Pass-1";
    static constexpr const char* kSocksUser = "bob";
    static constexpr const char* kSocksPassword = "Ms-Pass-2";

    explicit ProxyDaemon(Kind kind) : kind_(kind)
    {
        if (!folder_.isValid())
            throw std::runtime_error("no folder for the proxy");
        // Run as root, squid and dante switch to their own users, who must
        // still reach the folder.
        QFile::setPermissions(folder_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                  QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        // Up to five attempts, each on a new port. Stop after a failed one ends a child that runs
        // but never opened its port; if the child has already exited, Stop returns at once.
        for (int tries = 0; tries < 5 && !Start(); ++tries)
            Stop();
        // After five failures Stop has left pid_ at 0, so no process remains when this throws,
        // although the destructor does not run for a constructor that throws. The daemon's own
        // output goes into the message.
        if (pid_ <= 0)
            throw std::runtime_error("proxy did not start: " + Read("daemon.log"));
    }

    // Stop runs before the members are destroyed, so the daemon has ended when the folder with its
    // files is removed.
    ~ProxyDaemon() { Stop(); }
    // A copy would hold the same process id, and both objects would signal and reap the one child.
    ProxyDaemon(const ProxyDaemon&) = delete;
    ProxyDaemon& operator=(const ProxyDaemon&) = delete;

    int Port() const { return port_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The address its connections to servers come from.
    const char* OutgoingAddress() const
    {
        // These have to match the addresses Start hands to the daemons: tcp_outgoing_address for
        // squid, external for dante and -b for microsocks.
        return kind_ == Squid ? "127.0.0.2" : kind_ == Dante ? "127.0.0.3" : "127.0.0.4";
    }

private:
    std::string Path(const char* name) const
    {
        return folder_.filePath(QString::fromLatin1(name)).toStdString();
    }

    // Gives empty text when the file cannot be opened, so it can be used in an error message even
    // if the daemon wrote nothing.
    std::string Read(const char* name) const
    {
        QFile file(QString::fromStdString(Path(name)));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

    void Write(const char* name, const std::string& text)
    {
        QFile file(QString::fromStdString(Path(name)));
        // WriteOnly truncates, so a further attempt replaces the configuration that named the
        // earlier port.
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                            QFileDevice::ReadGroup);
    }

    // Lets the openssl program make the salted hash that squid's basic_ncsa_auth helper compares
    // with. The output ends in a line break, which trimmed removes so that the htpasswd entry
    // stays on one line.
    std::string Hash(const char* password)
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("passwd"), QStringLiteral("-apr1"), QString::fromLatin1(password)});
        openssl.waitForFinished(30000);
        return openssl.readAllStandardOutput().trimmed().toStdString();
    }

    // Picks a port, writes the configuration, starts the daemon and waits until the port accepts.
    // False can leave a child that is still running, when the wait timed out, so the caller has to
    // call Stop before the next attempt.
    bool Start()
    {
        port_ = FreeLoopbackPort();
        std::vector<std::string> arguments;
        const std::string port = std::to_string(port_);
        if (kind_ == Squid)
        {
            Write("htpasswd", std::string(kSquidUser) + ":" + Hash(kSquidPassword) + "\n");
            Write("squid.conf",
                  "http_port 127.0.0.1:" + port + "\npid_filename " + Path("squid.pid") + "\ncache_log " +
                      Path("cache.log") + "\naccess_log none\ncache deny all\ncoredump_dir " +
                      folder_.path().toStdString() +
                      "\nvisible_hostname localhost\npinger_enable off\nshutdown_lifetime 0 seconds\n"
                      "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                      Path("htpasswd") +
                      "\nauth_param basic realm tbm-test\nacl authed proxy_auth REQUIRED\n"
                      "http_access allow authed\nhttp_access deny all\n"
                      "tcp_outgoing_address 127.0.0.2\n");
            // A name of its own, or the shared memory of parallel runs collides.
            const std::string name = "tbm" + std::to_string(::getpid()) + "p" + port;
            // With -N squid stays in the foreground, so pid_ is the process that serves the port
            // and not a parent that exits at once.
            arguments = {"squid", "-N", "-n", name, "-f", Path("squid.conf")};
        }
        else if (kind_ == Dante)
        {
            std::string conf = "logoutput: " + Path("danted.log") + "\ninternal: 127.0.0.1 port = " + port +
                               "\nexternal: 127.0.0.3\nsocksmethod: none\nclientmethod: none\n";
            // Only root can switch to another user, so the line is left out for an ordinary one.
            if (::geteuid() == 0)
                conf += "user.unprivileged: nobody\n";
            conf += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                    "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
            Write("danted.conf", conf);
            arguments = {"danted", "-f", Path("danted.conf"), "-p", Path("danted.pid"), "-N", "1"};
        }
        else
        {
            // microsocks takes everything on its command line and needs no file; -b sets the
            // address it connects out from.
            arguments = {"microsocks", "-i", "127.0.0.1",    "-p", port,       "-u",
                         kSocksUser,   "-P", kSocksPassword, "-b", "127.0.0.4"};
        }
        pid_ = Spawn(arguments);
        if (pid_ <= 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The port is the sign of readiness: a running process may still be reading its
            // configuration.
            if (Accepts(port_))
                return true;
            int status = 0;
            // A daemon that has exited, for example over a bad configuration or a missing program,
            // is reaped here, which ends the wait early instead of after 30 seconds.
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
            {
                // The id is free for reuse once the child is reaped, so it must not reach the kill
                // in Stop.
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Debian puts the daemons in /usr/sbin, outside an ordinary user's PATH.
    static std::string Program(const std::string& name)
    {
        const QString program = QString::fromStdString(name);
        QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty())
            found = QStandardPaths::findExecutable(
                program,
                {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        // An unknown program keeps its bare name; execvp then fails in the child, which exits with
        // 127, and Start sees that as an early exit.
        return found.isEmpty() ? name : found.toStdString();
    }

    // Takes the arguments by value because the program name is replaced with its full path.
    pid_t Spawn(std::vector<std::string> arguments)
    {
        arguments[0] = Program(arguments[0]);
        const std::string log = Path("daemon.log");
        const pid_t pid = ::fork();
        // The parent leaves here with the child's id, or with -1 when fork failed, which Start
        // treats as a failed attempt.
        if (pid != 0)
            return pid;
        // The child: its own process group, output into the folder.
        ::setpgid(0, 0);
        // Truncated at each start, so the log quoted in the constructor's exception is that of the
        // last attempt.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // The pointers refer to the strings in arguments, which must stay unchanged until execvp
        // has replaced the process. The array ends with a null pointer, as execvp requires.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }

    // Asks the whole group to end with SIGTERM, waits up to 10 seconds and then forces it. Does
    // nothing without a child, so it can be called again after a failed start or from the
    // destructor.
    void Stop()
    {
        if (pid_ <= 0)
            return;
        // The daemon and the helpers it started share its process group.
        ::kill(-pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        // Zero means the child still runs. Its id ends the loop once it is reaped, and so does the
        // -1 of an error.
        while (::waitpid(pid_, &status, WNOHANG) == 0)
        {
            // SIGKILL cannot be caught or ignored, so the waitpid after it can block without a
            // time limit of its own.
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill(-pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = 0;
    }

    Kind kind_;
    QTemporaryDir folder_;
    int port_ = 0;
    pid_t pid_ = 0;
};

} // namespace tbmtest
