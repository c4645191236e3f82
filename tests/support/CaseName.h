// Names the cases of a parameterised suite after their row, so a case keeps
// the same readable name in every build (ctest -R and CI history follow it).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tbmtest
{

// For rows that carry a `name` field: INSTANTIATE_TEST_SUITE_P(..., tbmtest::CaseName()).
struct CaseName
{
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

} // namespace tbmtest
