// The back office under a flood, as a process of its own over TLS with its real password
// hashing: 200 connections that never start their TLS handshake (50 addresses, 4 each),
// 100 that send an 8 MiB body less one byte and then wait, and 80 failing sign-ins of
// unknown accounts at once (80 addresses), each attacker starting again as soon as it is
// let go. Beside it, in the same run, a legitimate client that signed in before: the time
// of a request on a new connection, and of a sign-in on a new connection, before and
// during the flood (median and 99th percentile), and the server's resident size.
//
//   bench_flood [samples]   (default 40 of each kind, before and during)

#include "bench_util.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kavenori::bench;
using kavenori::testing::runUntil;

namespace {

const QString email = QStringLiteral("gerant@example.dz");
const QString password = QStringLiteral("bench-flood-password");

struct Server {
    QProcess process;
    QString caPath;
    quint16 port = 0;
};

QByteArray lineAfter(const QByteArray& output, const QByteArray& label) {
    const qsizetype at = output.indexOf(label);
    if (at < 0)
        return {};
    const qsizetype from = at + label.size();
    return output.mid(from, output.indexOf('\n', from) - from).trimmed();
}

void startServer(Server& server, const QString& folder) {
    server.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.process.start(QStringLiteral(BACKOFFICE),
                         {QStringLiteral("--db"), folder + QStringLiteral("/office.sqlite"),
                          QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"), email,
                          QStringLiteral("--demo-password"), password, QStringLiteral("--port"),
                          QStringLiteral("0")});
    QByteArray output;
    if (!runUntil([&] {
            output += server.process.readAllStandardOutput();
            return output.contains("Listening on ") && output.endsWith('\n');
        }))
        qFatal("the back office did not start");
    server.caPath = QString::fromUtf8(lineAfter(output, "CA certificate: "));
    const QByteArray url = lineAfter(output, "Listening on ");
    server.port = quint16(url.mid(url.lastIndexOf(':') + 1).split('/').value(0).toUInt());
}

QSslConfiguration trusting(const QString& caPath) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caPath));
    return tls;
}

QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                   const QByteArray& extraHeaders = {}) {
    return method + ' ' + path +
           " HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray signIn(const QString& who, const QString& with) {
    return request("POST", "/api/v1/auth/login",
                   QJsonDocument(QJsonObject{{QStringLiteral("email"), who},
                                             {QStringLiteral("password"), with}})
                       .toJson(QJsonDocument::Compact));
}

// Whether `received` holds a whole answer (head and the body it announces).
bool wholeAnswer(const QByteArray& received) {
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QByteArray length = lineAfter(received.left(headEnd + 2).toLower(), "content-length:");
    return received.size() >= headEnd + 4 + length.toLongLong();
}

// A new TLS connection from 127.0.0.1, one request on it: the status and the time taken
// from connecting to the whole answer, in ms (status 0 when none came within 30 s).
std::pair<int, double> timedExchange(const Server& server, const QByteArray& bytes) {
    QSslSocket socket;
    socket.setSslConfiguration(trusting(server.caPath));
    QElapsedTimer clock;
    clock.start();
    QByteArray received;
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QIODevice::readyRead, [&] { received += socket.readAll(); });
    socket.connectToHostEncrypted(QStringLiteral("localhost"), server.port);
    runUntil(
        [&] {
            return wholeAnswer(received) || socket.state() == QAbstractSocket::UnconnectedState;
        },
        30000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const int status = received.startsWith("HTTP/1.1 ") ? received.mid(9, 3).toInt() : 0;
    return {status, ms};
}

struct Figures {
    double median = 0, p99 = 0;
    int failures = 0;
};

Figures measure(int samples, const std::function<std::pair<int, double>()>& exchange,
                int expected) {
    std::vector<double> times;
    Figures figures;
    for (int i = 0; i < samples; ++i) {
        const auto [status, ms] = exchange();
        times.push_back(ms);
        figures.failures += status != expected;
    }
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    figures.p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    return figures;
}

