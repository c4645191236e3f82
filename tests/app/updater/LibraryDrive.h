// A simulated drive reached through the real device library, as the updater
// reaches it: libDWVega_ms.so loaded by the process-wide kind of proxy.
#pragma once

#include "DeviceWrapper.h"
#include "SimWorld.h"

#include <QString>

#include <string>

namespace updatertest
{

inline std::wstring LibraryFolder()
{
    return QString::fromUtf8(TBM_DWVEGA_MS_DIR).toStdWString();
}

struct LibraryProxy
{
    bool Open()
    {
        const std::wstring folder = LibraryFolder();
        return proxy.Initialize(folder.c_str(), nullptr);
    }
    ~LibraryProxy() { proxy.Unload(); }

    DeviceWrapper proxy;
};

inline bool StatusOk(const DWStatusPtr& status)
{
    return !status || status->IsOk();
}

} // namespace updatertest
