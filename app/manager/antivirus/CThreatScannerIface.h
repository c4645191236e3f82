// One engine instance handle, and the exception that carries a failed engine
// result out of the binding.
#pragma once

#include "ThreatScanner.h"

#include <cstdint>
#include <string>

class CThreatScannerException
{
public:
    explicit CThreatScannerException(std::uint32_t result) : m_result(result) {}
    virtual ~CThreatScannerException() = default;
    std::uint32_t Result() const { return m_result; }

private:
    std::uint32_t m_result;
};

class CThreatScannerIface
{
public:
    // Creates the instance; throws the engine's result when it cannot.
    CThreatScannerIface();
    // Destroys the instance when a handle is still held; a failure is ignored.
    virtual ~CThreatScannerIface();
    CThreatScannerIface(const CThreatScannerIface&) = delete;
    CThreatScannerIface& operator=(const CThreatScannerIface&) = delete;

    // These throw a non-zero result.
    void SetScanCallback2(ThreatScannerScanCallback callback, void* context);
    void SetIntOption(std::uint32_t option, std::uint32_t value);
    void ScanObject(const std::wstring& path);

    // The result as it is; success forgets the handle.
    std::uint32_t TrySetIntOption(std::uint32_t option, std::uint32_t value);
    std::uint32_t DestroyInstance();
    bool HasHandle() const { return m_handle != nullptr; }

private:
    ThreatScannerHandle m_handle = nullptr;
};
