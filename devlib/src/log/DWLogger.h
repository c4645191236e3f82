// The process-wide receiver of the library's log texts: the host's callback,
// called under one lock so that it never sees two texts at once.
#pragma once

#include "DWVegaExports.h"

#include <OpenThreads/Mutex>

#include <string>

class DWLogger
{
public:
    // Created on the first call, never freed.
    static DWLogger& Instance();

    // The context is not kept: the callback always gets a null context.
    void SetCallback(DWLoggerCallback callback);
    // Hands the text to the callback, if any; without one it is dropped.
    void Write(const std::string& text);

private:
    DWLogger() = default;

    DWLoggerCallback callback_ = nullptr;
    void* context_ = nullptr;
    OpenThreads::Mutex mutex_;
};
