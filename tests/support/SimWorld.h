// A fresh simulated world for one test: TBM_SIM_ROOT points at a new
// temporary folder while the object lives, and drives are made in it.
#pragma once

#include "sim/Drive.h"
#include "sim/Host.h"
#include "sim/World.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tbmtest
{

class SimWorld
{
public:
    SimWorld()
    {
        remember(sim::kRootVariable, savedRoot_);
        remember(sim::kTraceVariable, savedTrace_);
        std::string pattern = (std::filesystem::temp_directory_path() / "tbm-sim-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary world folder");
        root_ = pattern;
        ::setenv(sim::kRootVariable, root_.c_str(), 1);
        ::unsetenv(sim::kTraceVariable);
    }

    ~SimWorld()
    {
        restore(sim::kRootVariable, savedRoot_);
        restore(sim::kTraceVariable, savedTrace_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    const std::string& root() const { return root_; }

    // Makes a drive in its factory state and, unless asked not to, plugs it
    // in through the host (letters, volumes and broadcasts included).
    bool addDrive(const sim::DriveSettings& settings, bool plug = true)
    {
        if (!sim::drive::create(settings))
            return false;
        return !plug || sim::host::plug(settings.serial);
    }

    bool addDrive(const std::string& serial, bool plug = true)
    {
        sim::DriveSettings settings;
        settings.serial = serial;
        return addDrive(settings, plug);
    }

    // A plugged drive whose CD and secure partition come as the given
    // letters, as on a host with nothing else plugged by default.
    bool addDriveWithLetters(const std::string& serial, char cdLetter = 'D', char secureLetter = 'E')
    {
        sim::DriveSettings settings;
        settings.serial = serial;
        settings.cdLetter = cdLetter;
        settings.secureLetter = secureLetter;
        return addDrive(settings);
    }

    // Starts the wire trace in a file of this world; answers its path.
    std::string startTrace()
    {
        const std::string path = root_ + "/wire.trace";
        ::setenv(sim::kTraceVariable, path.c_str(), 1);
        return path;
    }

    // The wire trace's lines so far.
    std::vector<std::string> traceLines() const
    {
        std::vector<std::string> lines;
        const char* path = std::getenv(sim::kTraceVariable);
        if (!path)
            return lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static void remember(const char* name, std::optional<std::string>& saved)
    {
        if (const char* value = std::getenv(name))
            saved = value;
    }

    static void restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
    }

    std::string root_;
    std::optional<std::string> savedRoot_;
    std::optional<std::string> savedTrace_;
};

// Base of tests that each want a world of their own.
class SimWorldTest : public ::testing::Test
{
protected:
    SimWorld world;
};

} // namespace tbmtest
