/*
 * Applies uploaded operations one by one and reports on each. applyOne looks the uuid up among the
 * accepted ones, checks the common fields, resolves branch, register and cashier to row ids, then
 * lets the handler for the type do the work. The handler's writes and the row that remembers the
 * uuid share one transaction. Every return before commit() leaves that transaction uncommitted,
 * which is what keeps a rejected operation from changing anything.
 */
#include "backoffice/operations.h"

#include "backoffice/branches.h"
#include "backoffice/database.h"
#include "backoffice/field_reader.h"
#include "backoffice/identifiers.h"
#include "backoffice/operation_handlers.h"
#include "backoffice/sale_records.h"

#include <QDateTime>

#include <array>
#include <utility>

namespace kavenori::backoffice {

namespace {

using Handler = Verdict (*)(const OperationContext&, const OperationServices&);

// Both the accepted type names and the dispatch come from this table, so a new entry is enough for
// a type to be recognised. If its effects go to another table, recordedCount needs a term for it
// too.
const std::array<std::pair<QString, Handler>, 5> handlers{{
    {QStringLiteral("sale"), &applySale},
    {QStringLiteral("return"), &applyReturn},
    {QStringLiteral("stock_adjustment"), &applyStockAdjustment},
    {QStringLiteral("session_open"), &openCashSession},
    {QStringLiteral("session_close"), &closeCashSession},
}};

QStringList typeNames() {
    QStringList names;
    for (const auto& [name, handler] : handlers)
        names.append(name);
    return names;
}

Handler handlerFor(const QString& type) {
    for (const auto& [name, handler] : handlers)
        if (name == type)
            return handler;
    return nullptr;
}

// The uuid is a QJsonValue so that an operation without a readable one can be answered with null.
QJsonObject result(const QJsonValue& uuid, const QString& status) {
    return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("status"), status}};
}

QJsonObject rejected(const QJsonValue& uuid, const QString& message) {
    QJsonObject answer = result(uuid, QStringLiteral("rejected"));
    answer.insert(QStringLiteral("message"), message);
    return answer;
}

QJsonObject withSale(QJsonObject answer, const Database& database,
                     const std::optional<qint64>& saleId) {
    if (saleId)
        answer.insert(QStringLiteral("sale"), saleRecord(database, *saleId));
    return answer;
}

// Qt reads this format with or without milliseconds: 2024-05-01T09:05:03 and
// 2024-05-01T09:05:03.007 both pass, 2024-02-30T09:05:03 does not.
bool isIsoTimestamp(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs).isValid();
}

} // namespace

Operations::Operations(const Database& database, const Branches& branches,
                       const Catalogue& catalogue, const StockBook& stock)
    : _database(database), _branches(branches), _catalogue(catalogue), _stock(stock) {}

QJsonArray Operations::apply(qint64 storeId, const QString& storeUuid,
                             const QJsonArray& operations) const {
    QJsonArray results;
    // Each operation is finished before the next starts, so a session_close can follow its own
    // session_open in the same upload.
    for (const QJsonValue& operation : operations)
        results.append(applyOne(storeId, storeUuid, operation));
    return results;
}

// cash_sessions is counted twice because opening and closing are separate operations, kept in
// different columns of one row. The result is 0 when no row carries the uuid; above 1, the effects
// were stored more than once.
int Operations::recordedCount(const QString& operationUuid) const {
    return int(
        _database
            .integer(QStringLiteral(
                         "SELECT (SELECT COUNT(*) FROM sales WHERE operation_uuid = ?)"
                         " + (SELECT COUNT(*) FROM sale_returns WHERE operation_uuid = ?)"
                         " + (SELECT COUNT(*) FROM stock_adjustments WHERE operation_uuid = ?)"
                         " + (SELECT COUNT(*) FROM cash_sessions WHERE open_operation_uuid = ?)"
                         " + (SELECT COUNT(*) FROM cash_sessions WHERE close_operation_uuid = ?)"),
                     {operationUuid, operationUuid, operationUuid, operationUuid, operationUuid})
            .value_or(0));
}

