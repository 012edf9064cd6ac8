// The repository's upload: sending the outbox and keeping the verdicts.

#include "pos_repository.h"

#include "bad_answer.h"
#include "json_read.h"
#include "store_keys.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

namespace kavenori {

namespace {

constexpr qsizetype maxAlerts = 50;
constexpr qsizetype maxRecentSales = 40;

const QString accepted = QStringLiteral("accepted");
const QString duplicate = QStringLiteral("duplicate");
const QString rejected = QStringLiteral("rejected");

// Everything here is plain functions the coroutines call: GCC 12 miscompiles
// braced lists and capturing lambdas inside coroutine bodies.

struct StoreGroup {
    QString storeUuid;
    QJsonArray operations;
};

// The outbox split by store, groups in the order their store first appears, each
// in outbox order. An operation without a store of its own goes with the default.
QList<StoreGroup> groupedByStore(const QJsonArray& outbox, const QString& defaultStore) {
    QList<StoreGroup> groups;
    QHash<QString, qsizetype> groupOfStore;
    for (const QJsonValue& operation : outbox) {
        QString store = json::idText(operation.toObject().value(QStringLiteral("storeUuid")));
        if (store.isEmpty())
            store = defaultStore; // an empty store names no store the server could take
        auto group = groupOfStore.constFind(store);
        if (group == groupOfStore.cend()) {
            group = groupOfStore.insert(store, groups.size());
            groups.append({store, {}});
        }
        groups[*group].operations.append(operation);
    }
    return groups;
}

// A group cut into batches, in order: each at most uploadBatchOperations
// operations and uploadBatchBytes of request body. An operation too large for any
// batch goes alone.
QList<QJsonArray> batchesOf(const QJsonArray& operations) {
    const qsizetype emptyBody = qsizetype(sizeof(R"({"operations":[]})") - 1);
    QList<QJsonArray> batches;
    QJsonArray batch;
    qsizetype bytes = emptyBody;
    for (const QJsonValue& operation : operations) {
        const qsizetype size =
            QJsonDocument(operation.toObject()).toJson(QJsonDocument::Compact).size();
        const bool full = batch.size() == PosRepository::uploadBatchOperations ||
                          bytes + 1 + size > PosRepository::uploadBatchBytes; // 1: the comma
        if (!batch.isEmpty() && full) {
            batches.append(batch);
            batch = QJsonArray();
            bytes = emptyBody;
        }
        bytes += (batch.isEmpty() ? 0 : 1) + size;
        batch.append(operation);
    }
    if (!batch.isEmpty())
        batches.append(batch);
    return batches;
}

HttpRequest operationsRequest(const QString& storeUuid, const QJsonArray& operations) {
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/pos/operations?storeUuid=") + storeUuid;
    request.body = QJsonObject{{QStringLiteral("operations"), operations}};
    return request;
}

QJsonArray resultsOf(const HttpResponse& response) {
    const QJsonValue results = payloadOf(response).toObject().value(QStringLiteral("results"));
    if (!results.isArray())
        throw BadAnswer(QStringLiteral("results is not a list"));
    return results.toArray();
}

QString statusOf(const QJsonObject& result) {
    return json::text(result.value(QStringLiteral("status"))).value_or(QString());
}

bool isDone(const QJsonObject& result) {
    const QString status = statusOf(result);
    return status == accepted || status == duplicate;
}

// A value as it is, or null when it is missing: a member the records always carry.
QJsonValue orNull(const QJsonValue& value) {
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// An identifier in its text form, or null.
QJsonValue idOrNull(const QJsonValue& value) {
    const std::optional<QString> text = json::present(value) ? json::textForm(value) : std::nullopt;
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Puts a record at the front after removing every other one with the same uuid.
void putFirst(QJsonArray& records, const QJsonObject& record, const QString& uuid) {
    for (qsizetype i = records.size() - 1; i >= 0; --i) {
        if (json::uuidText(records.at(i)) == uuid)
            records.removeAt(i);
    }
    records.prepend(record);
}

QJsonArray firstOf(const QJsonArray& records, qsizetype count) {
    QJsonArray kept;
    for (qsizetype i = 0; i < std::min(count, records.size()); ++i)
        kept.append(records.at(i));
    return kept;
}

QJsonObject alertOf(const QJsonObject& result) {
    const QJsonValue message = result.value(QStringLiteral("message"));
    const QJsonValue sale = result.value(QStringLiteral("sale"));
    const QJsonValue saleNumber = sale.toObject().value(QStringLiteral("saleNumber"));
    return {{QStringLiteral("uuid"), idOrNull(result.value(QStringLiteral("uuid")))},
            {QStringLiteral("status"), orNull(result.value(QStringLiteral("status")))},
            {QStringLiteral("message"), json::present(message) ? message : QJsonValue()},
            {QStringLiteral("saleNumber"),
             sale.isObject() && json::present(saleNumber) ? saleNumber : QJsonValue()}};
}

QJsonArray alertsAfter(QJsonArray alerts, const QJsonArray& results) {
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        if (statusOf(result) == rejected || PosRepository::resultHasStockConflict(result))
            putFirst(alerts, alertOf(result), json::uuidText(result));
    }
    return firstOf(alerts, maxAlerts);
}

// The recent sale of an accepted result: the server's sale with the register's
// time of sale and its lines, each paired with the server's sale item at the
// same position.
QJsonObject recentSale(const QJsonObject& sale, const QJsonObject& operation) {
    QJsonObject recent = sale;
    recent.insert(QStringLiteral("occurredAt"), operation.value(QStringLiteral("occurredAt")));
    const QJsonArray items = json::list(
        operation.value(QStringLiteral("payload")).toObject().value(QStringLiteral("items")));
    const QJsonArray saleItems = json::list(sale.value(QStringLiteral("items")));
    QJsonArray lines;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        line.insert(QStringLiteral("saleItemUuid"),
                    i < saleItems.size()
                        ? idOrNull(saleItems.at(i).toObject().value(QStringLiteral("uuid")))
                        : QJsonValue(QJsonValue::Null));
        lines.append(line);
    }
    recent.insert(QStringLiteral("lines"), lines);
    return recent;
}

QHash<QString, QJsonObject> byUuid(const QJsonArray& operations) {
    QHash<QString, QJsonObject> found;
    found.reserve(operations.size());
    for (const QJsonValue& operation : operations)
        found.insert(json::uuidText(operation), operation.toObject());
    return found;
}

// The recent sales with the accepted sales of the results; none when a sale
// answers no operation that was sent.
std::optional<QJsonArray> recentSalesAfter(QJsonArray recent, const QJsonArray& results,
                                           const QJsonArray& sent) {
    const QHash<QString, QJsonObject> sentByUuid = byUuid(sent);
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        const QJsonValue sale = result.value(QStringLiteral("sale"));
        if (!isDone(result) || !sale.isObject())
            continue;
        const auto operation = sentByUuid.constFind(json::uuidText(result));
        if (operation == sentByUuid.cend())
            return std::nullopt;
        putFirst(recent, recentSale(sale.toObject(), *operation), json::uuidText(sale));
    }
    return firstOf(recent, maxRecentSales);
}

struct Verdicts {
    QList<Preferences::Change> changes;
    int removed = 0;
    // Set when the answer cannot be kept whole; only the alerts are then written.
    std::optional<QString> failure;
};

// What a batch's results leave behind: alerts, recent sales and the outbox as it
// stands now, less the operations that are done.
Verdicts verdicts(const QJsonArray& sent, const QJsonArray& results, const QJsonArray& alerts,
                  const QJsonArray& recent, const QJsonArray& outboxNow) {
    Verdicts kept;
    kept.changes.append({keys::syncAlerts, alertsAfter(alerts, results)});
    const std::optional<QJsonArray> newRecent = recentSalesAfter(recent, results, sent);
    if (!newRecent) {
        kept.failure = QStringLiteral("a sale answers no operation that was sent");
        return kept;
    }
    QSet<QString> done;
    for (const QJsonValue& result : results) {
        if (isDone(result.toObject()))
            done.insert(json::uuidText(result));
    }
    QJsonArray outbox;
    for (const QJsonValue& operation : outboxNow) {
        if (done.contains(json::uuidText(operation)))
            ++kept.removed;
        else
            outbox.append(operation);
    }
    kept.changes.append({keys::recentSales, *newRecent});
    kept.changes.append({keys::outbox, outbox});
    return kept;
}

} // namespace

