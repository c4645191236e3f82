// The command line a program is started with (by a user, a shortcut or the
// autorun of a drive): split by the Windows rules, switches rejoined, and the
// launch path taken from "-l=" and expanded.
#include "Environment.h"
#include "FuzzText.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The macros ask the application object for the program's own path.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring line = fuzztext::Wide(data, size);

    const std::vector<std::wstring> arguments = Environment::SplitCommandLine(line);
    // Every argument comes from the line: together they never outgrow it.
    std::size_t total = 0;
    for (const std::wstring& argument : arguments)
        total += argument.size();
    if (total > line.size())
        std::abort();
    const std::vector<std::wstring> joined = Environment::JoinSwitchArguments(arguments);
    if (joined.size() > arguments.size())
        std::abort();

    Environment environment;
    environment.Initialize(line);
    for (const wchar_t* name : {L"TBL_DEVICE_LAUNCH_PATH", L"TBL_SEC_PARAM_FILE", L"TBL_HOST_TEMP_PATH"})
    {
        const std::wstring expanded = environment.Expand(name);
        if (expanded.size() > std::max(Environment::kMaxExpandedLength, line.size()))
            std::abort();
        environment.IsDefined(name);
    }
    return 0;
}
