// The repository's outbox: building operations and appending them.

#include "pos_repository.h"

#include "identifiers.h"
#include "json_read.h"
#include "operations.h"
#include "store_keys.h"

namespace kavenori {

namespace {

// Operations are built outside the coroutines: GCC 12 miscompiles braced lists
// and capturing lambdas inside coroutine bodies.

QJsonObject envelope(const QString& type, const QString& branchUuid, const QString& registerUuid,
                     const QJsonObject& payload) {
    return operationEnvelope(type, branchUuid, registerUuid, payload);
}

// A sale is the one operation built here that names its own store. The other builders leave it
// out, and queued() files those under the signed-in identity's first store.
QJsonObject saleEnvelope(const QString& storeUuid, const QString& branchUuid,
                         const QJsonArray& items, const QJsonArray& payments,
                         const QString& registerUuid) {
    QJsonObject sale = envelope(QStringLiteral("sale"), branchUuid, registerUuid,
                                {{QStringLiteral("items"), items},
                                 {QStringLiteral("payments"), payments},
                                 {QStringLiteral("discountTotal"), 0}});
    // The store goes beside the payload, not inside it: queued() copies top-level members, and the
    // upload groups operations by the top-level storeUuid.
    sale.insert(QStringLiteral("storeUuid"), storeUuid);
    return sale;
}

QJsonObject returnEnvelope(const QString& branchUuid, const QString& registerUuid,
                           const QString& saleUuid, const QString& saleItemUuid, qint64 quantity,
                           const QString& refundMethod) {
    // One return operation carries a single sale line, so returning two lines of a sale takes two
    // operations.
    const QJsonObject item{{QStringLiteral("saleItemUuid"), saleItemUuid},
                           {QStringLiteral("quantity"), quantity}};
    return envelope(QStringLiteral("return"), branchUuid, registerUuid,
                    {{QStringLiteral("saleUuid"), saleUuid},
                     {QStringLiteral("refundMethod"), refundMethod},
                     {QStringLiteral("items"), QJsonArray{item}}});
}

QJsonObject stockAdjustmentEnvelope(const QString& branchUuid, const QString& registerUuid,
                                    const QString& productUuid,
                                    const std::optional<QString>& variantUuid, qint64 delta) {
    QJsonObject payload{{QStringLiteral("productUuid"), productUuid},
                        {QStringLiteral("delta"), delta}};
    // Without a variant the member is left out altogether, not written as null or empty text.
    if (variantUuid)
        payload.insert(QStringLiteral("variantUuid"), *variantUuid);
    return envelope(QStringLiteral("stock_adjustment"), branchUuid, registerUuid, payload);
}

// The outbox's edit that files the operation, under the given store unless it
// names its own.
OutboxEdit queued(const QJsonObject& operation, const std::optional<QString>& storeUuid) {
    // The order matters, since inserting a key again replaces its value: with default store A, an
    // operation naming B is filed under B, and one naming none under A. An empty storeUuid also
    // replaces A, and the upload then falls back to its own default store.
    QJsonObject record;
    if (storeUuid)
        record.insert(QStringLiteral("storeUuid"), *storeUuid);
    for (auto member = operation.begin(); member != operation.end(); ++member)
        record.insert(member.key(), member.value()); // the operation's own store wins
    OutboxEdit edit;
    edit.appended.append(record);
    return edit;
}

} // namespace

QString PosRepository::_uuidV4() {
    return uuidV4();
}

// The arguments are taken by value because the coroutine may suspend at the read below before it
// uses them. The changes in alongside go to the same write call as the operation.
QCoro::Task<> PosRepository::enqueue(QJsonObject operation, QList<Preferences::Change> alongside) {
    // The default store is settled here, at queueing time: a later change of identity does not
    // move an operation already filed under a store.
    const QJsonValue identity = co_await _prefs->read(keys::identity);
    co_await _prefs->write(std::move(alongside),
                           queued(operation, json::firstStoreUuid(json::record(identity))));
}

// Nothing is written here: the sale is only built and returned, and it joins the outbox once it is
// passed to enqueue().
QCoro::Task<QJsonObject> PosRepository::saleOperation(QString branchUuid, QJsonArray items,
                                                      QJsonArray payments, QString registerUuid) {
    const std::optional<QJsonObject> identity = co_await restore();
    // With no identity or no store the sale carries an empty storeUuid, which the upload replaces
    // with the default store known when it runs.
    const QString storeUuid = json::firstStoreUuid(identity).value_or(QString());
    co_return saleEnvelope(storeUuid, branchUuid, items, payments, registerUuid);
}

// Completes once the outbox write has, and a failed write reaches the caller. Sending is left to
// sync().
QCoro::Task<> PosRepository::enqueueReturn(QString branchUuid, QString registerUuid,
                                           QString saleUuid, QString saleItemUuid, qint64 quantity,
                                           QString refundMethod) {
    co_await enqueue(
        returnEnvelope(branchUuid, registerUuid, saleUuid, saleItemUuid, quantity, refundMethod));
}

QCoro::Task<> PosRepository::enqueueStockAdjustment(QString branchUuid, QString registerUuid,
                                                    QString productUuid,
                                                    std::optional<QString> variantUuid,
                                                    qint64 delta) {
    co_await enqueue(
        stockAdjustmentEnvelope(branchUuid, registerUuid, productUuid, variantUuid, delta));
}

} // namespace kavenori
