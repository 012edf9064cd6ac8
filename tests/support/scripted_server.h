#pragma once

// A scripted HTTP server on 127.0.0.1 for tests that must see the exact requests
// a client sends: it records every request and answers from a script, or holds
// the answer back until the test releases it.

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

namespace kavenori::testing {

struct RecordedRequest {
    QByteArray method;
    QString path; // without the query
    QUrlQuery query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QJsonObject json() const;
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

struct ScriptedAnswer {
    int status = 200; // 0: close the connection without answering
    QByteArray body;
    // The answer starts this long after the request, then its body arrives in
    // `pieces` parts, `gap` apart (a slow link).
    std::chrono::milliseconds delay{0};
    int pieces = 1;
    std::chrono::milliseconds gap{0};

    static ScriptedAnswer hangUp() { return {0, {}}; }
    ScriptedAnswer after(std::chrono::milliseconds wait) const;
    ScriptedAnswer streamed(int parts, std::chrono::milliseconds between) const;
    static ScriptedAnswer json(int status, const QJsonObject& object);
    // {"data": payload} with status 200.
    static ScriptedAnswer data(const QJsonObject& payload);
};

class ScriptedServer : public QObject {
    Q_OBJECT
public:
    // Answers a request, or none to hold it until release() or drop().
    using Script = std::function<std::optional<ScriptedAnswer>(const RecordedRequest&)>;

    explicit ScriptedServer(Script script, QObject* parent = nullptr);
    ~ScriptedServer() override;

    QString baseUrl() const; // http://127.0.0.1:PORT/api/v1
    const QList<RecordedRequest>& requests() const { return _requests; }
    // Requests whose path ends with the given text.
    QList<RecordedRequest> requestsTo(const QString& pathEnd) const;
    int heldCount() const { return int(_held.size()); }
    // Answers the oldest held request.
    void release(const ScriptedAnswer& answer);
    void setScript(Script script) { _script = std::move(script); }

signals:
    void requestReceived();

private:
    void read(QTcpSocket* socket);
    static void answer(QTcpSocket* socket, const ScriptedAnswer& answer);
    static void writePieces(QTcpSocket* socket, QList<QByteArray> pieces,
                            std::chrono::milliseconds gap);

    Script _script;
    QTcpServer _server;
    QList<RecordedRequest> _requests;
    QHash<QTcpSocket*, QByteArray> _buffers;
    QList<QTcpSocket*> _held;
};

} // namespace kavenori::testing
