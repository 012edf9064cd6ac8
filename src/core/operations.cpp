/*
 * Builds the envelopes of the register's operations and keeps the open cash session in step with
 * them. sessionOperation makes the payload, baseOperation reduces the branch and register records
 * to their uuids, and operationEnvelope adds a fresh uuid and the time. Opening and closing hand
 * the result to the repository's enqueue with the matching change of the openSession key, which
 * openCashSessionUuid reads back.
 */
#include "operations.h"

#include "identifiers.h"
#include "json_read.h"
#include "store_keys.h"

namespace kavenori {

namespace {

// The record's uuid as text; null without the record or its uuid.
QJsonValue uuidOf(const std::optional<QJsonObject>& record) {
    const std::optional<QString> uuid = record ? json::uuidOf(*record) : std::nullopt;
    return uuid ? QJsonValue(*uuid) : QJsonValue(QJsonValue::Null);
}

// Built outside the coroutines: GCC 12 miscompiles braced lists in coroutine bodies.
QJsonObject sessionOperation(const QString& type, const QString& sessionUuid,
                             const QString& amountName, qint64 amount,
                             const std::optional<QJsonObject>& branch,
                             const std::optional<QJsonObject>& register_) {
    // amountName names the payload's second member: an opening with 5000 carries sessionUuid and
    // openingCash 5000, a closing carries countedCash instead.
    return baseOperation(type, {{QStringLiteral("sessionUuid"), sessionUuid}, {amountName, amount}},
                         branch, register_);
}

// The open session's change that goes with the operation opening or closing it.
QList<Preferences::Change> openSessionBecomes(const QJsonValue& sessionUuid) {
    // A uuid marks that session as the open one; an undefined value, passed on closing, clears the
    // key.
    return {{keys::openSession, sessionUuid}};
}

} // namespace

QJsonObject operationEnvelope(const QString& type, const QJsonValue& branchUuid,
                              const QJsonValue& registerUuid, const QJsonObject& payload) {
    // Each call makes a new uuid, and the outbox tells duplicates by uuid alone, so an operation
    // that may be queued again must be kept and passed as it is, not rebuilt. occurredAt is the
    // local time of building, not of upload.
    return QJsonObject{{QStringLiteral("uuid"), uuidV4()},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("branchUuid"), branchUuid},
                       {QStringLiteral("registerUuid"), registerUuid},
                       {QStringLiteral("cashierUuid"), QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("occurredAt"), localTimestamp(QDateTime::currentDateTime())},
                       {QStringLiteral("payload"), payload}};
}

QJsonObject baseOperation(const QString& type, const QJsonObject& payload,
                          const std::optional<QJsonObject>& branch,
                          const std::optional<QJsonObject>& register_) {
    return operationEnvelope(type, uuidOf(branch), uuidOf(register_), payload);
}

QCoro::Task<QString> openCashSession(std::shared_ptr<PosRepository> repository,
                                     std::optional<QJsonObject> branch,
                                     std::optional<QJsonObject> register_, qint64 openingCash) {
    // The same uuid goes into the payload, the stored key and the answer, so that the closing can
    // name this session. A second call makes another session.
    const QString sessionUuid = uuidV4();
    co_await repository->enqueue(sessionOperation(QStringLiteral("session_open"), sessionUuid,
                                                  QStringLiteral("openingCash"), openingCash,
                                                  branch, register_),
                                 openSessionBecomes(sessionUuid));
    co_return sessionUuid;
}

QCoro::Task<std::optional<QString>> openCashSessionUuid(std::shared_ptr<Preferences> prefs) {
    const QJsonValue open = co_await prefs->read(keys::openSession);
    // Anything but a text, such as an absent key, means no open session.
    if (!open.isString())
        co_return std::nullopt;
    co_return open.toString();
}

QCoro::Task<> closeCashSession(std::shared_ptr<PosRepository> repository,
                               std::optional<QJsonObject> branch,
                               std::optional<QJsonObject> register_, QString sessionUuid,
                               qint64 countedCash) {
    co_await repository->enqueue(sessionOperation(QStringLiteral("session_close"), sessionUuid,
                                                  QStringLiteral("countedCash"), countedCash,
                                                  branch, register_),
                                 openSessionBecomes(QJsonValue(QJsonValue::Undefined)));
}

} // namespace kavenori
