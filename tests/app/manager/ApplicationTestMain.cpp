// Entry point of the tests that build the manager's application object: it
// is the toolkit application itself, so this main makes none; each test
// makes and destroys its own. Like every test binary's main it runs headless,
// gives each test a simulated world of its own and sets the sanitizers'
// options in the sanitizer build.
#include "SanitizerOptions.h"
#include "SimWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{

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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The user's session is the simulated world's: suspend, log-off and idle
    // time come from tbm-sim, never from the machine's session.
    setenv("TBM_SIM_SESSION", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv(sim::kRootVariable))
        ::testing::UnitTest::GetInstance()->listeners().Append(new WorldPerTest);
    return RUN_ALL_TESTS();
}
