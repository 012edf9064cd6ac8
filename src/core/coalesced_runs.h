#pragma once

#include "shared_task.h"

#include <functional>
#include <optional>

namespace kavenori {

// Runs an operation one run at a time. A request that comes while a run is under
// way is served by one follow-up run that starts when it ends; every request that
// piles up meanwhile joins that same follow-up. Each request gets the outcome of
// the run that served it.
template <typename T> class CoalescedRuns {
public:
    explicit CoalescedRuns(std::function<QCoro::Task<T>()> operation)
        : _operation(std::move(operation)) {}

    QCoro::Task<T> request() {
        if (!_running) {
            _running.emplace(runNow());
            return _running->wait();
        }
        if (!_followUp)
            _followUp.emplace(runAfter(*_running));
        return _followUp->wait();
    }

    bool running() const { return _running.has_value(); }

private:
    QCoro::Task<T> runNow() {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await _operation();
                advance();
            } else {
                T result = co_await _operation();
                advance();
                co_return result;
            }
        } catch (...) {
            advance();
            throw;
        }
    }

    QCoro::Task<T> runAfter(SharedTask<T> previous) {
        try {
            co_await previous.wait();
        } catch (...) {
            // The follow-up runs whatever became of the run before it.
        }
        co_return co_await runNow();
    }

    // The run in progress has ended: its follow-up, if any, is now the one running.
    void advance() {
        _running = std::move(_followUp);
        _followUp.reset();
    }

    std::function<QCoro::Task<T>()> _operation;
    std::optional<SharedTask<T>> _running;
    std::optional<SharedTask<T>> _followUp;
};

} // namespace kavenori
