// Fakes of the host services the core tests need: known folders in a
// temporary folder, and system messages from a table.
#pragma once

#include "platform/KnownFolders.h"
#include "platform/SystemErrors.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace tbmtest
{

class FakeKnownFolders : public platform::KnownFolders
{
public:
    std::map<platform::KnownFolder, std::string> folders;

    std::string path(platform::KnownFolder folder) override
    {
        auto it = folders.find(folder);
        return it == folders.end() ? std::string() : it->second;
    }
};

class FakeSystemMessages : public platform::SystemMessages
{
public:
    // (code, language) -> text
    std::map<std::pair<std::uint32_t, std::uint16_t>, std::string> texts;
    std::uint32_t lastCode = 0;
    std::uint16_t lastLanguage = 0xFFFF;

    std::string message(std::uint32_t code, std::uint16_t languageId) override
    {
        lastCode = code;
        lastLanguage = languageId;
        auto it = texts.find({code, languageId});
        return it == texts.end() ? std::string() : it->second;
    }
};

// Installs a service for the life of the object and restores the previous one.
template <typename Service, typename Impl = Service> class Installed
{
public:
    explicit Installed(std::shared_ptr<Impl> service)
        : service_(service), previous_(Service::install(service))
    {
    }
    ~Installed() { Service::install(previous_); }
    Impl& operator*() const { return *service_; }
    Impl* operator->() const { return service_.get(); }

private:
    std::shared_ptr<Impl> service_;
    std::shared_ptr<Service> previous_;
};

} // namespace tbmtest
