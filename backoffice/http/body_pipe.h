#pragma once

// An answer's body handed over piece by piece, from the worker that produces it to the
// event thread that sends it. The producer waits while the pieces not yet taken weigh
// more than a bound, so a client that reads slowly never makes the server hold a whole
// large answer; once the sender gives up (the client went away, or the server stops),
// the producer is told to stop.

#include "backoffice/http/api_answer.h"

#include <QByteArray>
#include <QMutex>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>

namespace kavenori::backoffice {

class BodyPipe : public std::enable_shared_from_this<BodyPipe> {
public:
    using Opened = std::function<void(std::shared_ptr<BodyPipe> pipe)>;
    // `opened` runs once, on the producer's thread, as the first piece is handed over.
    // Only as a shared pointer.
    BodyPipe(qsizetype maxWaitingBytes, Opened opened);

    // The answer's type and headers: set by the producer before its first piece, read
    // by the sender once the pipe is opened.
    void setHead(const QByteArray& contentType, const HeaderList& headers);
    QByteArray contentType() const;
    HeaderList headers() const;

    // Producer side.
    // Hands a piece over, after waiting while the pieces not yet taken weigh more than
    // the bound. False once the sender has given up: stop producing.
    bool put(QByteArray piece);
    // No more pieces: the body is whole, or cut short by a failure.
    void close(bool whole);
    bool opened() const;

    // Sender side.
    // `wake` is called, on the producer's thread, when a piece arrives while none was
    // waiting and when the pipe closes. It must only post work to the sender's thread.
    void watch(std::function<void()> wake);
    enum class Flow { Piece, Waiting, Whole, Failed };
    // The oldest piece waiting, or why there is none.
    Flow take(QByteArray* piece);
    // The sender stops for good: a producer waiting is woken and put() fails from now on.
    void abandon();

private:
    const qsizetype _maxWaitingBytes;
    Opened _opened;
    mutable QMutex _mutex;
    QWaitCondition _room;
    QByteArray _contentType;
    HeaderList _headers;
    std::deque<QByteArray> _pieces;
    qsizetype _waitingBytes = 0;
    std::function<void()> _wake;
    bool _started = false;
    bool _closed = false;
    bool _whole = false;
    bool _abandoned = false;
};

} // namespace kavenori::backoffice
