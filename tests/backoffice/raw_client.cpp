/*
 * Speaks HTTP/1.1 by hand over a TCP socket, so that a test chooses the source address and the
 * exact bytes. loginFrom() shows the whole path: connect, write a request, read until the answer
 * is whole, take its status.
 */
#include "raw_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace kavenori::backoffice::testing {

std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress& from, quint16 port) {
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->bind(from))
        return nullptr;
    // Waiting on the signal lets a server of this thread accept meanwhile.
    QSignalSpy connected(socket.get(), &QTcpSocket::connected);
    socket->connectToHost(QHostAddress::LocalHost, port);
    if (socket->state() != QAbstractSocket::ConnectedState && !connected.wait(10000))
        return nullptr;
    return socket;
}

QByteArray postRequest(const QByteArray& path, const QByteArray& body,
                       const QByteArray& extraHeaders) {
    // The length counts bytes, not characters. Extra headers without a final CR LF would run into
    // Content-Length.
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" +
           extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray loginRequest(const QString& email, const QString& password) {
    return postRequest("/api/v1/auth/login",
                       QJsonDocument(QJsonObject{{QStringLiteral("email"), email},
                                                 {QStringLiteral("password"), password}})
                           .toJson(QJsonDocument::Compact));
}

QByteArray readAnswer(QTcpSocket& socket, int timeoutMs) {
    // Whole once the head and as much body as it announces are in.
    const auto whole = [&socket] {
        // Peeking leaves the bytes in the socket for the final readAll().
        const QByteArray received = socket.peek(socket.bytesAvailable());
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const qsizetype lengthAt = received.toLower().indexOf("content-length:");
        // "Content-Length: 42" gives 42: the name and colon take 15 characters. A match beyond the
        // head is body text and counts as no length.
        const qsizetype length =
            lengthAt < 0 || lengthAt > headEnd
                ? 0
                : received.mid(lengthAt + 15, received.indexOf('\r', lengthAt) - lengthAt - 15)
                      .trimmed()
                      .toLongLong();
        return received.size() >= headEnd + 4 + length;
    };
    QSignalSpy arrived(&socket, &QIODevice::readyRead);
    // The timeout restarts with each arrival. A closed connection also ends the wait, with
    // whatever came.
    while (!whole() && socket.state() == QAbstractSocket::ConnectedState)
        if (!arrived.wait(timeoutMs))
            break;
    return socket.readAll();
}

// In "HTTP/1.1 401 Unauthorized" the status is the three characters from position 9.
int answerStatus(QTcpSocket& socket, int timeoutMs) {
    const QByteArray answer = readAnswer(socket, timeoutMs);
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

int loginFrom(const QHostAddress& from, quint16 port, const QString& email,
              const QString& password) {
    const std::unique_ptr<QTcpSocket> socket = connectFrom(from, port);
    if (!socket)
        return 0;
    socket->write(loginRequest(email, password));
    return answerStatus(*socket);
}

} // namespace kavenori::backoffice::testing
