/*
 * Joins in-memory stores, a scripted server and the repository under test into one fixture, and
 * builds the JSON that the two sides exchange. A test gives the script, seeds further values
 * through stores, runs calls on repo, then looks at the stored values and the recorded requests.
 * The free functions build sync results for the server's answer and queued operations for the
 * outbox.
 */
#pragma once

// A register's repository against a scripted server, with helpers to build the
// answers of the back office.

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/scripted_server.h"

#include "core/pos_repository.h"
#include "core/store_keys.h"
#include "core/wait_for.h"

#include <QJsonArray>

namespace kavenori::testing {

struct SyncFixture {
    // The order matters: the repository is built from the server's address and the stores, so it
    // comes last and is destroyed first.
    TestStores stores;
    ScriptedServer server;
    std::shared_ptr<PosRepository> repo;

    explicit SyncFixture(ScriptedServer::Script script, bool signedIn = true)
        : server(std::move(script)) {
        // Without a sign-in neither the identity nor the access token is seeded; a test can still
        // add one of them itself.
        if (signedIn) {
            stores.seedJson(QStringLiteral("pos_identity"),
                            identityRecord(QStringLiteral("u-1"), QStringLiteral("s-1")));
            stores.secure->values.insert(QStringLiteral("pos_access_token"),
                                         QStringLiteral("token"));
        }
        repo = std::make_shared<PosRepository>(server.baseUrl(), stores.stores);
    }

    QJsonArray outbox() const { return stores.storedOutbox(); }
};

inline QJsonObject result(const QString& uuid, const QString& status) {
    return {{QStringLiteral("uuid"), uuid}, {QStringLiteral("status"), status}};
}

inline QJsonObject withSale(QJsonObject result, const QString& saleUuid, const QString& saleNumber,
                            int items, bool stockConflict = false) {
    // Item uuids derive from the sale's: two items of sale "v" become "v-item-0" and "v-item-1".
    QJsonArray saleItems;
    for (int i = 0; i < items; ++i)
        saleItems.append(QJsonObject{
            {QStringLiteral("uuid"), QStringLiteral("%1-item-%2").arg(saleUuid).arg(i)}});
    result.insert(QStringLiteral("sale"),
                  QJsonObject{{QStringLiteral("uuid"), saleUuid},
                              {QStringLiteral("saleNumber"), saleNumber},
                              {QStringLiteral("totalAmount"), 900},
                              {QStringLiteral("items"), saleItems},
                              {QStringLiteral("stockConflict"), stockConflict}});
    return result;
}

inline ScriptedAnswer results(const QJsonArray& list) {
    return ScriptedAnswer::data({{QStringLiteral("results"), list}});
}

// An operation as the outbox holds it.
inline QJsonObject queued(const QString& uuid, const QString& type = QStringLiteral("sale"),
                          int lines = 1, const QString& storeUuid = {}) {
    // Line uuids derive from the operation's, so they stay distinct between operations with
    // different uuids.
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(
            QJsonObject{{QStringLiteral("lineUuid"), QStringLiteral("%1-line-%2").arg(uuid).arg(i)},
                        {QStringLiteral("productUuid"), QStringLiteral("p-1")},
                        {QStringLiteral("quantity"), 1},
                        {QStringLiteral("unitPrice"), 300}});
    QJsonObject operation{
        {QStringLiteral("uuid"), uuid},
        {QStringLiteral("type"), type},
        {QStringLiteral("occurredAt"), QStringLiteral("2026-12-15T09:05:03.007")},
        {QStringLiteral("payload"), QJsonObject{{QStringLiteral("items"), items}}}};
    // An operation without a store has no storeUuid key at all, rather than an empty text.
    if (!storeUuid.isEmpty())
        operation.insert(QStringLiteral("storeUuid"), storeUuid);
    return operation;
}

} // namespace kavenori::testing
