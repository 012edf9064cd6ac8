/*
 * Turns uploaded register operations into database writes and one JSON answer apiece. Both ways
 * in, one cutting a list into successive transactions and one putting several uploads into a
 * single transaction, lock the stores concerned before handing the operations to applyOne in
 * order. There an operation passes the checks that write nothing, then a savepoint in which its
 * uuid is claimed, the handler for its type runs and the sale it made, if it made one, is linked
 * to the claim. The ledger notes each operation with its answer and is finished before the commit.
 */
#include "backoffice/operations/operations.h"

#include "backoffice/catalogue/change_feed.h"
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/identifiers.h"
#include "backoffice/operations/operation_handlers.h"
#include "backoffice/operations/sale_records.h"
#include "backoffice/operations/upload_ledger.h"
#include "backoffice/server_log.h"
#include "backoffice/stores/branches.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace kavenori::backoffice {

namespace {

using Handler = Verdict (*)(const OperationContext&, const OperationServices&);

// Admission and dispatch share this table: typeNames() gives its names to the envelope check and
// handlerFor() finds the function. The names are also what accepted_operations keeps in its type
// column, so renaming one leaves older rows under the old name.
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

// Null for a type outside the table. applyOne calls the result without testing it, so the type
// must have passed the envelope check against typeNames() first.
Handler handlerFor(const QString& type) {
    for (const auto& [name, handler] : handlers)
        if (name == type)
            return handler;
    return nullptr;
}

// The uuid is a JSON value rather than a string so that an operation without a usable one can
// still be answered, with null in its place.
QJsonObject result(const QJsonValue& uuid, const QString& status) {
    return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("status"), status}};
}

QJsonObject rejected(const QJsonValue& uuid, const QString& message) {
    QJsonObject answer = result(uuid, QStringLiteral("rejected"));
    answer.insert(QStringLiteral("message"), message);
    return answer;
}

// The sale is read back from the database, so its rows must be written before this is called.
// Without a sale id the answer has no "sale" key at all.
QJsonObject withSale(QJsonObject answer, const Database& database,
                     const std::optional<qint64>& saleId) {
    if (saleId)
        answer.insert(QStringLiteral("sale"), saleRecord(database, *saleId));
    return answer;
}

// Operations applied per transaction: few enough that other writers of the store (and
// sign-ins, on one SQLite file) get their turn soon, enough that the commit's cost is
// shared. A transaction also ends once its operations carry this many sale lines.
constexpr qsizetype operationsPerTransaction = 50;
constexpr qsizetype linesPerTransaction = 2000;

// Runs on operations not checked yet: a missing or mistyped "payload" or "items" ends as an empty
// array and counts for 0 lines, leaving the refusal to applyOne.
qsizetype linesOf(const QJsonValue& operation) {
    return operation[QStringLiteral("payload")][QStringLiteral("items")].toArray().size();
}

// Where the transaction that starts at `first` ends.
qsizetype transactionEnd(const QJsonArray& operations, qsizetype first) {
    // The first operation is taken whatever its size, otherwise one with 2500 lines would never
    // fit and the loop in apply() would not advance. After it the line bound holds: with
    // operations of 1200, 700 and 200 lines, 1900 still fits but 2100 does not, so the transaction
    // ends after the second.
    qsizetype end = first;
    qsizetype lines = 0;
    while (end < operations.size() && end - first < operationsPerTransaction &&
           (end == first || lines + linesOf(operations[end]) <= linesPerTransaction))
        lines += linesOf(operations[end++]);
    return end;
}

// A register whose clock is this far off is still believed (its sales must not be
// lost), but the operation is marked. Local times are within a day of UTC.
constexpr qint64 suspectClockSeconds = 2 * 24 * 3600;

