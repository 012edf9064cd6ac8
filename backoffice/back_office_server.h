#pragma once

// The back office the registers talk to: an HTTP(S) API under /api/v1 over one
// SQLite file. Everything runs on the thread that owns the server.

#include "backoffice/reports/cash_report.h"
#include "backoffice/server_options.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

namespace kavenori::backoffice {

struct BackOffice;
class HttpFront;

class BackOfficeServer : public QObject {
    Q_OBJECT
public:
    explicit BackOfficeServer(QObject* parent = nullptr);
    ~BackOfficeServer() override;

    // Opens or creates the database, prepares TLS unless plainHttp, and listens.
    bool start(const ServerOptions& options, QString* error);
    // Stops listening, waits for the work in progress and closes the database.
    void stop();
    quint16 port() const;
    // "http://127.0.0.1:PORT/api/v1" or "https://localhost:PORT/api/v1".
    QString baseUrl() const;
    // The generated local CA; empty when plain or given a certificate.
    QString caCertificatePath() const;

    // Seeding, for tests, the demo and benchmarks, once started. Each returns the new
    // record's uuid, or an empty text when a record it names does not exist, the e-mail
    // already has an account or the branch code is taken in the store.
    QString createUser(const QString& email, const QString& password, const QString& name);
    QString createStore(const QString& name);
    void addMembership(const QString& userUuid, const QString& storeUuid, const QString& role);
    // Creates the branch and its register.
    QString createBranch(const QString& storeUuid, const QString& name, const QString& code,
                         const QString& address = {}, bool webFulfillment = false);
    QString registerOf(const QString& branchUuid) const;
    QString createCashier(const QString& branchUuid, const QString& name);
    // fields: titleFr, titleAr, titleEn, sku, barcode, price, productType ("simple" or
    // "variable"; "variable" when absent and variants are given), variants: [{sku, barcode,
    // size, color, price?}]. The variants' uuids are in product().
    QString createProduct(const QString& storeUuid, const QJsonObject& fields);
    // The record as registers receive it, with the branch's stock; empty once deleted.
    QJsonObject product(const QString& productUuid, const QString& branchUuid) const;
    void setStock(const QString& branchUuid, const QString& productUuid, const QString& variantUuid,
                  qint64 quantity);
    // Without a variant: the product's stock, for a variable product the sum of its variants.
    qint64 stock(const QString& branchUuid, const QString& productUuid,
                 const QString& variantUuid = {}) const;
    void updateProductPrice(const QString& productUuid, qint64 price);
    void deleteProduct(const QString& productUuid);

    struct DemoAccount {
        QString email, password, storeUuid;
    };
    // The demo user, store, branches, cashiers and 200 products. When the e-mail already
    // has an account nothing is added: the password comes back empty, with its first store.
    DemoAccount seedDemo(const QString& email, const QString& password);
    void seedProducts(const QString& storeUuid, int count);
    // The store's cash sessions opened on `day` (yyyy-MM-dd), as the reports see them.
    QList<CashSessionRow> cashSessions(const QString& storeUuid, const QString& day) const;
    // How many times the effects of an operation were recorded (0 or 1 when all is well).
    int recordedOperationCount(const QString& operationUuid) const;

    // Test hooks, once started; also reachable over HTTP under /api/v1/test/ in the test
    // builds (testing/test_hook_routes.h).
    // The next `count` requests answer `status` (400..599; others read as 503) and do nothing.
    void failNextRequests(int count, int status);
    void delayAnswers(int milliseconds); // 0 turns the delay off
    // The next `count` accepted POST /pos/operations commit, then close without answering.
    void dropConnectionAfterCommit(int count);
    void expireAccessTokens();

private:
    std::unique_ptr<BackOffice> _office;
    std::unique_ptr<HttpFront> _front;
    QString _caCertificatePath;
};

} // namespace kavenori::backoffice
