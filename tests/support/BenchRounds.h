// Timing for the benchmarks run by hand: the median of a number of rounds.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tbmtest
{

// The median of `rounds` runs of `round`, in milliseconds. A round that
// fails ends the benchmark: a figure over failed work means nothing.
inline double MedianMs(int rounds, const std::function<bool()>& round)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
    {
        QElapsedTimer timer;
        timer.start();
        if (!round())
        {
            std::fprintf(stderr, "a round failed\n");
            std::exit(1);
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace tbmtest
