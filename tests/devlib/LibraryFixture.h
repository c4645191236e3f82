// Loads the built device library as a program would (dlopen, the three
// exports) and gives each test a fresh simulated world, a manual clock and
// small helpers to call the wrapper and read its statuses.
#pragma once

#include "DWVegaExports.h"
#include "DeviceDefaults.h"
#include "IDeviceWrapperVegaFormat.h"
#include "SimWorld.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace devlibtest
{

struct LoadedLibrary
{
    CreateIDeviceWrapperFn create = nullptr;
    DestroyIDeviceWrapperFn destroy = nullptr;
    SetDWLoggerFn setLogger = nullptr;

    // Loaded once per process and never unloaded: its drive watcher lives
    // as long as the process, as in a program.
    static LoadedLibrary& get(const char* path)
    {
        static LoadedLibrary library(path);
        return library;
    }

private:
    explicit LoadedLibrary(const char* path)
    {
        void* handle = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        create = reinterpret_cast<CreateIDeviceWrapperFn>(::dlsym(handle, "CreateIDeviceWrapper"));
        destroy = reinterpret_cast<DestroyIDeviceWrapperFn>(::dlsym(handle, "DestroyIDeviceWrapper"));
        setLogger = reinterpret_cast<SetDWLoggerFn>(::dlsym(handle, "SetDWLogger"));
    }
};

struct Status
{
    bool empty = true;
    bool ok = false;
    int code = -1;
    std::string text;
};

inline Status take(DWStatusPtr status)
{
    Status out;
    if (!status)
        return out;
    out.empty = false;
    out.ok = status->IsOk();
    out.code = status->GetCode();
    out.text = status->GetMessageText();
    return out;
}

class LibraryTest : public tbmtest::SimWorldTest
{
protected:
    void SetUp() override
    {
        previousClock = platform::Clock::install(clock);
        library = &LoadedLibrary::get(DWVEGA_MS_PATH);
        ASSERT_TRUE(library->create && library->destroy && library->setLogger) << ::dlerror();
    }

    void TearDown() override
    {
        for (IDeviceWrapper* w : wrappers)
            library->destroy(w);
        platform::Clock::install(previousClock);
    }

    IDeviceWrapperVegaFormat* make()
    {
        IDeviceWrapper* w = library->create();
        wrappers.push_back(w);
        // The library's object derives from the extended interface.
        return static_cast<IDeviceWrapperVegaFormat*>(w);
    }

    void destroy(IDeviceWrapper* w)
    {
        library->destroy(w);
        wrappers.erase(std::find(wrappers.begin(), wrappers.end(), w));
    }

    // The letters of every listed device, one string each.
    static std::vector<std::string> letters(IDeviceWrapper* w, Status* status = nullptr)
    {
        IDeviceList* list = nullptr;
        const Status s = take(w->GetDeviceList(&list));
        if (status)
            *status = s;
        std::vector<std::string> out;
        if (!list)
            return out;
        for (int i = 0; i < list->GetCount(); ++i)
        {
            IUsbDev* dev = list->GetDevice(static_cast<unsigned>(i));
            std::string text;
            for (int k = 0; k < dev->GetLetterCount(); ++k)
                text += *dev->GetLetter(static_cast<unsigned>(k));
            out.push_back(text);
        }
        list->Release();
        return out;
    }

    // Init and two lists, so that every device's letters are known.
    static void bringUp(IDeviceWrapper* w)
    {
        ASSERT_TRUE(take(w->Init(nullptr)).ok);
        letters(w);
        letters(w);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>(2000);
    std::shared_ptr<platform::Clock> previousClock;
    LoadedLibrary* library = nullptr;
    std::vector<IDeviceWrapper*> wrappers;
};

} // namespace devlibtest
