#pragma once

// Requests written by hand on a socket of their own, from any loopback address (all of
// 127.0.0.0/8 reaches the server), as clients the back office must tell apart.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

#include <memory>

namespace kavenori::backoffice::testing {

// A plain TCP connection to the server's port from `from`; connected, or null.
std::unique_ptr<QTcpSocket> connectFrom(const QHostAddress& from, quint16 port);

// "POST <path> HTTP/1.1" with the body, its length and the extra header lines (each
// ending in CR LF).
QByteArray postRequest(const QByteArray& path, const QByteArray& body,
                       const QByteArray& extraHeaders = {});
QByteArray loginRequest(const QString& email, const QString& password);

// The next whole answer on the connection (head and body), or what came of it.
QByteArray readAnswer(QTcpSocket& socket, int timeoutMs = 20000);
// The status of the next whole answer on the connection; 0 when none came.
int answerStatus(QTcpSocket& socket, int timeoutMs = 20000);

// A sign-in from `from` over plain HTTP: the answer's status.
int loginFrom(const QHostAddress& from, quint16 port, const QString& email,
              const QString& password);

} // namespace kavenori::backoffice::testing