// Expects a ten-character date, one separator, then the time with milliseconds. The register's
// local time is read as if it were UTC, an error the two-day bound absorbs. Early and late count
// alike: 49 hours off is 176400 seconds, past the 172800 allowed, and is marked.
bool farFromNow(const QString& occurredAt) {
    const QDateTime when(QDate::fromString(occurredAt.left(10), QStringLiteral("yyyy-MM-dd")),
                         QTime::fromString(occurredAt.mid(11), QStringLiteral("HH:mm:ss.zzz")),
                         Qt::UTC);
    return std::abs(when.secsTo(QDateTime::currentDateTimeUtc())) > suspectClockSeconds;
}

} // namespace

// Keeps references only, so everything passed here must outlive this object.
Operations::Operations(const Database& database, const Accounts& accounts, const Branches& branches,
                       const OfficeCatalogue& catalogue, const StockBook& stock,
                       const ChangeFeed& feed, const ServerLog& log)
    : _database(database), _accounts(accounts), _branches(branches), _catalogue(catalogue),
      _stock(stock), _feed(feed), _log(log) {}

// Each round commits by itself. If a later one throws, the earlier ones stay applied although the
// caller gets no results; sending the whole list again then finds their uuids already accepted.
QJsonArray Operations::apply(const UploadScope& scope, const QJsonArray& operations) const {
    QJsonArray results;
    for (qsizetype first = 0, end = 0; first < operations.size(); first = end) {
        end = transactionEnd(operations, first);
        QJsonArray done;
        Database::Transaction transaction(_database);
        // Taken inside the transaction and before the first operation, so that everything the
        // operations read and write for this store happens under the lock.
        _feed.lockStore(scope.membership.storeId);
        UploadLedger ledger(_database, scope.membership.storeId, scope.userId);
        for (qsizetype i = first; i < end; ++i) {
            const QJsonObject result = applyOne(scope, operations[i]);
            // An element that is not an object reaches the ledger as an empty object, together
            // with its rejection.
            ledger.note(operations[i].toObject(), result);
            done.append(result);
        }
        ledger.finish();
        transaction.commit();
        // Answers join the results only once the commit that makes them true has gone through.
        for (const QJsonValue& result : done)
            results.append(result);
    }
    return results;
}

QList<QJsonArray> Operations::applyTogether(const QList<Upload>& uploads) const {
    QList<qint64> stores;
    for (const Upload& upload : uploads)
        stores.append(upload.scope.membership.storeId);
    // unique() drops only neighbouring equals, so the sort serves both the lock order and the
    // removal of repeats: stores 7, 3, 7 become 3, 7, each locked once.
    std::sort(stores.begin(), stores.end());
    stores.erase(std::unique(stores.begin(), stores.end()), stores.end());
    QList<QJsonArray> results;
    Database::Transaction transaction(_database);
    for (const qint64 store : stores)
        _feed.lockStore(store);
    // Uploads keep the order given, not that of the locks. An upload without operations still adds
    // an empty list, so that results stay matched to uploads by position.
    for (const Upload& upload : uploads) {
        UploadLedger ledger(_database, upload.scope.membership.storeId, upload.scope.userId);
        QJsonArray done;
        for (const QJsonValue& operation : upload.operations) {
            const QJsonObject result = applyOne(upload.scope, operation);
            ledger.note(operation.toObject(), result);
            done.append(result);
        }
        ledger.finish();
        results.append(done);
    }
    transaction.commit();
    return results;
}

// True for an empty list, where both sides are 0. Fifty one-line operations fit, fifty-one do not.
bool Operations::fitsOneTransaction(const QJsonArray& operations) {
    return transactionEnd(operations, 0) == operations.size();
}

// Handlers are given the lower-case key as the operation's uuid, so that is the form to ask for.
// The uuid is bound five times because each subquery has its own placeholder.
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

