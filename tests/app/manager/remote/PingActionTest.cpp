// Parameters of a server action: numbers read as C's atoi reads them, without
// its overflow, and positions beyond the count read as empty.
#include "PingAction.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// Each row of the table runs as one case: its text goes into an action as a parameter and is read
// back as a number, so a new rule for reading numbers needs only a new row. A separate test builds
// an internal action and reads positions inside and past its parameters.
struct NumberCase
{
    const char* name;
    const char* text;
    int value;
};

const NumberCase kNumbers[] = {
    {"Plain", "42", 42},
    {"LeadingSpaceAndSign", "  -17", -17},
    {"PlusSign", "+5", 5},
    {"TrailingText", "12abc", 12},
    {"NoDigits", "abc", 0},
    {"Empty", "", 0},
    {"IntMax", "2147483647", INT_MAX},
    {"IntMin", "-2147483648", INT_MIN},
    {"TooLargeIsClamped", "99999999999999999999", INT_MAX},
    {"TooSmallIsClamped", "-99999999999999999999", INT_MIN},
};

class PingActionNumberTest : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(PingActionNumberTest, ReadsTheLeadingNumber)
{
    PingAction action(4);
    // This fills position 0, so the text under test lands at position 1, which GetParamInt(1)
    // reads below.
    action.AddParam("4");
    action.AddParam(GetParam().text);
    EXPECT_EQ(action.GetParamInt(1), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PingActionNumberTest, ::testing::ValuesIn(kNumbers), tbmtest::CaseName());

TEST(PingActionTest, InternalActionCarriesItsIdTwiceAndPositionsBeyondTheCountAreEmpty)
{
    PingAction action = PingAction::Internal(PingAction::kAfterPing);
    EXPECT_EQ(action.GetActionId(), 10001);
    ASSERT_EQ(action.GetParamCount(), 2u);
    EXPECT_EQ(action.GetParam(0), "10001");
    EXPECT_EQ(action.GetParam(1), "10001");
    EXPECT_EQ(action.GetParam(2), "");
    // Position 7 lies past the count of 2, so it reads as empty text and gives 0, like the Empty
    // row.
    EXPECT_EQ(action.GetParamInt(7), 0);
}
} // namespace
