#include "pending_count.h"

namespace kavenori {

namespace {

// (Outside the coroutine: GCC 12 miscompiles braced initialiser lists inside them.)
PendingCount::Reading readingOf(quint64 order, qsizetype count) {
    return {order, count};
}

} // namespace

QCoro::Task<PendingCount::Reading> PendingCount::read(std::shared_ptr<PosRepository> repository) {
    const quint64 order = ++_made; // nothing of `this` is touched after the wait
    const QJsonArray operations = co_await repository->pendingOperations();
    co_return readingOf(order, operations.size());
}

void PendingCount::take(const Reading& reading) {
    if (reading.order <= _taken)
        return;
    _taken = reading.order;
    _value = reading.count;
}

} // namespace kavenori
