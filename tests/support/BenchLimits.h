// Figures of the benchmarks run by hand, each printed beside the limit it must
// keep, with a plain "LIMIT EXCEEDED" line for every one that does not.
#pragma once

#include <cstdio>
#include <string>

namespace tbmtest
{

class BenchLimits
{
public:
    // One figure against its limit; `basis` says what the limit was derived from.
    bool Check(const std::string& what, double figure, double limit, const std::string& basis)
    {
        ++checked_;
        const bool within = figure <= limit;
        std::printf("  %-34s %8g   limit %8g   %s\n", what.c_str(), figure, limit, basis.c_str());
        if (!within)
        {
            ++exceeded_;
            std::printf("  LIMIT EXCEEDED: %s is %g, limit %g (%s)\n", what.c_str(), figure, limit,
                        basis.c_str());
        }
        return within;
    }

    int Exceeded() const { return exceeded_; }

    // The closing line, and the exit status for the benchmark: 0 when every
    // figure kept its limit.
    int Finish()
    {
        if (exceeded_ == 0)
            std::printf("all %d figures within their limits\n", checked_);
        else
            std::printf("LIMIT EXCEEDED: %d of %d figures over their limits\n", exceeded_, checked_);
        return exceeded_ == 0 ? 0 : 1;
    }

private:
    int checked_ = 0;
    int exceeded_ = 0;
};

} // namespace tbmtest
