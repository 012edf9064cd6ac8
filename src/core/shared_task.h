/*
 * Runs a coroutine once and hands its outcome to every waiter, early or late. The constructor
 * starts run, which stores the result or the exception in a shared State, marks it finished and
 * emits the signal. waitFor suspends until that signal, or answers at once when the outcome is
 * already there.
 */
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace kavenori {

// Tells its waiters that a shared task has finished.
class SharedTaskSignal : public QObject {
    Q_OBJECT
signals:
    void finished();
};

// One running task whose outcome any number of waiters can await: each gets the
// same result, or the same failure thrown.
template <typename T> class SharedTask {
public:
    explicit SharedTask(QCoro::Task<T> task) : _state(std::make_shared<State>()) {
        run(std::move(task), _state);
    }

    QCoro::Task<T> wait() const { return waitFor(_state); }
    bool finished() const { return _state->finished; }

private:
    struct Nothing {};
    using Stored = std::conditional_t<std::is_void_v<T>, Nothing, T>;

    struct State {
        SharedTaskSignal signal;
        bool finished = false;
        std::optional<Stored> result;
        std::exception_ptr failure;
    };

    // Takes the State by value: the coroutine's frame then keeps it alive even if the SharedTask
    // is destroyed before the task ends.
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                state->result.emplace();
            } else {
                state->result.emplace(co_await task);
            }
        } catch (...) {
            state->failure = std::current_exception();
        }
        // Set before the signal, so that a waiter arriving afterwards sees the flag and does not
        // wait for a signal already gone.
        state->finished = true;
        emit state->signal.finished();
    }

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state) {
        if (!state->finished)
            co_await qCoro(&state->signal, &SharedTaskSignal::finished);
        if (state->failure)
            std::rethrow_exception(state->failure);
        if constexpr (!std::is_void_v<T>)
            co_return *state->result;
    }

    std::shared_ptr<State> _state;
};

} // namespace kavenori
