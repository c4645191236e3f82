// Shared pieces of the manager's tests: stand-ins for the host services the
// launcher uses, a progress sink that records, and archives made by the zip
// program.
#pragma once

#include "IProgressDlg.h"

#include "platform/KnownFolders.h"
#include "platform/Processes.h"
#include "platform/Volumes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tbmtest
{

// The volumes of the simulated host, with the free space of chosen letters
// set by the test.
class FreeSpaceVolumes : public platform::Volumes
{
public:
    explicit FreeSpaceVolumes(std::shared_ptr<platform::Volumes> host) : host_(std::move(host)) {}

    void setFree(char letter, std::uint64_t bytes) { free_[letter] = bytes; }

    std::uint32_t logicalDrives() override { return host_->logicalDrives(); }
    platform::DriveType driveType(const std::string& rootPath) override { return host_->driveType(rootPath); }
    bool volumeNameForMountPoint(const std::string& mountPoint, std::string& volumeName) override
    {
        return host_->volumeNameForMountPoint(mountPoint, volumeName);
    }
    bool listVolumes(std::vector<std::string>& volumeNames) override
    {
        return host_->listVolumes(volumeNames);
    }
    bool queryDosDevice(const std::string& dosName, std::string& target) override
    {
        return host_->queryDosDevice(dosName, target);
    }
    bool mountPaths(const std::string& volumeName, std::vector<std::string>& paths) override
    {
        return host_->mountPaths(volumeName, paths);
    }
    bool volumeInformation(const std::string& rootPath, platform::VolumeInformation& out) override
    {
        return host_->volumeInformation(rootPath, out);
    }
    bool freeSpace(const std::string& rootPath, std::uint64_t& freeBytes, std::uint64_t& totalBytes) override
    {
        const auto found = rootPath.empty() ? free_.end() : free_.find(char(std::toupper(rootPath[0])));
        if (found == free_.end())
            return host_->freeSpace(rootPath, freeBytes, totalBytes);
        freeBytes = found->second;
        totalBytes = found->second * 2;
        return true;
    }
    std::string hostPath(const std::string& drivePath) override { return host_->hostPath(drivePath); }
    std::string drivePath(const std::string& hostPath) override { return host_->drivePath(hostPath); }

private:
    std::shared_ptr<platform::Volumes> host_;
    std::map<char, std::uint64_t> free_;
};

// The service in use now (the machine's default unless a test installed another).
template <typename Service> std::shared_ptr<Service> currentService()
{
    Service::instance();
    std::shared_ptr<Service> current = Service::install(nullptr);
    Service::install(current);
    return current;
}

// Installs a service for the test's life and puts the previous one back.
template <typename Service, typename Impl = Service> class ScopedService
{
public:
    explicit ScopedService(std::shared_ptr<Impl> service) : service_(service)
    {
        previous_ = Service::install(std::move(service));
    }
    ~ScopedService() { Service::install(previous_); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;
    Impl& operator*() const { return *service_; }
    Impl* operator->() const { return service_.get(); }

private:
    std::shared_ptr<Impl> service_;
    std::shared_ptr<Service> previous_;
};

// Records the programs started detached instead of starting them, or fails.
class RecordingProcesses : public platform::Processes
{
public:
    struct Start
    {
        std::string program;
        std::vector<std::string> arguments;
        std::string workingFolder;
    };

    bool failStarts = false;

    bool startWaited(const std::string&, const std::vector<std::string>&, const std::string&, int&) override
    {
        return false;
    }
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingFolder, std::int64_t* pid) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        starts_.push_back({program, arguments, workingFolder});
        if (pid)
            *pid = 4242;
        return !failStarts;
    }
    std::vector<platform::ProcessInfo> list() override { return {}; }
    std::int64_t currentPid() override { return 4241; }

    std::vector<Start> starts()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return starts_;
    }

private:
    std::mutex mutex_;
    std::vector<Start> starts_;
};

// Folders chosen by the test.
class TestKnownFolders : public platform::KnownFolders
{
public:
    std::map<platform::KnownFolder, std::string> folders;
    std::string path(platform::KnownFolder folder) override
    {
        const auto found = folders.find(folder);
        return found == folders.end() ? std::string() : found->second;
    }
};

// A progress sink that keeps what it was told.
class RecordingProgress : public IProgressDlg
{
public:
    std::vector<int> begins;
    std::vector<int> steps;
    std::vector<std::wstring> subTexts;

    void JobIoBegin(int totalSteps) override { begins.push_back(totalSteps); }
    void JobIoEnd(long) override {}
    void JobIoCompletedSteps(int) override {}
    void ShowError(int, int, const FormatArgs&) override {}
    void SetOwnerThread(Qt::HANDLE) override {}
    void JobIoBeginPartial(int) override {}
    void JobIoEndPartial() override {}
    void JobIoCompletedStepsPartial(int) override {}
    void SetText(const wchar_t*) override {}
    void SetSubText(const wchar_t* text) override { subTexts.push_back(text); }
    void SetStatusText(const wchar_t*) override {}
    void SetTitle(const wchar_t*) override {}
    int Exec() override { return 0; }
    bool Failed() override { return false; }
    void SetCancelable(bool) override {}
    bool IsCancelable() override { return false; }
    bool IsCanceled() override { return false; }
    void SetShowPartial(bool) override {}
    bool IsShowPartial() override { return false; }
    void JobIoSetSteps(int value) override { steps.push_back(value); }
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Runs the zip program in `folder` on `names` (relative to it) and answers
// the archive's path. `options` go before the archive's name.
inline QString makeZip(const QString& folder, const QString& archive, const QStringList& names,
                       const QStringList& options = {})
{
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), QStringList(options) << QStringLiteral("-q") << archive << names);
    EXPECT_TRUE(zip.waitForFinished(60000));
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    return QDir(folder).filePath(archive);
}

// Replaces an entry name in an archive's local and central headers alike;
// the new name must be as long as the old one.
inline void renameZipEntry(const QString& archive, const QByteArray& from, const QByteArray& to)
{
    ASSERT_EQ(from.size(), to.size());
    QByteArray data = readAll(archive);
    ASSERT_EQ(data.count(from), 2) << "the name must appear once in each header";
    data.replace(from, to);
    ASSERT_TRUE(writeAll(archive, data));
}

// The archive of no entries: nothing but the end record.
inline QString makeEmptyZip(const QString& path)
{
    QByteArray end("PK\x05\x06", 4);
    end.append(18, '\0');
    writeAll(path, end);
    return path;
}

// The names in a folder, sorted.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace tbmtest
