// The repository's operations set aside: rejected operations a member took out
// of the outbox, kept on the register with what the back office said of them.

#include "pos_repository.h"

#include "identifiers.h"
#include "json_read.h"
#include "store_keys.h"

namespace kavenori {

namespace {

// Plain functions the coroutines call: GCC 12 miscompiles braced lists inside
// coroutine bodies.

// The rejection alert of the operation, if the alerts hold one.
std::optional<QJsonObject> rejectionOf(const QJsonArray& alerts, const QString& uuid) {
    for (const QJsonValue& alert : alerts) {
        const QJsonObject record = alert.toObject();
        if (json::uuidText(record) == uuid &&
            record.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("rejected")))
            return record;
    }
    return std::nullopt;
}

// Where the operation stands in the outbox, or -1.
qsizetype positionIn(const OutboxSnapshot& outbox, const QString& uuid) {
    for (qsizetype i = 0; i < outbox.operations.size(); ++i) {
        if (json::uuidText(outbox.operations.at(i)) == uuid)
            return i;
    }
    return -1;
}

QJsonObject setAsideRecord(const QJsonObject& operation, const QJsonObject& alert,
                           const QJsonObject& member) {
    return {{QStringLiteral("operation"), operation},
            {QStringLiteral("alert"), alert},
            {QStringLiteral("setAsideAt"), localTimestamp(QDateTime::currentDateTime())},
            {QStringLiteral("setAsideBy"),
             QJsonObject{{QStringLiteral("uuid"), member.value(QStringLiteral("uuid"))},
                         {QStringLiteral("name"), member.value(QStringLiteral("name"))},
                         {QStringLiteral("email"), member.value(QStringLiteral("email"))}}}};
}

QList<Preferences::Change> keptAside(QJsonArray kept, const QJsonObject& record) {
    kept.append(record);
    return {{keys::setAsideOperations, kept}};
}

OutboxEdit removing(qint64 row) {
    OutboxEdit edit;
    edit.removed.append(row);
    return edit;
}

} // namespace

QCoro::Task<bool> PosRepository::setAside(QString uuid, QJsonObject member) {
    // Each call reads the list it appends to after the one before has written it.
    const SharedTask<bool> mine(_setAsideAfter(_lastSetAside, std::move(uuid), std::move(member)));
    _lastSetAside = mine;
    co_return co_await mine.wait();
}

QCoro::Task<bool> PosRepository::_setAsideAfter(std::optional<SharedTask<bool>> before,
                                                QString uuid, QJsonObject member) {
    if (before) {
        try {
            co_await before->wait();
        } catch (...) {
            // Its failure is its caller's; this one runs whatever became of it.
        }
    }
    co_return co_await _setAsideNow(std::move(uuid), std::move(member));
}

QCoro::Task<bool> PosRepository::_setAsideNow(QString uuid, QJsonObject member) {
    const QJsonArray alerts = co_await syncAlerts();
    const std::optional<QJsonObject> alert = rejectionOf(alerts, uuid);
    if (!alert)
        co_return false;
    const QJsonArray kept = co_await setAsideOperations();
    const OutboxSnapshot outbox = co_await _prefs->readOutbox();
    const qsizetype position = positionIn(outbox, uuid);
    if (position < 0)
        co_return false;
    const QJsonObject record =
        setAsideRecord(outbox.operations.at(position).toObject(), *alert, member);
    co_await _prefs->write(keptAside(kept, record), removing(outbox.rows.at(position)));
    co_return true;
}

QCoro::Task<QJsonArray> PosRepository::setAsideOperations() {
    co_return json::list(co_await _prefs->read(keys::setAsideOperations));
}

} // namespace kavenori
