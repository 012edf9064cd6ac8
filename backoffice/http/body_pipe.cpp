/*
 * Passes pieces from a producer thread to a sender through a queue guarded by one mutex. put
 * blocks on _room while too much is waiting, and take and abandon wake it.
 */
#include "backoffice/http/body_pipe.h"

namespace kavenori::backoffice {

BodyPipe::BodyPipe(qsizetype maxWaitingBytes, Opened opened)
    : _maxWaitingBytes(maxWaitingBytes), _opened(std::move(opened)) {}

void BodyPipe::setHead(const QByteArray& contentType, const HeaderList& headers) {
    QMutexLocker locker(&_mutex);
    _contentType = contentType;
    _headers = headers;
}

QByteArray BodyPipe::contentType() const {
    QMutexLocker locker(&_mutex);
    return _contentType;
}

HeaderList BodyPipe::headers() const {
    QMutexLocker locker(&_mutex);
    return _headers;
}

bool BodyPipe::put(QByteArray piece) {
    bool first = false;
    {
        QMutexLocker locker(&_mutex);
        // The bound is tested before the piece is added, so one piece may exceed it, and a piece
        // larger than the bound still gets through.
        while (!_abandoned && _waitingBytes > _maxWaitingBytes)
            _room.wait(&_mutex);
        if (_abandoned)
            return false;
        first = !_started;
        _started = true;
        _waitingBytes += piece.size();
        _pieces.push_back(std::move(piece));
        // The wake is called under the lock, so the sender cannot go away meanwhile.
        if (_pieces.size() == 1 && _wake)
            _wake();
    }
    // Runs after the lock is released: the callback may call methods of this pipe, and the mutex
    // is not recursive.
    if (first && _opened)
        _opened(shared_from_this());
    return true;
}

void BodyPipe::close(bool whole) {
    QMutexLocker locker(&_mutex);
    _closed = true;
    _whole = whole;
    if (_wake)
        _wake();
}

bool BodyPipe::opened() const {
    QMutexLocker locker(&_mutex);
    return _started;
}

// Pieces queued earlier trigger no wake, so the sender should call take after this.
void BodyPipe::watch(std::function<void()> wake) {
    QMutexLocker locker(&_mutex);
    _wake = std::move(wake);
}

BodyPipe::Flow BodyPipe::take(QByteArray* piece) {
    QMutexLocker locker(&_mutex);
    // Queued pieces are handed out before the end is reported, even after close.
    if (_pieces.empty()) {
        if (!_closed)
            return Flow::Waiting;
        return _whole ? Flow::Whole : Flow::Failed;
    }
    *piece = std::move(_pieces.front());
    _pieces.pop_front();
    _waitingBytes -= piece->size();
    _room.wakeAll();
    return Flow::Piece;
}

void BodyPipe::abandon() {
    QMutexLocker locker(&_mutex);
    _abandoned = true;
    _wake = nullptr;
    _pieces.clear();
    _waitingBytes = 0;
    _room.wakeAll();
}

} // namespace kavenori::backoffice
