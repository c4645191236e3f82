// Runs the tbm-sim tool as the programs and scripts run it: a process of its
// own on the test's simulated world, judged by its exit code and output.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace tbmtest
{

struct ToolRun
{
    int exitCode = -1;
    std::string output; // stdout and stderr
};

// Arguments go through the shell as written.
inline ToolRun tool(const std::string& arguments)
{
    ToolRun run;
    FILE* pipe = ::popen((std::string(TBM_SIM_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    char chunk[256];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        run.output.append(chunk, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace tbmtest
