// Stands in for the updater that a live update starts: writes the folder it
// runs in and its arguments, one a line, to the file named by
// TBM_TEST_UPDATER_RECORD, then the repair switches it inherited, if any, and
// ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* record = std::getenv("TBM_TEST_UPDATER_RECORD");
    if (!record)
        return 2;
    char folder[4096] = {};
    if (!::getcwd(folder, sizeof folder))
        return 3;
    // Written beside the record and moved into place, so that a reader sees
    // the whole record or none.
    const std::string partial = std::string(record) + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (!out)
        return 4;
    std::fprintf(out, "%s\n", folder);
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (const char* repair = std::getenv("TBM_UPDATER_REPAIR"))
        std::fprintf(out, "TBM_UPDATER_REPAIR=%s\n", repair);
    std::fclose(out);
    return std::rename(partial.c_str(), record) == 0 ? 0 : 5;
}
