#pragma once

// A small timing harness: each figure is the median of several runs, printed
// beside a baseline measured in the same run.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QtGlobal>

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

// The two sides of a comparison, taken in turns (A, B, A, B...) so that neither
// finds the machine in a state the other left; the median of each, in milliseconds.
struct Medians {
    double work;
    double baseline;
};
inline Medians interleavedMs(int runs, const std::function<void()>& work,
                             const std::function<void()>& baseline,
                             const std::function<void()>& setup = {}) {
    std::vector<double> works, baselines;
    const auto timed = [&setup](const std::function<void()>& side) {
        if (setup)
            setup();
        QElapsedTimer timer;
        timer.start();
        side();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    for (int i = 0; i < runs; ++i) {
        works.push_back(timed(work));
        baselines.push_back(timed(baseline));
    }
    std::sort(works.begin(), works.end());
    std::sort(baselines.begin(), baselines.end());
    return {works[works.size() / 2], baselines[baselines.size() / 2]};
}

// How many products a benchmark works with: KAVENORI_BENCH_PRODUCTS, else the
// given default (so growth worse than linear shows at 10,000 against 100,000).
inline int benchProductCount(int fallback = 100000) {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("KAVENORI_BENCH_PRODUCTS", &ok);
    return ok && count > 0 ? count : fallback;
}

inline void report(const char* name, double ms, const char* baselineName, double baselineMs) {
    std::printf("%-48s %10.3f ms   baseline %-34s %10.3f ms   ratio %6.2f\n", name, ms,
                baselineName, baselineMs, baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

// A size line of a process's /proc status (VmRSS, VmHWM...), in MB; 0 where there
// is none. The process is this one unless a process id is given.
inline double statusMb(const QByteArray& field, const QString& process = QStringLiteral("self")) {
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Starts this process's peak resident size (VmHWM) afresh from its size now.
inline void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace kavenori::bench