// The answer to an operation accepted before (uuid as the register sent it, key in lower
// case); none when it was not.
std::optional<QJsonObject> Operations::earlierAnswer(qint64 storeId, const QString& key,
                                                     const QString& uuid) const {
    // Searched by uuid alone, like the conflict rule of the claim, since a uuid can be accepted
    // once across all stores. The store is compared afterwards, so another store's operation is
    // answered as taken and its sale is not shown.
    Database::Rows earlier = _database.run(
        QStringLiteral("SELECT store_id, sale_id FROM accepted_operations WHERE uuid = ?"), {key});
    if (!earlier.next())
        return std::nullopt;
    if (earlier.value(0).toLongLong() != storeId)
        return rejected(uuid, say(u"Cet identifiant d'opération est déjà pris.",
                                  u"معرّف العملية هذا مستخدم بالفعل.",
                                  u"This operation identifier is already taken."));
    // sale_id stays NULL for an operation that made no sale, such as a return; its duplicate
    // answer then carries no sale.
    const std::optional<qint64> saleId =
        earlier.isNull(1) ? std::nullopt : std::optional(earlier.value(1).toLongLong());
    return withSale(result(uuid, QStringLiteral("duplicate")), _database, saleId);
}

// The duplicate lookup comes before the envelope is read: a copy sent again gets its earlier
// answer even if, say, its cashier is no longer known in the branch.
QJsonObject Operations::applyOne(const UploadScope& scope, const QJsonValue& value) const {
    const qint64 storeId = scope.membership.storeId;
    const QJsonObject operation = value.toObject();
    const QJsonValue uuidValue = operation.value(QStringLiteral("uuid"));
    if (!uuidValue.isString() || !isUuidText(uuidValue.toString()))
        return rejected(uuidValue.isString() ? uuidValue : QJsonValue(QJsonValue::Null),
                        say(u"« uuid » doit être un identifiant UUID.",
                            u"« uuid » يجب أن يكون معرّف UUID.", u"“uuid” must be a UUID."));
    const QString uuid = uuidValue.toString();
    // The key makes two spellings of one uuid the same operation, while answers repeat the uuid as
    // received so that the register recognises it.
    const QString key = uuid.toLower();
    if (std::optional<QJsonObject> earlier = earlierAnswer(storeId, key, uuid))
        return *earlier;

    // The fields are read in a row and judged together at the ok() test below; until then none of
    // these values may be relied on.
    FieldReader envelope(operation);
    const QString type = envelope.choice(QStringLiteral("type"), typeNames());
    // An operation recorded while the register knew no store is filed by the request.
    const QString operationStore =
        envelope.optionalUuid(QStringLiteral("storeUuid")).value_or(scope.storeUuid);
    const QString branchUuid = envelope.uuid(QStringLiteral("branchUuid"));
    const QString registerUuid = envelope.uuid(QStringLiteral("registerUuid"));
    const std::optional<QString> cashierUuid = envelope.optionalUuid(QStringLiteral("cashierUuid"));
    const QString occurredAt = envelope.timestamp(QStringLiteral("occurredAt"));
    const QJsonObject payload = envelope.object(QStringLiteral("payload"));
    if (envelope.ok() && operationStore.compare(scope.storeUuid, Qt::CaseInsensitive) != 0)
        envelope.fail(say(u"L'opération concerne une autre boutique que la requête.",
                          u"تخص العملية متجرًا غير متجر الطلب.",
                          u"The operation belongs to another store than the request."));
    if (!envelope.ok())
        return rejected(uuid, envelope.problem());

    // Filled in the order the fields are declared. The two zeros and the empty cashier are
    // placeholders until the lookups below succeed.
    OperationContext context{storeId, key, 0, 0, std::nullopt, occurredAt, payload};
    const std::optional<qint64> branch = _branches.branchInStore(storeId, branchUuid);
    if (!branch)
        return rejected(uuid,
                        say(u"Agence inconnue dans cette boutique.",
                            u"فرع غير معروف في هذا المتجر.", u"Unknown branch in this store."));
    context.branchId = *branch;
    // Looked up within the branch, so a register of another branch of the same store is refused.
    const std::optional<qint64> registerId = _branches.registerInBranch(*branch, registerUuid);
    if (!registerId)
        return rejected(uuid,
                        say(u"Caisse inconnue dans cette agence.", u"صندوق غير معروف في هذا الفرع.",
                            u"Unknown register in this branch."));
    context.registerId = *registerId;
    // Whose role counts: the member the operation names, who made it, rather than whoever
    // signed in on the register since; else the uploader.
    Membership actor = scope.membership;
    // The uuid may name a cashier of the branch or a user account, tried in that order. A cashier
    // leaves the uploader's membership in charge; a member replaces it and leaves cashierId empty,
    // so the sale is stored without a cashier.
    if (cashierUuid) {
        context.cashierId = _branches.cashierInBranch(*branch, *cashierUuid);
        const std::optional<qint64> member =
            context.cashierId ? std::nullopt : _accounts.userWithUuid(*cashierUuid);
        if (!context.cashierId && !member)
            return rejected(uuid, say(u"Caissier inconnu dans cette agence.",
                                      u"أمين صندوق غير معروف في هذا الفرع.",
                                      u"Unknown cashier in this branch."));
        if (member) {
            const std::optional<Membership> membership =
                _accounts.membership(*member, scope.storeUuid);
            if (!membership)
                return rejected(uuid, say(u"Ce membre ne fait pas partie de cette boutique.",
                                          u"هذا العضو ليس من هذا المتجر.",
                                          u"This member is not part of this store."));
            actor = *membership;
        }
    }
    if (type == u"stock_adjustment" && !mayAdjustStock(actor))
        return rejected(uuid,
                        say(u"Votre rôle dans cette boutique ne permet pas d'ajuster le stock.",
                            u"دورك في هذا المتجر لا يسمح بتعديل المخزون.",
                            u"Your role in this store does not allow adjusting stock."));

    // Rolled back, with everything below, unless the operation is accepted.
    Database::Savepoint savepoint(_database);
    const bool suspectClock = farFromNow(occurredAt);
    // Must come before the handler: when the uuid is already there, DO NOTHING changes 0 rows
    // instead of raising an error, and no stock has been moved yet.
    const int claimed = _database.change(
        QStringLiteral("INSERT INTO accepted_operations (uuid, store_id, type, accepted_at,"
                       " occurred_at, clock_suspect) VALUES (?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (uuid) DO NOTHING"),
        {key, storeId, type, timestampNow(), occurredAt, int(suspectClock)});
    if (claimed == 0) {
        // Another back office took it meanwhile, and has committed it.
        savepoint.release();
        return earlierAnswer(storeId, key, uuid)
            .value_or(rejected(uuid, say(u"Cet identifiant d'opération est déjà pris.",
                                         u"معرّف العملية هذا مستخدم بالفعل.",
                                         u"This operation identifier is already taken.")));
    }
    const Verdict verdict =
        handlerFor(type)(context, OperationServices{_database, _catalogue, _stock});
    // Leaving without release() undoes the claim along with the handler's writes, which is what
    // lets the same uuid be tried again later.
    if (!verdict.rejection.isEmpty())
        return rejected(uuid, verdict.rejection);
    // The claim was inserted before the sale existed, so its id is added now; earlierAnswer()
    // reads it to repeat the sale.
    if (verdict.saleId)
        _database.change(
            QStringLiteral("UPDATE accepted_operations SET sale_id = ? WHERE uuid = ?"),
            {*verdict.saleId, key});
    // Built while the savepoint is still open, so a failure to read the sale back undoes the
    // operation too.
    QJsonObject answer =
        withSale(result(uuid, QStringLiteral("accepted")), _database, verdict.saleId);
    savepoint.release();
    if (suspectClock)
        _log.write(QStringLiteral("operation %1 kept with occurredAt %2, far from the server's"
                                  " clock")
                       .arg(uuid, occurredAt));
    return answer;
}

} // namespace kavenori::backoffice
