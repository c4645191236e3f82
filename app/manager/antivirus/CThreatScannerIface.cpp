// Calls on one engine instance.
#include "CThreatScannerIface.h"

#include "ScanLibrary.h"

#include <unistd.h>

namespace
{

// Asks ScanLibrary for the table on each call instead of keeping the pointer, and turns a null
// table into TS_E_INIT_REQUIRED, so callers may use the reference without a check.
const ThreatScannerFunctions& Engine()
{
    const ThreatScannerFunctions* functions = ScanLibrary::Functions();
    if (!functions)
        throw CThreatScannerException(TS_E_INIT_REQUIRED);
    return *functions;
}

void Check(std::uint32_t result)
{
    if (result != TS_OK)
        throw CThreatScannerException(result);
}

} // namespace

CThreatScannerIface::CThreatScannerIface()
{
    Check(Engine().CreateInstance(&m_handle));
}

CThreatScannerIface::~CThreatScannerIface()
{
    // Goes through DestroyInstance, which returns TS_E_INIT_REQUIRED when the library has no
    // table; Engine() would throw here, and an exception leaving a destructor ends the program.
    if (m_handle)
        DestroyInstance();
}

void CThreatScannerIface::SetScanCallback2(ThreatScannerScanCallback callback, void* context)
{
    Check(Engine().SetScanCallback2(m_handle, callback, context));
}

void CThreatScannerIface::SetIntOption(std::uint32_t option, std::uint32_t value)
{
    Check(TrySetIntOption(option, value));
}

std::uint32_t CThreatScannerIface::TrySetIntOption(std::uint32_t option, std::uint32_t value)
{
    return Engine().SetIntOption(m_handle, option, value);
}

void CThreatScannerIface::ScanObject(const std::wstring& path)
{
    std::uint32_t out1 = 0, out2 = 0, out3 = 0;
    Check(Engine().ScanObject(m_handle, 0, path.c_str(), 0, &out1, &out2, &out3,
                              static_cast<std::uint32_t>(::getpid()), path.c_str()));
}

std::uint32_t CThreatScannerIface::DestroyInstance()
{
    const ThreatScannerFunctions* functions = ScanLibrary::Functions();
    if (!functions || !m_handle)
        return TS_E_INIT_REQUIRED;
    const std::uint32_t result = functions->DestroyInstance(m_handle);
    // After a failure the handle is kept, so HasHandle() stays true and a later call, at the
    // latest the destructor, tries again.
    if (result == TS_OK)
        m_handle = nullptr;
    return result;
}
