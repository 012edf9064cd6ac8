#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace kavenori {

namespace detail {

template <typename T> struct Outcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
};

// Never throws: QCoro 0.8's waitFor spins forever when the task it waits for fails.
template <typename T> QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> task) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value.emplace(true);
        } else {
            outcome.value.emplace(co_await task);
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

// QCoro::waitFor that gives the task's failure back: runs an event loop until the
// task has finished, then gives its result or throws its failure. For the start
// of a program and for tests; a screen never waits this way.
template <typename T> T waitForTask(QCoro::Task<T> task) {
    detail::Outcome<T> outcome = QCoro::waitFor(detail::outcomeOf(std::move(task)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

} // namespace kavenori
