/*
 * Shows queued messages in turn: show() starts the first one when none is current, and each
 * timeout calls next() until the queue is empty.
 */
#include "message_queue.h"

namespace kavenori {

MessageQueue::MessageQueue(QObject* parent) : QObject(parent) {
    _timer.setSingleShot(true);
    _timer.setInterval(displayTime);
    connect(&_timer, &QTimer::timeout, this, &MessageQueue::next);
}

void MessageQueue::show(const QString& text) {
    _waiting.enqueue(text);
    if (!_current)
        next();
}

void MessageQueue::next() {
    if (_waiting.isEmpty()) {
        _current.reset();
    } else {
        _current = _waiting.dequeue();
        _timer.start();
    }
    emit currentChanged();
}

} // namespace kavenori
