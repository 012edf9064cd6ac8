#include "backoffice/http/chunked_sender.h"

#include <QSslSocket>

namespace kavenori::backoffice {

namespace {

// Bytes left in the socket's buffer below which the next piece is taken: enough to keep
// the connection busy, little enough to hold.
constexpr qint64 sendAheadBytes = 256 * 1024;

// What the socket holds for the client: over TLS, the bytes not yet encrypted and the
// encrypted ones the network has not taken yet.
qint64 waitingBytes(const QTcpSocket& socket) {
    const auto* tls = qobject_cast<const QSslSocket*>(&socket);
    return socket.bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

} // namespace

ChunkedSender::ChunkedSender(QTcpSocket* socket, std::shared_ptr<BodyPipe> pipe, int stallLimitMs,
                             std::function<void(int status)> finished)
    : QObject(socket), _socket(socket), _pipe(std::move(pipe)), _stallLimitMs(stallLimitMs),
      _finished(std::move(finished)) {
    _stall.setSingleShot(true);
    connect(&_stall, &QTimer::timeout, socket, &QAbstractSocket::abort);
    const auto progressed = [this] {
        _stall.stop(); // the client took bytes: its stall clock starts again
        pump();
    };
    connect(socket, &QIODevice::bytesWritten, this, progressed);
    if (auto* tls = qobject_cast<QSslSocket*>(socket))
        connect(tls, &QSslSocket::encryptedBytesWritten, this, progressed);
    connect(socket, &QAbstractSocket::disconnected, this, [this] { end(0); });
    _pipe->watch(
        [this] { QMetaObject::invokeMethod(this, &ChunkedSender::pump, Qt::QueuedConnection); });
    pump();
}

ChunkedSender::~ChunkedSender() {
    // Also when the socket is deleted under the sender: the producer must not wait on.
    end(0);
}

void ChunkedSender::pump() {
    if (_ended)
        return;
    QByteArray piece;
    while (waitingBytes(*_socket) < sendAheadBytes) {
        switch (_pipe->take(&piece)) {
        case BodyPipe::Flow::Piece:
            writeChunk(piece);
            continue;
        case BodyPipe::Flow::Waiting:
            return watchForStall();
        case BodyPipe::Flow::Whole:
            _socket->write("0\r\n\r\n");
            return end(200);
        case BodyPipe::Flow::Failed:
            end(500);
            _socket->abort();
            return;
        }
    }
    watchForStall();
}

void ChunkedSender::writeChunk(const QByteArray& piece) {
    if (piece.isEmpty())
        return; // an empty chunk would end the body
    _socket->write(QByteArray::number(piece.size(), 16) + "\r\n");
    _socket->write(piece);
    _socket->write("\r\n");
}

// The stall clock runs while bytes wait for the client, from its last progress.
void ChunkedSender::watchForStall() {
    if (waitingBytes(*_socket) == 0)
        _stall.stop();
    else if (!_stall.isActive())
        _stall.start(_stallLimitMs);
}

void ChunkedSender::end(int status) {
    if (_ended)
        return;
    _ended = true;
    _stall.stop();
    _pipe->abandon();
    if (_finished)
        _finished(status);
    if (status != 0)
        deleteLater();
}

} // namespace kavenori::backoffice
