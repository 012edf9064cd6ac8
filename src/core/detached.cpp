/*
 * Wraps a task in a coroutine that awaits it and turns an escaping exception into a console
 * warning.
 */
#include "detached.h"

#include <QtGlobal>

#include <exception>

namespace kavenori {

namespace {

// `what` stays a bare pointer, read only on failure: it must outlive the task.
QCoro::Task<> reportFailures(QCoro::Task<> task, const char* what) {
    try {
        co_await task;
    } catch (const std::exception& failure) {
        qWarning("Unhandled failure in %s: %s", what, failure.what());
    } catch (...) {
        qWarning("Unhandled failure in %s", what);
    }
}

} // namespace

void detach(QCoro::Task<> task, const char* what) {
    reportFailures(std::move(task), what);
}

} // namespace kavenori
