// The repository's upload: sending the outbox and keeping the verdicts.

#include "pos_repository.h"

#include "bad_answer.h"
#include "json_read.h"
#include "store_keys.h"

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
    for (const QJsonValue& operation : outbox) {
        QString store = json::idText(operation.toObject().value(QStringLiteral("storeUuid")));
        if (store.isEmpty())
            store = defaultStore; // an empty store names no store the server could take
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&store](const StoreGroup& g) { return g.storeUuid == store; });
        if (group == groups.end())
            group = groups.insert(groups.end(), StoreGroup{store, {}});
        group->operations.append(operation);
    }
    return groups;
}

HttpRequest operationsRequest(const StoreGroup& group) {
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/pos/operations?storeUuid=") + group.storeUuid;
    request.body = QJsonObject{{QStringLiteral("operations"), group.operations}};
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

QJsonArray alertsAfter(QJsonArray alerts, const QJsonArray& results) {
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        if (statusOf(result) != rejected && !PosRepository::resultHasStockConflict(result))
            continue;
        const QJsonValue message = result.value(QStringLiteral("message"));
        const QJsonValue sale = result.value(QStringLiteral("sale"));
        const QJsonValue saleNumber = sale.toObject().value(QStringLiteral("saleNumber"));
        putFirst(alerts,
                 {{QStringLiteral("uuid"), result.value(QStringLiteral("uuid"))},
                  {QStringLiteral("status"), result.value(QStringLiteral("status"))},
                  {QStringLiteral("message"), json::present(message) ? message : QJsonValue()},
                  {QStringLiteral("saleNumber"),
                   sale.isObject() && json::present(saleNumber) ? saleNumber : QJsonValue()}},
                 json::uuidText(result));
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
                    i < saleItems.size() ? saleItems.at(i).toObject().value(QStringLiteral("uuid"))
                                         : QJsonValue());
        lines.append(line);
    }
    recent.insert(QStringLiteral("lines"), lines);
    return recent;
}

QJsonArray recentSalesAfter(QJsonArray recent, const QJsonArray& results,
                            const QJsonArray& sentOutbox) {
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        const QJsonValue sale = result.value(QStringLiteral("sale"));
        if (!isDone(result) || !sale.isObject())
            continue;
        const QString uuid = json::uuidText(result);
        const auto operation =
            std::find_if(sentOutbox.begin(), sentOutbox.end(), [&uuid](const QJsonValue& queued) {
                return json::uuidText(queued) == uuid;
            });
        if (operation == sentOutbox.end())
            throw BadAnswer(QStringLiteral("a sale answers no operation that was sent"));
        putFirst(recent, recentSale(sale.toObject(), (*operation).toObject()),
                 json::uuidText(sale));
    }
    return firstOf(recent, maxRecentSales);
}

struct Verdicts {
    QList<Preferences::Change> changes;
    int removed = 0;
};

// What a pass keeps of its results: alerts, recent sales and the outbox as it
// stands now, less the operations that are done.
Verdicts verdicts(const QJsonArray& sentOutbox, const QJsonArray& results, const QJsonArray& alerts,
                  const QJsonArray& recent, const QJsonArray& outboxNow) {
    const QJsonArray newAlerts = alertsAfter(alerts, results);
    const QJsonArray newRecent = recentSalesAfter(recent, results, sentOutbox);
    QSet<QString> done;
    for (const QJsonValue& result : results) {
        if (isDone(result.toObject()))
            done.insert(json::uuidText(result));
    }
    Verdicts kept;
    QJsonArray outbox;
    for (const QJsonValue& operation : outboxNow) {
        if (done.contains(json::uuidText(operation)))
            ++kept.removed;
        else
            outbox.append(operation);
    }
    kept.changes.append({keys::syncAlerts, newAlerts});
    kept.changes.append({keys::recentSales, newRecent});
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
    const QJsonArray sent = co_await pendingOperations();
    if (sent.isEmpty())
        co_return 0;
    const std::optional<QJsonObject> identity = co_await restore();
    const std::optional<QString> defaultStore = json::firstStoreUuid(identity);
    if (!defaultStore)
        co_return 0;

    QJsonArray results;
    for (const StoreGroup& group : groupedByStore(sent, *defaultStore)) {
        const HttpResponse response = co_await _send(operationsRequest(group));
        for (const QJsonValue& result : resultsOf(response))
            results.append(result);
    }

    const QJsonArray alerts = co_await syncAlerts();
    const QJsonArray recent = co_await recentSales();
    // The outbox is read again last, with nothing awaited before the write: what
    // was appended during the upload stays.
    const QJsonArray outboxNow = json::list(co_await _prefs->read(keys::outbox));
    const Verdicts kept = verdicts(sent, results, alerts, recent, outboxNow);
    co_await _prefs->write(kept.changes);
    co_return kept.removed;
}

QCoro::Task<QJsonArray> PosRepository::recentSales() {
    co_return json::list(co_await _prefs->read(keys::recentSales));
}

QCoro::Task<QJsonArray> PosRepository::syncAlerts() {
    co_return json::list(co_await _prefs->read(keys::syncAlerts));
}

} // namespace kavenori
