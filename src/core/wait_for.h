#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

namespace kavenori {

namespace detail {

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* failure,
                     bool* done, QEventLoop* loop) {
    try {
        result->emplace(co_await task);
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> settle(QCoro::Task<> task, std::exception_ptr* failure, bool* done,
                            QEventLoop* loop) {
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    *done = true;
    loop->quit();
}

} // namespace detail

// Runs an event loop until the task has finished and gives its result, or
// throws its failure. For the start of a program and for tests; a screen never
// waits this way.
template <typename T> T waitForTask(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    auto settling = detail::settle(std::move(task), &result, &failure, &done, &loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

inline void waitForTask(QCoro::Task<> task) {
    QEventLoop loop;
    std::exception_ptr failure;
    bool done = false;
    auto settling = detail::settle(std::move(task), &failure, &done, &loop);
    if (!done)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kavenori
