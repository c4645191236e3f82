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

// The medians of `rounds` runs each of `first` and `second`, taken in turn,
// so that a machine that speeds up or slows down during the run weighs on
// both alike. A round that fails ends the benchmark.
inline void MedianPairMs(int rounds, const std::function<bool()>& first, const std::function<bool()>& second,
                         double& firstMs, double& secondMs)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i)
    {
        for (auto* side : {&a, &b})
        {
            QElapsedTimer timer;
            timer.start();
            if (!(side == &a ? first() : second()))
            {
                std::fprintf(stderr, "a round failed\n");
                std::exit(1);
            }
            side->push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    firstMs = a[a.size() / 2];
    secondMs = b[b.size() / 2];
}

} // namespace tbmtest
