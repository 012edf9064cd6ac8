#pragma once

// Uploads that arrive while another is being applied wait here, and the worker that
// applies next takes those waiting together, up to four in one transaction: they share
// its commit (a sync to disk), so a crowd of registers coming back after a network cut
// is applied faster than one upload at a time. Each upload is answered as soon as its
// own transaction is committed, with the same results as alone. Should a transaction of
// several fail, each of its uploads is applied again alone, so that one bad upload never
// fails the others. An upload too large for one transaction is applied alone.

#include "backoffice/operations/operations.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kavenori::backoffice {

class UploadQueue {
public:
    explicit UploadQueue(const Operations& operations) : _operations(operations) {}

    // Applies the upload, on this thread or another's, and waits until it is; throws what
    // applying it threw.
    QJsonArray apply(const UploadScope& scope, const QJsonArray& operations) const;

    static constexpr qsizetype uploadsPerTransaction = 4;

private:
    struct Waiting;
    void applyGroup(const QList<Waiting*>& group) const;
    QList<Waiting*> takeGroup() const;

    const Operations& _operations;
    mutable std::mutex _mutex;
    mutable std::condition_variable _applied;
    mutable std::deque<Waiting*> _waiting; // in order of arrival
    mutable bool _applying = false;
};

} // namespace kavenori::backoffice
