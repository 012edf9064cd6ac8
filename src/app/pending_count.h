#pragma once

#include "core/pos_repository.h"

#include <QCoroTask>

#include <memory>

namespace kavenori {

// The number of operations waiting in the outbox, as the screen shows it.
//
// Several flows count the outbox at once (a pass, a sale, a return, the start-up)
// and their answers can reach the screen in any order: a read the store finished
// before its caller awaited it resumes that caller at once, ahead of answers
// already queued for the UI thread. The store answers reads in the order they
// were made, so the count of the read made last is the newest, and an older one
// never replaces it.
class PendingCount {
public:
    struct Reading {
        quint64 order = 0; // 0: never read, never taken
        qsizetype count = 0;
    };

    qsizetype value() const { return _value; }

    // Counts the outbox's operations.
    QCoro::Task<Reading> read(std::shared_ptr<PosRepository> repository);
    // Shows the reading's count, unless a reading made after it is shown already.
    void take(const Reading& reading);

private:
    quint64 _made = 0;
    quint64 _taken = 0;
    qsizetype _value = 0;
};

} // namespace kavenori
