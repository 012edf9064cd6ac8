#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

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

private:
    struct State {
        SharedTaskSignal signal;
        bool finished = false;
        std::optional<T> result;
        std::exception_ptr failure;
    };

    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> state) {
        try {
            state->result.emplace(co_await task);
        } catch (...) {
            state->failure = std::current_exception();
        }
        state->finished = true;
        emit state->signal.finished();
    }

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state) {
        if (!state->finished)
            co_await qCoro(&state->signal, &SharedTaskSignal::finished);
        if (state->failure)
            std::rethrow_exception(state->failure);
        co_return *state->result;
    }

    std::shared_ptr<State> _state;
};

} // namespace kavenori
