#pragma once

// A small timing harness: each figure is the median of several runs, printed
// beside a baseline measured in the same run.

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace kavenori::bench {

// Median wall time of `runs` calls of work, in milliseconds; setup runs untimed
// before each call.
inline double medianMs(int runs, const std::function<void()>& work,
                       const std::function<void()>& setup = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline void report(const char* name, double ms, const char* baselineName, double baselineMs) {
    std::printf("%-48s %10.3f ms   baseline %-34s %10.3f ms   ratio %6.2f\n", name, ms,
                baselineName, baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

} // namespace kavenori::bench
