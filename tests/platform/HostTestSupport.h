// Helpers of the platform tests: unlocking a simulated drive over the HID bus
// the way the device library does, and waiting on Qt events.
#pragma once

#include "HidWire.h"
#include "SimWorld.h"
#include "platform/HidBus.h"
#include "sim/Drive.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <string>

namespace tbmtest
{

// The factory user password of the drives these tests make.
inline const char* const kTestUserPassword = "Us3r-test";

inline sim::DriveSettings testDrive(const std::string& serial)
{
    sim::DriveSettings settings;
    settings.serial = serial;
    settings.factoryUserPassword = kTestUserPassword;
    return settings;
}

// Logs in (true) or out (false) over the drive's HID interface.
inline bool setDriveUnlocked(const std::string& serial, bool unlocked)
{
    auto& bus = platform::HidBus::instance();
    const platform::HidHandle h = bus.open(sim::drive::hidPath(serial));
    if (h == platform::kInvalidHidHandle)
        return false;
    DriveCommands commands{h};
    const bool ok = unlocked ? commands.authUser(kTestUserPassword) : commands.unAuth();
    bus.close(h);
    return ok;
}

// Runs the event loop until the condition holds; false after timeoutMs.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace tbmtest