bool PosRepository::resultHasStockConflict(const QJsonObject& result) {
    const QJsonValue sale = result.value(QStringLiteral("sale"));
    return sale.isObject() &&
           sale.toObject().value(QStringLiteral("stockConflict")) == QJsonValue(true);
}

QCoro::Task<int> PosRepository::sync() {
    co_return co_await _uploads.request();
}

QCoro::Task<int> PosRepository::_upload() {
    const QJsonArray outbox = co_await pendingOperations();
    if (outbox.isEmpty())
        co_return 0;
    const std::optional<QJsonObject> identity = co_await restore();
    const std::optional<QString> defaultStore = json::firstStoreUuid(identity);
    if (!defaultStore)
        co_return 0;

    // Batch by batch, each one's verdicts kept before the next goes: a pass that
    // stops half-way has kept what the server took, and sends the rest again.
    int removed = 0;
    const QList<StoreGroup> groups = groupedByStore(outbox, *defaultStore);
    for (const StoreGroup& group : groups) {
        const QList<QJsonArray> batches = batchesOf(group.operations);
        for (const QJsonArray& batch : batches) {
            const HttpResponse response = co_await _send(operationsRequest(group.storeUuid, batch));
            removed += co_await _keepVerdicts(batch, resultsOf(response));
        }
    }
    co_return removed;
}

QCoro::Task<int> PosRepository::_keepVerdicts(QJsonArray sent, QJsonArray results) {
    const QJsonArray alerts = co_await syncAlerts();
    const QJsonArray recent = co_await recentSales();
    // The outbox is read again last, with nothing awaited before the write: what
    // was appended during the upload stays.
    const QJsonArray outboxNow = json::list(co_await _prefs->read(keys::outbox));
    const Verdicts kept = verdicts(sent, results, alerts, recent, outboxNow);
    co_await _prefs->write(kept.changes);
    if (kept.failure)
        throw BadAnswer(*kept.failure);
    co_return kept.removed;
}

QCoro::Task<QJsonArray> PosRepository::recentSales() {
    co_return json::list(co_await _prefs->read(keys::recentSales));
}

QCoro::Task<QJsonArray> PosRepository::syncAlerts() {
    co_return json::list(co_await _prefs->read(keys::syncAlerts));
}

} // namespace kavenori
