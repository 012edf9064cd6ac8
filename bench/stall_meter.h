#pragma once

// How late a 2 ms timer on the UI thread comes while some work runs: the longest
// stall, and how many stalls passed one frame (16 ms).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace kavenori::bench {

class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double late = double(_clock.nsecsElapsed()) / 1e6 - 2.0;
            _longest = std::max(_longest, late);
            if (late > 16.0)
                ++_overFrame;
            _clock.restart();
        });
    }
    void start() {
        _longest = 0;
        _overFrame = 0;
        _clock.start();
        _timer.start();
    }
    void stop() { _timer.stop(); }
    double longest() const { return _longest; }
    int overFrame() const { return _overFrame; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    double _longest = 0;
    int _overFrame = 0;
};

// Runs the event loop until the condition holds, looking again at least every
// 5 ms; false after the time limit. It sleeps while nothing happens, leaving the
// processor to the back office.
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

} // namespace kavenori::bench
