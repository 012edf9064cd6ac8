#pragma once

#include "coalesced_runs.h"
#include "http_client.h"
#include "local_stores.h"
#include "shared_task.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace kavenori {

struct UploadBatch;

// What the last bootstrap and the pulls since left on this register.
struct CachedBootstrap {
    ProductRecords products;
    QJsonValue branch;    // a record, or null when never downloaded
    QJsonValue register_; // a record, or null when never downloaded
    QJsonArray cashiers;
    QString cursor; // where the next pull starts; empty before any
};

// The register's one gateway to the back office and to its local stores.
// Whoever awaits one of its operations holds it in a shared_ptr until the wait ends.
class PosRepository : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds connectTimeout{8};
    static constexpr std::chrono::seconds receiveTimeout{15};
    // The most one upload request carries: operations, and bytes of JSON body (an
    // operation larger than that still goes, alone).
    static constexpr qsizetype uploadBatchOperations = 200;
    static constexpr qsizetype uploadBatchBytes = 1024 * 1024;

    PosRepository(QString apiBaseUrl, LocalStores stores, QObject* parent = nullptr);
    ~PosRepository() override;

    const QString& apiBaseUrl() const { return _apiBaseUrl; }

    // Signs in: stores both tokens and the identity, then gives the identity.
    // Fails with the client's HttpError; nothing is stored then.
    QCoro::Task<QJsonObject> login(QString email, QString password);
    // Signs out: tells the server when a refresh token is stored (its failure is
    // ignored), then forgets both tokens and the identity. Never fails offline.
    QCoro::Task<> logout();
    // Keeps the offline PIN of the signed-in user.
    QCoro::Task<> savePin(QString pin);

    // Downloads the branch's catalogue, branch, register, cashiers and change
    // cursor, stores them in one transaction and marks the register activated.
    // Nothing is stored when the request fails. Gives what was stored.
    QCoro::Task<CachedBootstrap> bootstrap(QString storeUuid, QString branchUuid);
    // The store's branches, in the server's order.
    QCoro::Task<QJsonArray> branches(QString storeUuid);
    // Creates a branch (its address only when given) and gives its record.
    QCoro::Task<QJsonObject> createBranch(QString storeUuid, QString name, QString code,
                                          std::optional<QString> address);
    // Merges the catalogue changes since the stored cursor and advances the cursor,
    // both in one transaction. Does nothing while signed out, without a store or
    // before a bootstrap.
    QCoro::Task<> pullChanges();

    // Appends an operation to the outbox, filed under the signed-in user's first
    // store unless it names its own; an operation already queued is ignored. The
    // changes given are written in the same transaction.
    QCoro::Task<> enqueue(QJsonObject operation, QList<Preferences::Change> alongside = {});
    // Builds (does not queue) a sale of the given items and payments.
    QCoro::Task<QJsonObject> saleOperation(QString branchUuid, QJsonArray items,
                                           QJsonArray payments, QString registerUuid);
    QCoro::Task<> enqueueReturn(QString branchUuid, QString registerUuid, QString saleUuid,
                                QString saleItemUuid, qint64 quantity, QString refundMethod);
    QCoro::Task<> enqueueStockAdjustment(QString branchUuid, QString registerUuid,
                                         QString productUuid, std::optional<QString> variantUuid,
                                         qint64 delta);
    static QString _uuidV4();

    // Uploads the outbox, store by store, each store's operations in ordered
    // batches, and records each batch's verdicts as it returns: done operations
    // leave the outbox, rejections and stock conflicts become alerts, accepted
    // sales become recent sales; all three written in one transaction. A failed
    // request ends the pass, keeping what the batches before it recorded.
    // Gives how many operations left the outbox. A request that comes while an
    // upload runs is served by one follow-up upload.
    QCoro::Task<int> sync();
    // Newest first.
    QCoro::Task<QJsonArray> recentSales();
    QCoro::Task<QJsonArray> syncAlerts();
    static bool resultHasStockConflict(const QJsonObject& result);

    // Takes a rejected operation out of the outbox and keeps it, with its alert,
    // the moment and the member who did it, among the operations set aside, both
    // in one transaction. Gives false, changing nothing, when the uuid names no
    // operation of the outbox that has a rejection alert. Calls run one after the
    // other. An upload under way may still carry the operation once.
    QCoro::Task<bool> setAside(QString uuid, QJsonObject member);
    // Oldest first, each {operation, alert, setAsideAt, setAsideBy}.
    QCoro::Task<QJsonArray> setAsideOperations();

    // The signed-in identity; none while no access token is stored. A stored
    // token without an identity gives the empty record.
    QCoro::Task<std::optional<QJsonObject>> restore();
    // The offline PIN of the stored identity's user (no token needed).
    QCoro::Task<std::optional<QString>> pin();
    // The cached bootstrap: products, branch, register, cashiers and cursor.
    QCoro::Task<CachedBootstrap> cachedBootstrap();
    // The same without its products (left empty): what a start needs to open the
    // screen, read before the catalogue, the long read of a start (cachedCatalogue).
    QCoro::Task<CachedBootstrap> cachedBootstrapWithoutProducts();
    QCoro::Task<ProductRecords> cachedCatalogue();
    // True once any bootstrap has succeeded on this register.
    QCoro::Task<bool> activated();
    // The outbox, oldest first.
    QCoro::Task<QJsonArray> pendingOperations();

protected:
    // Sends a request to the back office with the stored bearer token; a 401 is
    // answered by one token renewal shared by every request that meets it, and
    // the request is sent once more with the new token.
    QCoro::Task<HttpResponse> _send(HttpRequest request);

private:
    HttpClient& _http();
    // A sign-in or a sign-out starts a new session: a renewal still running from
    // the one before writes nothing when it ends.
    void _startNewSession();
    QCoro::Task<std::optional<QString>> _refreshAccessToken();
    QCoro::Task<HttpResponse> _sendAfterRenewal(HttpRequest request);
    QCoro::Task<int> _upload();
    // Records one batch's answer; fails, after writing the alerts, when a sale
    // answers no operation of the batch.
    QCoro::Task<int> _keepVerdicts(UploadBatch sent, HttpResponse response);
    QCoro::Task<bool> _setAsideAfter(std::optional<SharedTask<bool>> before, QString uuid,
                                     QJsonObject member);
    QCoro::Task<bool> _setAsideNow(QString uuid, QJsonObject member);

    QString _apiBaseUrl;
    std::shared_ptr<SecureStore> _secureStorage;
    std::shared_ptr<Preferences> _prefs;
    std::optional<SharedTask<std::optional<QString>>> _refreshing;
    quint64 _session = 0;
    std::unique_ptr<HttpClient> _httpClient;
    CoalescedRuns<int> _uploads{[this] {
        return _upload();
    }};
    std::optional<SharedTask<bool>> _lastSetAside;
};

// The `data` member of a back-office answer (undefined when missing).
QJsonValue payloadOf(const HttpResponse& response);

} // namespace kavenori
