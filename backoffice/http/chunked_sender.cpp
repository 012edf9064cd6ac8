#include "backoffice/http/chunked_sender.h"

namespace kavenori::backoffice {

namespace {

// Bytes left in the socket's buffer below which the next piece is taken: enough to keep
// the connection busy, little enough to hold.
constexpr qint64 sendAheadBytes = 256 * 1024;

} // namespace

ChunkedSender::ChunkedSender(QTcpSocket* socket, std::shared_ptr<BodyPipe> pipe, int stallLimitMs,
                             std::function<void(int status)> finished)
    : QObject(socket), _socket(socket), _pipe(std::move(pipe)), _stallLimitMs(stallLimitMs),
      _finished(std::move(finished)) {
    _stall.setSingleShot(true);
    connect(&_stall, &QTimer::timeout, socket, &QAbstractSocket::abort);
    connect(socket, &QIODevice::bytesWritten, this, [this] {
        _stall.stop(); // the client took bytes: its stall clock starts again
        pump();
    });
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
    while (_socket->bytesToWrite() < sendAheadBytes) {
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
    if (_socket->bytesToWrite() == 0)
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