// A TCP connection from `from` to the server, for a TLS socket to take over: a TLS
// socket's own bind() does not reach the connection it makes. -1 when it failed.
int connectedFrom(const QHostAddress& from, quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.toIPv4Address());
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// An attacker: one connection from its own address doing the same thing again and again.
class Attacker : public QObject {
public:
    enum class Kind { Idle, LargeBody, FailingSignIn };
    Attacker(Kind kind, const QHostAddress& from, const Server& server, int index)
        : _kind(kind), _from(from), _server(server), _index(index) {
        start();
    }

private:
    void start() {
        _socket = std::make_unique<QSslSocket>();
        _socket->setSslConfiguration(trusting(_server.caPath));
        connect(_socket.get(), &QAbstractSocket::disconnected, this,
                [this] { QTimer::singleShot(20, this, &Attacker::restart); });
        connect(_socket.get(), &QAbstractSocket::errorOccurred, this, [this] {
            if (_socket->state() == QAbstractSocket::UnconnectedState)
                QTimer::singleShot(20, this, &Attacker::restart);
        });
        if (_kind == Kind::Idle) {
            _socket->bind(_from);
            _socket->connectToHost(QHostAddress::LocalHost, _server.port);
            return;
        }
        connect(_socket.get(), &QSslSocket::encrypted, this, &Attacker::attack);
        connect(_socket.get(), &QIODevice::readyRead, this, [this] {
            _socket->readAll();
            if (_kind == Kind::FailingSignIn)
                attack(); // the next guess as soon as this one is answered
        });
        const int fd = connectedFrom(_from, _server.port);
        if (fd < 0 || !_socket->setSocketDescriptor(fd)) {
            QTimer::singleShot(20, this, &Attacker::restart);
            return;
        }
        _socket->setPeerVerifyName(QStringLiteral("localhost"));
        _socket->startClientEncryption();
    }
    void restart() {
        if (_socket && _socket->state() != QAbstractSocket::UnconnectedState)
            return;
        _socket.release()->deleteLater();
        start();
    }
    void attack() {
        if (_kind == Kind::FailingSignIn) {
            _socket->write(
                signIn(QStringLiteral("inconnu%1.%2@example.dz").arg(_index).arg(++_tries),
                       QStringLiteral("wrong")));
            return;
        }
        constexpr qint64 announced = 8 * 1024 * 1024;
        _socket->write("POST /api/v1/pos/operations HTTP/1.1\r\nHost: localhost\r\n"
                       "Content-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(announced) + "\r\n\r\n");
        _socket->write(QByteArray(announced - 1, ' '));
    }

    Kind _kind;
    QHostAddress _from;
    const Server& _server;
    int _index;
    int _tries = 0;
    std::unique_ptr<QSslSocket> _socket;
};

void print(const char* what, const Figures& before, const Figures& during) {
    std::printf("%-40s before: median %8.1f ms  p99 %8.1f ms | flood: median %8.1f ms  p99 %8.1f"
                " ms  (%d failed)\n",
                what, before.median, before.p99, during.median, during.p99, during.failures);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? QByteArray(argv[1]).toInt() : 40;
    QTemporaryDir folder;
    Server server;
    startServer(server, folder.path());
    const QString pid = QString::number(server.process.processId());

    // The legitimate client signs in once: from then on it is known from this address.
    const QByteArray signInBytes = signIn(email, password);
    const auto [firstStatus, firstMs] = timedExchange(server, signInBytes);
    if (firstStatus != 200)
        qFatal("the legitimate sign-in failed: %d", firstStatus);
    const auto newConnectionRequest = [&] {
        return timedExchange(server, request("GET", "/api/v1/no-such-route", {}));
    };
    const auto newConnectionSignIn = [&] {
        return timedExchange(server, signInBytes);
    };

    const Figures requestBefore = measure(samples, newConnectionRequest, 404);
    const Figures signInBefore = measure(samples, newConnectionSignIn, 200);
    const double rssBefore = statusMb("VmRSS", pid);

    // The attackers run on a thread of their own, so that the client's clock is not held up
    // by this process's work for them.
    QThread attackThread;
    attackThread.start();
    QObject attackContext;
    attackContext.moveToThread(&attackThread);
    std::vector<std::unique_ptr<Attacker>> attackers;
    QMetaObject::invokeMethod(
        &attackContext,
        [&] {
            for (int i = 0; i < 200; ++i)
                attackers.push_back(std::make_unique<Attacker>(
                    Attacker::Kind::Idle, QHostAddress(QStringLiteral("127.0.5.%1").arg(1 + i / 4)),
                    server, i));
            for (int i = 0; i < 100; ++i)
                attackers.push_back(std::make_unique<Attacker>(
                    Attacker::Kind::LargeBody,
                    QHostAddress(QStringLiteral("127.0.6.%1").arg(1 + i)), server, i));
            for (int i = 0; i < 80; ++i)
                attackers.push_back(std::make_unique<Attacker>(
                    Attacker::Kind::FailingSignIn,
                    QHostAddress(QStringLiteral("127.0.7.%1").arg(1 + i)), server, i));
        },
        Qt::BlockingQueuedConnection);
    // The flood builds up for a few seconds before the client comes back.
    QElapsedTimer settle;
    settle.start();
    runUntil([&] { return settle.elapsed() > 5000; });

    const Figures requestDuring = measure(samples, newConnectionRequest, 404);
    const Figures signInDuring = measure(samples, newConnectionSignIn, 200);
    const double rssDuring = statusMb("VmRSS", pid);
    const double peak = statusMb("VmHWM", pid);
    QMetaObject::invokeMethod(
        &attackContext, [&] { attackers.clear(); }, Qt::BlockingQueuedConnection);
    attackThread.quit();
    attackThread.wait();

    print("request on a new connection", requestBefore, requestDuring);
    print("sign-in on a new connection (known)", signInBefore, signInDuring);
    std::printf("server resident size: %.0f MB before, %.0f MB during the flood, peak %.0f MB\n",
                rssBefore, rssDuring, peak);
    server.process.terminate();
    server.process.waitForFinished(10000);
    return 0;
}
