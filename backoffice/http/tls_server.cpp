#include "backoffice/http/tls_server.h"

#include <QSslSocket>
#include <QTimer>

#include <algorithm>

namespace kavenori::backoffice {

TlsServer::TlsServer(const QSslConfiguration& configuration, const HandshakeLimits& limits)
    : _configuration(configuration), _limits(limits) {}

void TlsServer::incomingConnection(qintptr handle) {
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    const QHostAddress address = socket->peerAddress();
    makeRoomFor(address);
    _underWay.append({socket, address});
    socket->setSslConfiguration(_configuration);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        forget(socket);
        socket->disconnect(this);
        addPendingConnection(socket);
    });
    // A failed, abandoned or overdue handshake: the socket goes.
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { drop(socket); });
    QTimer::singleShot(_limits.timeoutMs, socket, [this, socket] {
        if (!socket->isEncrypted())
            drop(socket);
    });
    socket->startServerEncryption();
}

void TlsServer::makeRoomFor(const QHostAddress& address) {
    QHash<QHostAddress, int> perAddress;
    for (const Handshake& handshake : std::as_const(_underWay))
        ++perAddress[handshake.address];
    // The oldest handshake of `of`, which has one under way.
    const auto oldestOf = [this](const QHostAddress& of) {
        return std::find_if(_underWay.begin(), _underWay.end(),
                            [&](const Handshake& handshake) { return handshake.address == of; })
            ->socket;
    };
    if (perAddress.value(address) >= _limits.maxPerAddress) {
        drop(oldestOf(address));
        return;
    }
    if (_underWay.size() < _limits.maxTotal)
        return;
    // The address with the most under way gives way (of two, the one waiting longest): a
    // client with one handshake gives way only to crowds of single connections.
    QHostAddress busiest = _underWay.first().address;
    for (const Handshake& handshake : std::as_const(_underWay))
        if (perAddress.value(handshake.address) > perAddress.value(busiest))
            busiest = handshake.address;
    drop(oldestOf(busiest));
}

void TlsServer::forget(QSslSocket* socket) {
    _underWay.removeIf([socket](const Handshake& handshake) { return handshake.socket == socket; });
}

void TlsServer::drop(QSslSocket* socket) {
    forget(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace kavenori::backoffice
