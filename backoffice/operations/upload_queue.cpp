/*
 * Lets the calling threads apply uploads for each other, with no thread of its own. Each caller
 * queues a record, then waits or, when nobody is applying, takes a group from the front and
 * applies it. The mutex guards the queue and the flags, and is released during the work so that
 * others can queue.
 */
#include "backoffice/operations/upload_queue.h"

#include <exception>

namespace kavenori::backoffice {

// The applying thread fills results and failure without the lock; the owner reads them only after
// seeing done under it.
struct UploadQueue::Waiting {
    Upload upload;
    QJsonArray results;
    std::exception_ptr failure;
    bool done = false;
};

QJsonArray UploadQueue::apply(const UploadScope& scope, const QJsonArray& operations) const {
    if (!Operations::fitsOneTransaction(operations))
        return _operations.apply(scope, operations);
    Waiting mine{{scope, operations}, {}, {}, false};
    std::unique_lock lock(_mutex);
    // The queue points to a local of this call, so the call must not return before done is set.
    _waiting.push_back(&mine);
    while (!mine.done) {
        if (_applying) {
            _applied.wait(lock);
            continue;
        }
        // Nobody is applying: this thread applies the oldest waiting, its own among them
        // sooner or later.
        _applying = true;
        // The group may lack this thread's own upload: sixth in line, it applies the first four,
        // then loops.
        const QList<Waiting*> group = takeGroup();
        lock.unlock();
        applyGroup(group);
        lock.lock();
        for (Waiting* waiting : group)
            waiting->done = true;
        _applying = false;
        // Wakes the owners that are done as well as a waiting thread that can apply the next
        // group.
        _applied.notify_all();
    }
    if (mine.failure)
        std::rethrow_exception(mine.failure);
    return mine.results;
}

// Call with the lock held.
QList<UploadQueue::Waiting*> UploadQueue::takeGroup() const {
    QList<Waiting*> group;
    while (!_waiting.empty() && group.size() < uploadsPerTransaction) {
        group.append(_waiting.front());
        _waiting.pop_front();
    }
    return group;
}

void UploadQueue::applyGroup(const QList<Waiting*>& group) const {
    if (group.size() > 1) {
        QList<Upload> uploads;
        for (const Waiting* waiting : group)
            uploads.append(waiting->upload);
        try {
            const QList<QJsonArray> results = _operations.applyTogether(uploads);
            for (qsizetype i = 0; i < group.size(); ++i)
                group[i]->results = results.at(i);
            return;
        } catch (const std::exception&) {
            // Nothing of them was applied: each is applied alone below.
        }
    }
    for (Waiting* waiting : group) {
        try {
            waiting->results = _operations.apply(waiting->upload.scope, waiting->upload.operations);
        } catch (...) {
            // Kept for the owner, so that one failure neither stops the rest of the group nor
            // skips resetting the applying flag.
            waiting->failure = std::current_exception();
        }
    }
}

} // namespace kavenori::backoffice
