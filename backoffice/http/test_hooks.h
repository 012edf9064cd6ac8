#pragma once

// Faults the register's test suites ask the back office for: failed answers, slow
// answers and connections dropped after the work is committed.

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <optional>

namespace kavenori::backoffice {

class TestHooks {
public:
    // Statuses a failure may answer with; any other reads as 503.
    static bool isFailureStatus(int status) {
        constexpr std::array statuses{400, 401, 403, 404, 408, 409, 413,
                                      422, 429, 500, 502, 503, 504};
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    void failNext(int count, int status) {
        _failures = std::max(0, count);
        _failureStatus = isFailureStatus(status) ? status : 503;
    }
    void delay(int milliseconds) { _delayMs = std::max(0, milliseconds); }
    void dropAfterCommit(int count) { _drops = std::max(0, count); }

    // The status to fail the current request with, when a failure is due.
    std::optional<int> takeFailure() {
        if (_failures == 0)
            return std::nullopt;
        --_failures;
        return _failureStatus;
    }
    // True when the current request's connection is to be dropped once its work is done.
    bool takeDrop() {
        if (_drops == 0)
            return false;
        --_drops;
        return true;
    }
    int delayMs() const { return _delayMs; }

private:
    int _failures = 0;
    int _failureStatus = 503;
    int _delayMs = 0;
    int _drops = 0;
};

} // namespace kavenori::backoffice
