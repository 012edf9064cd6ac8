// The repository's upload: sending the outbox and keeping the verdicts.

#include "pos_repository.h"

#include "bad_answer.h"
#include "json_read.h"
#include "store_keys.h"

#include <QCoroFuture>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>

namespace kavenori {

// One request's worth of a store's operations, with the row of each.
struct UploadBatch {
    QString storeUuid;
    QJsonArray operations;
    QList<qint64> rows;
};

namespace {

constexpr qsizetype maxAlerts = 50;
constexpr qsizetype maxRecentSales = 40;

const QString accepted = QStringLiteral("accepted");
const QString duplicate = QStringLiteral("duplicate");
const QString rejected = QStringLiteral("rejected");

// Everything here is plain functions the coroutines call: GCC 12 miscompiles
// braced lists and capturing lambdas inside coroutine bodies.

// A store's operations in outbox order, with the row of each.
struct StoreGroup {
    QString storeUuid;
    QJsonArray operations;
    QList<qint64> rows;
};

// The outbox split by store, groups in the order their store first appears, each
// in outbox order. An operation without a store of its own goes with the default.
QList<StoreGroup> groupedByStore(const OutboxSnapshot& outbox, const QString& defaultStore) {
    QList<StoreGroup> groups;
    QHash<QString, qsizetype> groupOfStore;
    for (qsizetype i = 0; i < outbox.operations.size(); ++i) {
        const QJsonValue operation = outbox.operations.at(i);
        QString store = json::idText(operation.toObject().value(QStringLiteral("storeUuid")));
        if (store.isEmpty())
            store = defaultStore; // an empty store names no store the server could take
        auto group = groupOfStore.constFind(store);
        if (group == groupOfStore.cend()) {
            group = groupOfStore.insert(store, groups.size());
            groups.append({store, {}, {}});
        }
        groups[*group].operations.append(operation);
        groups[*group].rows.append(outbox.rows.at(i));
    }
    return groups;
}

// A group cut into batches, in order: each at most uploadBatchOperations
// operations and uploadBatchBytes of request body. An operation too large for any
// batch goes alone.
void appendBatchesOf(const StoreGroup& group, QList<UploadBatch>& batches) {
    const qsizetype emptyBody = qsizetype(sizeof(R"({"operations":[]})") - 1);
    UploadBatch batch{group.storeUuid, {}, {}};
    qsizetype bytes = emptyBody;
    for (qsizetype i = 0; i < group.operations.size(); ++i) {
        const QJsonValue operation = group.operations.at(i);
        const qsizetype size =
            QJsonDocument(operation.toObject()).toJson(QJsonDocument::Compact).size();
        const bool full = batch.operations.size() == PosRepository::uploadBatchOperations ||
                          bytes + 1 + size > PosRepository::uploadBatchBytes; // 1: the comma
        if (!batch.operations.isEmpty() && full) {
            batches.append(batch);
            batch = UploadBatch{group.storeUuid, {}, {}};
            bytes = emptyBody;
        }
        bytes += (batch.operations.isEmpty() ? 0 : 1) + size;
        batch.operations.append(operation);
        batch.rows.append(group.rows.at(i));
    }
    if (!batch.operations.isEmpty())
        batches.append(batch);
}

// The outbox cut into requests, in the order they go: store by store, each
// store's operations in outbox order. Runs on a worker thread: it encodes every
// operation to measure it.
QList<UploadBatch> batchesOf(const OutboxSnapshot& outbox, const QString& defaultStore) {
    QList<UploadBatch> batches;
    for (const StoreGroup& group : groupedByStore(outbox, defaultStore))
        appendBatchesOf(group, batches);
    return batches;
}

QFuture<QList<UploadBatch>> planBatches(const OutboxSnapshot& outbox, const QString& defaultStore) {
    return QtConcurrent::run(&batchesOf, outbox, defaultStore);
}

HttpRequest operationsRequest(const UploadBatch& batch) {
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/pos/operations?storeUuid=") + batch.storeUuid;
    request.body = QJsonObject{{QStringLiteral("operations"), batch.operations}};
    return request;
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

// A record and the uuid it is known by.
using Keyed = std::pair<QString, QJsonObject>;

// The records newest first: the new ones, the last to arrive first, then the
// ones kept before; a uuid appears once, where its newest record stands. At most
// `limit` records.
QJsonArray newestFirst(const QList<Keyed>& arrived, const QJsonArray& before, qsizetype limit) {
    QJsonArray records;
    QSet<QString> placed;
    for (auto record = arrived.crbegin(); record != arrived.crend(); ++record) {
        if (records.size() == limit)
            return records;
        if (!placed.contains(record->first)) {
            placed.insert(record->first);
            records.append(record->second);
        }
    }
    for (const QJsonValue& record : before) {
        if (records.size() == limit)
            break;
        if (!placed.contains(json::uuidText(record)))
            records.append(record);
    }
    return records;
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

QJsonArray alertsAfter(const QJsonArray& alerts, const QJsonArray& results) {
    QList<Keyed> raised;
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        if (statusOf(result) == rejected || PosRepository::resultHasStockConflict(result))
            raised.append({json::uuidText(result), alertOf(result)});
    }
    return newestFirst(raised, alerts, maxAlerts);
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

// Where each uuid stands in the batch (the first, should one be sent twice).
QHash<QString, qsizetype> positionsOf(const QJsonArray& operations) {
    QHash<QString, qsizetype> found;
    found.reserve(operations.size());
    for (qsizetype i = 0; i < operations.size(); ++i)
        found.insert(json::uuidText(operations.at(i)), i);
    return found;
}

// The recent sales with the accepted sales of the results; none when a sale
// answers no operation that was sent.
std::optional<QJsonArray> recentSalesAfter(const QJsonArray& recent, const QJsonArray& results,
                                           const QJsonArray& sent,
                                           const QHash<QString, qsizetype>& positions) {
    QList<Keyed> sold;
    for (const QJsonValue& value : results) {
        const QJsonObject result = value.toObject();
        const QJsonValue sale = result.value(QStringLiteral("sale"));
        if (!isDone(result) || !sale.isObject())
            continue;
        const auto position = positions.constFind(json::uuidText(result));
        if (position == positions.cend())
            return std::nullopt;
        sold.append(
            {json::uuidText(sale), recentSale(sale.toObject(), sent.at(*position).toObject())});
    }
    return newestFirst(sold, recent, maxRecentSales);
}

struct Verdicts {
    QList<Preferences::Change> changes;
    OutboxEdit outbox;
    // Set when the answer has no results to read: nothing is written then.
    std::optional<QString> unreadable;
    // Set when the answer cannot be kept whole; only the alerts are then written.
    std::optional<QString> failure;
};

// What a batch's answer leaves behind: alerts, recent sales, and the rows of the
// operations that are done, to leave the outbox. Runs on a worker thread.
Verdicts verdictsOf(const UploadBatch& sent, const HttpResponse& response, const QJsonArray& alerts,
                    const QJsonArray& recent) {
    Verdicts kept;
    const QJsonValue answered = payloadOf(response).toObject().value(QStringLiteral("results"));
    if (!answered.isArray()) {
        kept.unreadable = QStringLiteral("results is not a list");
        return kept;
    }
    const QJsonArray results = answered.toArray();
    kept.changes.append({keys::syncAlerts, alertsAfter(alerts, results)});
    const QHash<QString, qsizetype> positions = positionsOf(sent.operations);
    const std::optional<QJsonArray> newRecent =
        recentSalesAfter(recent, results, sent.operations, positions);
    if (!newRecent) {
        kept.failure = QStringLiteral("a sale answers no operation that was sent");
        return kept;
    }
    kept.changes.append({keys::recentSales, *newRecent});
    QSet<QString> done;
    for (const QJsonValue& result : results) {
        if (isDone(result.toObject()))
            done.insert(json::uuidText(result));
    }
    for (qsizetype i = 0; i < sent.operations.size(); ++i) {
        if (done.contains(json::uuidText(sent.operations.at(i))))
            kept.outbox.removed.append(sent.rows.at(i));
    }
    return kept;
}

QFuture<Verdicts> judge(const UploadBatch& sent, const HttpResponse& response,
                        const QJsonArray& alerts, const QJsonArray& recent) {
    return QtConcurrent::run(&verdictsOf, sent, response, alerts, recent);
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
    QList<UploadBatch> batches;
    {
        // Taken apart off this thread, and let go of before the requests: the
        // outbox stays unshared, so taking the sent rows out costs only those rows.
        const OutboxSnapshot outbox = co_await _prefs->readOutbox();
        if (outbox.operations.isEmpty())
            co_return 0;
        const std::optional<QJsonObject> identity = co_await restore();
        const std::optional<QString> defaultStore = json::firstStoreUuid(identity);
        if (!defaultStore)
            co_return 0;
        batches = co_await planBatches(outbox, *defaultStore);
    }

    // Batch by batch, in order. A batch's verdicts are judged and made durable while
    // the next batch is on its way, and each one's are kept before the next one's are
    // judged: a pass that stops half-way has kept what the server took, but for the
    // last batch sent, which goes again and is answered "duplicate".
    int removed = 0;
    std::optional<QCoro::Task<int>> keeping;
    for (UploadBatch& batch : batches) {
        std::optional<HttpResponse> response;
        std::exception_ptr unsent;
        try {
            response = co_await _send(operationsRequest(batch));
        } catch (...) {
            unsent = std::current_exception(); // the batch before is kept all the same
        }
        if (keeping) {
            const int kept = co_await *keeping;
            removed += kept;
        }
        if (unsent)
            std::rethrow_exception(unsent);
        // Moved out: the pass never frees the whole outbox at once here.
        keeping.emplace(_keepVerdicts(std::move(batch), std::move(*response)));
    }
    if (keeping) {
        const int kept = co_await *keeping;
        removed += kept;
    }
    co_return removed;
}

QCoro::Task<int> PosRepository::_keepVerdicts(UploadBatch sent, HttpResponse response) {
    // Only an upload writes these, and uploads run one at a time: nothing written
    // meanwhile can be lost by writing what is judged from them.
    const QJsonArray alerts = co_await syncAlerts();
    const QJsonArray recent = co_await recentSales();
    const Verdicts kept = co_await judge(sent, response, alerts, recent);
    if (kept.unreadable)
        throw BadAnswer(*kept.unreadable);
    co_await _prefs->write(kept.changes, kept.outbox);
    if (kept.failure)
        throw BadAnswer(*kept.failure);
    co_return int(kept.outbox.removed.size());
}

QCoro::Task<QJsonArray> PosRepository::recentSales() {
    co_return json::list(co_await _prefs->read(keys::recentSales));
}

QCoro::Task<QJsonArray> PosRepository::syncAlerts() {
    co_return json::list(co_await _prefs->read(keys::syncAlerts));
}

} // namespace kavenori
