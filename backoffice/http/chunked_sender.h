#pragma once

// Sends a body from a BodyPipe on a connection whose answer head (chunked transfer)
// is already written: each piece as one chunk, taken only while little is waiting in the
// socket, so what the server holds for the answer stays bounded however slowly the client
// reads. A client that reads nothing for the stall limit is disconnected, and a client
// that goes away stops the producer.

#include "backoffice/http/body_pipe.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace kavenori::backoffice {

class ChunkedSender : public QObject {
public:
    // `finished` gets 200 once the body went out whole, 500 when the producer failed
    // (the connection is then cut, so the client cannot take a part for the whole), and 0
    // when the client went away first. The sender belongs to the socket.
    ChunkedSender(QTcpSocket* socket, std::shared_ptr<BodyPipe> pipe, int stallLimitMs,
                  std::function<void(int status)> finished);
    ~ChunkedSender() override;

private:
    void pump();
    void writeChunk(const QByteArray& piece);
    void watchForStall();
    void end(int status);

    QPointer<QTcpSocket> _socket;
    std::shared_ptr<BodyPipe> _pipe;
    int _stallLimitMs;
    std::function<void(int)> _finished;
    QTimer _stall;
    bool _ended = false;
};

} // namespace kavenori::backoffice
