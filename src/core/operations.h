#pragma once

// Operations the register builds outside the repository, and the cash session
// that two of them open and close.

#include "pos_repository.h"

#include <QJsonObject>
#include <QJsonValue>

namespace kavenori {

// An operation envelope made now, with a fresh uuid and no store of its own (the
// outbox files it), not attributed to a cashier.
QJsonObject operationEnvelope(const QString& type, const QJsonValue& branchUuid,
                              const QJsonValue& registerUuid, const QJsonObject& payload);

// An operation for the register's branch and register: their uuid, or null
// without them.
QJsonObject baseOperation(const QString& type, const QJsonObject& payload,
                          const std::optional<QJsonObject>& branch,
                          const std::optional<QJsonObject>& register_);

// Queues the opening of a cash session with its float and remembers the session
// as the open one (replacing any), both in one transaction. Gives the new
// session's uuid.
QCoro::Task<QString> openCashSession(std::shared_ptr<PosRepository> repository,
                                     std::optional<QJsonObject> branch,
                                     std::optional<QJsonObject> register_, qint64 openingCash);

// The uuid of the cash session open on this register; none when no session is open.
QCoro::Task<std::optional<QString>> openCashSessionUuid(std::shared_ptr<Preferences> prefs);

// Queues the closing of the open session (as openCashSessionUuid gave it) with the
// counted cash, and forgets it, both in one transaction.
QCoro::Task<> closeCashSession(std::shared_ptr<PosRepository> repository,
                               std::optional<QJsonObject> branch,
                               std::optional<QJsonObject> register_, QString sessionUuid,
                               qint64 countedCash);

} // namespace kavenori
