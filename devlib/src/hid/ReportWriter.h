// Writes one HID report with a time limit. The bus's write waits until the
// device took the report; a drive that stops reading would hold the SDK
// worker, and with it every caller, for ever. The write runs on a helper
// thread while the worker waits on the clock.
#pragma once

#include "platform/HidBus.h"

#include <memory>
#include <thread>

class ReportWriter
{
public:
    ReportWriter();
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Ok, Failed (lastError() set as the bus set it) or TimedOut (the write
    // was cancelled; lastError() is kWaitTimeout).
    platform::IoStatus write(platform::HidHandle handle, const platform::HidBus::Report& report,
                             unsigned timeoutMs);

private:
    struct Shared;
    void start();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
