// Entry point of every test binary: headless Qt, one application object, and
// a simulated world of its own for every test. In the sanitizer build it also
// sets the sanitizers' options, so that a test started by ctest or by hand
// stops at the first finding (SanitizerOptions.cpp).
#include "SanitizerOptions.h"
#include "SimWorld.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{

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

int main(int argc, char** argv)
{
    tbmtest::NoteListingOnly(argc, argv);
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
