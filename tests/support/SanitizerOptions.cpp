// The sanitizer runtimes ask for these before main; outside the sanitizer
// build nothing calls them.
#include "SanitizerOptions.h"

#include <cstring>
#include <string>

namespace
{
bool listingOnly = false;
} // namespace

namespace tbmtest
{

void NoteListingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        listingOnly = listingOnly || std::strcmp(argv[i], "--gtest_list_tests") == 0;
}

const char* QtLeakSuppressions()
{
    return
        // Qt's headless platform plugin never frees the screen it adds when
        // the application object starts; the screen's QObject part goes with
        // it (a leaked object of ours is still reported through its own
        // allocation).
        "leak:libqoffscreen.so\n"
        "leak:QGuiApplicationPrivate::createPlatformIntegration\n"
        "leak:QWindowSystemInterface::handleScreenAdded\n"
        "leak:QScreen::QScreen\n"
        "leak:QPlatformScreen::QPlatformScreen\n"
        "leak:QPlatformCursor::QPlatformCursor\n"
        "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
        "leak:QObject::QObject\n";
}

} // namespace tbmtest

extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// Leaks that are not ours. The fast unwinder stops inside Qt, so each piece
// is named by the function that allocated it.
extern "C" const char* __lsan_default_suppressions()
{
    static const char* const all = []
    {
        static std::string text = std::string(tbmtest::QtLeakSuppressions()) +
                                  // The device library's log receiver lives until the process ends, so
                                  // that threads may log while it ends; the test that unloads the
                                  // library loses it with the library's memory.
                                  "leak:InterfaceContractTest.cpp\n";
        return text.c_str();
    }();
    return all;
}

extern "C" int __lsan_is_turned_off()
{
    return listingOnly ? 1 : 0;
}
