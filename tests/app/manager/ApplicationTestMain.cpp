// Entry point of the tests that build the manager's application object: it
// is the toolkit application itself, so this main makes none; each test
// makes and destroys its own.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
