#pragma once

#include "shared_task.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kavenori {

// Runs an operation one run at a time. A request that comes while a run is under
// way is served by one follow-up run that starts when it ends; every request that
// piles up meanwhile joins that same follow-up. Each request gets the outcome of
// the run that served it. Runs under way may outlive their owner: no follow-up
// starts after it is gone.
template <typename T> class CoalescedRuns {
public:
    explicit CoalescedRuns(std::function<QCoro::Task<T>()> operation)
        : _shared(std::make_shared<Shared>()) {
        _shared->operation = std::move(operation);
    }
    ~CoalescedRuns() { _shared->operation = nullptr; }
    CoalescedRuns(const CoalescedRuns&) = delete;
    CoalescedRuns& operator=(const CoalescedRuns&) = delete;

    QCoro::Task<T> request() {
        Shared& shared = *_shared;
        shared.settle();
        if (!shared.running) {
            shared.running.emplace(runNow(_shared));
            return shared.running->wait();
        }
        if (!shared.followUp)
            shared.followUp.emplace(runAfter(_shared, *shared.running));
        return shared.followUp->wait();
    }

private:
    struct Shared {
        std::function<QCoro::Task<T>()> operation;
        std::optional<SharedTask<T>> running;
        std::optional<SharedTask<T>> followUp;

        // Forgets the runs that have ended. A run may end before request() has
        // even stored it (an operation with nothing to wait for), so the state is
        // brought up to date here rather than by the runs themselves.
        void settle() {
            while (running && running->finished()) {
                running = std::move(followUp);
                followUp.reset();
            }
        }
    };

    static QCoro::Task<T> runNow(std::shared_ptr<Shared> shared) {
        if (!shared->operation)
            throw std::runtime_error("the operation's owner is gone");
        co_return co_await shared->operation();
    }

    static QCoro::Task<T> runAfter(std::shared_ptr<Shared> shared, SharedTask<T> previous) {
        try {
            co_await previous.wait();
        } catch (...) {
            // The follow-up runs whatever became of the run before it.
        }
        co_return co_await runNow(shared);
    }

    std::shared_ptr<Shared> _shared;
};

} // namespace kavenori
