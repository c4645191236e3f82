// Stand-ins and helpers of the updater program's tests: the user's folders
// and the process list under the test's control, zip archives made to order,
// and answers for the message boxes.
#pragma once

#include "CMessageBoxDlg.h"
#include "platform/KnownFolders.h"
#include "platform/Processes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <zip.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace updatertest
{

// The user's folders, as the test lays them out; others are absent.
class FakeKnownFolders : public platform::KnownFolders
{
public:
    std::string path(platform::KnownFolder folder) override
    {
        const auto it = folders.find(folder);
        return it == folders.end() ? std::string() : it->second;
    }
    std::map<platform::KnownFolder, std::string> folders;
};

// The running processes as the test scripts them: each listing takes the
// next entry of `listings` (the last one stays).
class FakeProcesses : public platform::Processes
{
public:
    bool startWaited(const std::string&, const std::vector<std::string>&, const std::string&, int&) override
    {
        return false;
    }
    bool startDetached(const std::string&, const std::vector<std::string>&, const std::string&,
                       std::int64_t*) override
    {
        return false;
    }
    std::vector<platform::ProcessInfo> list() override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++listed;
        std::vector<platform::ProcessInfo> out;
        if (listings.empty())
            return out;
        const auto& names = listings.size() > 1 ? listings.front() : listings.back();
        for (const auto& name : names)
            out.push_back({1000, name});
        if (listings.size() > 1)
            listings.erase(listings.begin());
        return out;
    }
    std::int64_t currentPid() override { return 1; }

    std::mutex mutex;
    std::vector<std::vector<std::string>> listings;
    int listed = 0;
};

// Installs a stand-in for the length of a scope.
template <typename Service> class Installed
{
public:
    explicit Installed(std::shared_ptr<Service> replacement)
        : previous_(Service::install(std::move(replacement)))
    {
    }
    ~Installed() { Service::install(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    std::shared_ptr<Service> previous_;
};

// A zip archive with the members given, in order, deflated.
inline bool MakeZip(const QString& path, const std::vector<std::pair<std::string, QByteArray>>& members)
{
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    std::vector<QByteArray> keep;
    keep.reserve(members.size());
    for (const auto& [name, bytes] : members)
    {
        keep.push_back(bytes);
        zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), keep.back().size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
        {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// Serves events until `done` holds or the time runs out.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Answers the message boxes ahead of time and hands back what they asked.
struct Boxes
{
    Boxes()
    {
        CMessageBoxDlg::ClearNextAnswers();
        CMessageBoxDlg::TakeAnsweredRequests();
    }
    ~Boxes() { CMessageBoxDlg::ClearNextAnswers(); }
    Boxes& Answer(int button)
    {
        CMessageBoxDlg::SetNextAnswer(button);
        return *this;
    }
    QList<MessageBoxRequest> Asked() { return CMessageBoxDlg::TakeAnsweredRequests(); }
};

} // namespace updatertest
