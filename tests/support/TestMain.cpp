// Entry point of every test binary: headless Qt, one application object, and
// a simulated world of its own for every test. In the sanitizer build it also
// sets the sanitizers' options, so that a test started by ctest or by hand
// stops at the first finding.
#include "SimWorld.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

bool listingOnly = false;

// Points the simulated host at a fresh folder for each test, so that a test
// which reaches the host without making a world of its own never touches the
// user's default world (the one scripts/run uses). Tests that make drives
// still build their own SimWorld inside this one.
class WorldPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override { world_ = std::make_unique<tbmtest::SimWorld>(); }
    void OnTestEnd(const ::testing::TestInfo&) override { world_.reset(); }

private:
    std::unique_ptr<tbmtest::SimWorld> world_;
};

} // namespace

// The sanitizer runtimes ask for these before main; outside the sanitizer
// build nothing calls them.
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
        "leak:QObject::QObject\n"
        // The device library's log receiver lives until the process ends, so
        // that threads may log while it ends; the test that unloads the
        // library loses it with the library's memory.
        "leak:InterfaceContractTest.cpp\n";
}

// Test discovery starts every binary at build time only to list its tests:
// no leak check there.
extern "C" int __lsan_is_turned_off()
{
    return listingOnly ? 1 : 0;
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        listingOnly = listingOnly || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    // Test discovery runs the binaries at build time without the test
    // environment, so the headless platform is the default here too.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A process started with a world (a test's helper process, or a developer
    // who chose one) keeps it.
    if (!std::getenv(sim::kRootVariable))
        ::testing::UnitTest::GetInstance()->listeners().Append(new WorldPerTest);
    return RUN_ALL_TESTS();
}
