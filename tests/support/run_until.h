#pragma once

// Runs the event loop until a condition holds, for benches that drive a screen or
// a back office from outside.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace kavenori::testing {

// Looks at the condition again at least every 5 ms, asleep while no event comes,
// so the processor stays with what is measured; false after the time limit.
inline bool runUntil(const std::function<bool()>& condition, int limitMs = 300000) {
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        loop.exec();
    }
    return true;
}

} // namespace kavenori::testing