QJsonObject Operations::applyOne(qint64 storeId, const QString& storeUuid,
                                 const QJsonValue& value) const {
    // Anything but an object becomes an empty object here, so a stray number or string in the
    // array is rejected for its missing uuid.
    const QJsonObject operation = value.toObject();
    const QJsonValue uuidValue = operation.value(QStringLiteral("uuid"));
    if (!uuidValue.isString() || uuidValue.toString().trimmed().isEmpty())
        return rejected(QJsonValue::Null,
                        QStringLiteral("L'opération n'a pas d'identifiant « uuid » lisible."));
    const QString uuid = uuidValue.toString();

    Database::Transaction transaction(_database);
    QSqlQuery earlier = _database.run(
        QStringLiteral("SELECT store_id, sale_id FROM accepted_operations WHERE uuid = ?"), {uuid});
    // Comes before the checks of the other fields, so a repeat is answered from what was stored,
    // even if its branch or cashier could no longer be found.
    if (earlier.next()) {
        // Uuids are unique across stores. Another store's match is rejected rather than called a
        // duplicate, which would return that store's sale.
        if (earlier.value(0).toLongLong() != storeId)
            return rejected(uuid, QStringLiteral("Cet identifiant d'opération est déjà pris."));
        // NULL has to be told apart first: toLongLong would turn it into 0, which would then be
        // looked up as a sale.
        const std::optional<qint64> saleId =
            earlier.isNull(1) ? std::nullopt : std::optional(earlier.value(1).toLongLong());
        return withSale(result(uuid, QStringLiteral("duplicate")), _database, saleId);
    }

    FieldReader envelope(operation);
    const QString type = envelope.choice(QStringLiteral("type"), typeNames());
    // An operation recorded while the register knew no store is filed by the request.
    const QString operationStore =
        envelope.optionalText(QStringLiteral("storeUuid")).value_or(storeUuid);
    const QString branchUuid = envelope.text(QStringLiteral("branchUuid"));
    const QString registerUuid = envelope.text(QStringLiteral("registerUuid"));
    const std::optional<QString> cashierUuid = envelope.optionalText(QStringLiteral("cashierUuid"));
    const QString occurredAt = envelope.text(QStringLiteral("occurredAt"));
    const QJsonObject payload = envelope.object(QStringLiteral("payload"));
    // These checks run only while nothing has failed, so the first problem is the one reported.
    // Without a storeUuid of its own the operation takes the request's, and this comparison
    // passes.
    if (envelope.ok() && operationStore != storeUuid)
        envelope.fail(QStringLiteral("L'opération concerne une autre boutique que la requête."));
    if (envelope.ok() && !isIsoTimestamp(occurredAt))
        envelope.fail(QStringLiteral("« occurredAt » doit être une date ISO 8601."));
    if (!envelope.ok())
        return rejected(uuid, envelope.problem());

    // The zeros are filled in below. The order matters: the branch is sought within the store,
    // then the register and the cashier within that branch, so ids from elsewhere are not
    // accepted.
    OperationContext context{storeId, uuid, 0, 0, std::nullopt, occurredAt, payload};
    const std::optional<qint64> branch = _branches.branchInStore(storeId, branchUuid);
    if (!branch)
        return rejected(uuid, QStringLiteral("Agence inconnue dans cette boutique."));
    context.branchId = *branch;
    const std::optional<qint64> registerId = _branches.registerInBranch(*branch, registerUuid);
    if (!registerId)
        return rejected(uuid, QStringLiteral("Caisse inconnue dans cette agence."));
    context.registerId = *registerId;
    // An operation may name no cashier; one that names an unknown cashier is rejected.
    if (cashierUuid) {
        context.cashierId = _branches.cashierInBranch(*branch, *cashierUuid);
        if (!context.cashierId)
            return rejected(uuid, QStringLiteral("Caissier inconnu dans cette agence."));
    }

    // The result of handlerFor is called without a null test: it relies on the envelope having
    // limited the type to typeNames().
    const Verdict verdict =
        handlerFor(type)(context, OperationServices{_database, _catalogue, _stock});
    if (!verdict.rejection.isEmpty())
        return rejected(uuid, verdict.rejection);
    // Written only for accepted operations, so a rejected uuid stays free to be sent again.
    // sale_id is NULL when the handler made no sale.
    _database.insert(
        QStringLiteral("INSERT INTO accepted_operations (uuid, store_id, type, sale_id,"
                       " accepted_at) VALUES (?, ?, ?, ?, ?)"),
        {uuid, storeId, type, verdict.saleId ? QVariant(*verdict.saleId) : QVariant(),
         timestampNow()});
    // Built before the commit, so an exception while reading the sale leaves the operation
    // unaccepted.
    QJsonObject answer =
        withSale(result(uuid, QStringLiteral("accepted")), _database, verdict.saleId);
    transaction.commit();
    return answer;
}

} // namespace kavenori::backoffice
