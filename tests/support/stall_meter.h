#pragma once

// How late a 2 ms timer on the UI thread comes while some work runs: the longest
// stall and how many stalls passed one frame (16 ms), and the processor time the
// UI thread itself spent between two ticks.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include <time.h>

namespace kavenori::testing {

class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double late = double(_clock.nsecsElapsed()) / 1e6 - 2.0;
            const double busy = uiThreadCpuMs() - _cpuAtTick;
            _longest = std::max(_longest, late);
            _longestBusy = std::max(_longestBusy, busy);
            if (late > 16.0)
                ++_overFrame;
            if (busy > 16.0)
                ++_busyOverFrame;
            _clock.restart();
            _cpuAtTick = uiThreadCpuMs();
        });
    }
    void start() {
        _longest = _longestBusy = 0;
        _overFrame = _busyOverFrame = 0;
        _clock.start();
        _cpuAtTick = uiThreadCpuMs();
        _timer.start();
    }
    void stop() { _timer.stop(); }
    // How late the latest tick came: what the cashier sees, the machine's other
    // work included.
    double longest() const { return _longest; }
    int overFrame() const { return _overFrame; }
    // The processor time the UI thread itself spent between two ticks: its own
    // work, whatever else the machine was doing.
    double longestBusy() const { return _longestBusy; }
    int busyOverFrame() const { return _busyOverFrame; }

private:
    static double uiThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QTimer _timer;
    QElapsedTimer _clock;
    double _cpuAtTick = 0;
    double _longest = 0;
    double _longestBusy = 0;
    int _overFrame = 0;
    int _busyOverFrame = 0;
};

} // namespace kavenori::testing
