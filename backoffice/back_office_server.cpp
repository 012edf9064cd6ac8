/*
 * Starts and stops the HTTP front over one BackOffice, and passes seeding, inspection and test
 * calls on to its parts. start() builds everything in local variables and keeps it only once the
 * port is listening, so a failed start leaves the server stopped. The calls that take uuids turn
 * them into database ids first, and an unknown uuid ends in an empty result, 0 or no change. Apart
 * from port(), baseUrl(), caCertificatePath() and stop(), the methods after start() use the office
 * without checking that it exists.
 */
#include "backoffice/back_office_server.h"

#include "backoffice/admin/admin_routes.h"

#include "backoffice/back_office.h"
#include "backoffice/demo/demo_seed.h"
#include "backoffice/health_route.h"
#include "backoffice/http/http_front.h"
#include "backoffice/http/tls_files.h"
#include "backoffice/routes.h"

namespace kavenori::backoffice {

BackOfficeServer::BackOfficeServer(QObject* parent) : QObject(parent) {}

// Defined here because the header only declares BackOffice and HttpFront, and unique_ptr needs the
// full types to delete them. The members go in reverse order, so the front is destroyed before the
// office.
BackOfficeServer::~BackOfficeServer() = default;

bool BackOfficeServer::start(const ServerOptions& options, QString* error) {
    QString problem;
    // Returns false so that each failing step can report and leave in one statement. The caller
    // may pass a null error when it does not want the text.
    const auto failed = [&](const QString& what) {
        if (error)
            *error = what;
        return false;
    };
    // A running server is refused rather than replaced; after stop() it can be started again.
    if (_office)
        return failed(QStringLiteral("The back office is already started"));
    // Held locally until the end. On an early return the front, declared later, is destroyed
    // before the office its routes refer to.
    auto office = std::make_unique<BackOffice>(options);
    if (!office->database.open(options.databasePath, &problem))
        return failed(QStringLiteral("Cannot open the database: %1").arg(problem));
    // Stays empty for plain HTTP, which later selects both the listening mode and the empty CA
    // path.
    std::optional<TlsSetup> tls;
    if (!options.plainHttp) {
        tls = prepareTls(options, &problem);
        if (!tls)
            return failed(problem);
    }
    // The limits are filled by position; the empty braces leave the second one at its default
    // value.
    auto front = std::make_unique<HttpFront>(office->hooks, office->log,
                                             ConnectionLimits{options.maxBodyBytes,
                                                              {},
                                                              options.requestTimeoutMs,
                                                              options.idleTimeoutMs,
                                                              options.maxBodyBytesInFlight,
                                                              options.maxUploadWaitMs});
    // The routes are in place before listen(), so no request can arrive ahead of its handler.
    addAuthRoutes(*front, *office);
    addPosRoutes(*front, *office);
    addHealthRoute(*front, *office);
    admin::addAdminRoutes(*front, *office);
    // Only the catalogue import gets the larger limit; other paths keep maxBodyBytes.
    front->allowLargerBody(QStringLiteral("/admin/catalogue/import"), options.maxImportBytes);
    // An optional callback, run after the built-in routes and still before listening.
    if (options.extraRoutes)
        options.extraRoutes(*front, *office);
    // The problem text is put into the message last, so a percent sign within it is not taken for
    // a place marker.
    if (!front->listen(options.address, options.port,
                       tls ? std::optional(tls->configuration) : std::nullopt, &problem))
        return failed(
            QStringLiteral("Cannot listen on port %1: %2").arg(options.port).arg(problem));
    // Nothing can fail from here on, so the members change together.
    _caCertificatePath = tls ? tls->caCertificatePath : QString();
    _office = std::move(office);
    _front = std::move(front);
    return true;
}

// The front goes first because its handlers hold references into the office. Calling this on a
// stopped server changes nothing.
void BackOfficeServer::stop() {
    _front.reset();
    _office.reset();
}

// Asks the front rather than the options, and gives 0 while stopped.
quint16 BackOfficeServer::port() const {
    return _front ? _front->port() : 0;
}

QString BackOfficeServer::baseUrl() const {
    if (!_office)
        return {};
    const ServerOptions& options = _office->options;
    // An "any" address is one to listen on, not one to connect to, so it is replaced by the local
    // host just as a loopback address is. Other addresses are kept, with IPv6 ones put in brackets
    // to keep their colons apart from the one before the port.
    const QHostAddress& address = options.address;
    const bool local = address.isLoopback() || address == QHostAddress::Any ||
                       address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6;
    QString host = address.toString();
    if (local)
        host = options.plainHttp ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QStringLiteral("[%1]").arg(host);
    return QStringLiteral("%1://%2:%3/api/v1")
        .arg(options.plainHttp ? QStringLiteral("http") : QStringLiteral("https"), host)
        .arg(port());
}

QString BackOfficeServer::caCertificatePath() const {
    return _caCertificatePath;
}

QString BackOfficeServer::createUser(const QString& email, const QString& password,
                                     const QString& name) {
    return _office->accounts.createUser(email, password, name);
}

QString BackOfficeServer::createStore(const QString& name) {
    return _office->accounts.createStore(name);
}

void BackOfficeServer::addMembership(const QString& userUuid, const QString& storeUuid,
                                     const QString& role) {
    _office->accounts.addMembership(userUuid, storeUuid, role);
}

QString BackOfficeServer::createBranch(const QString& storeUuid, const QString& name,
                                       const QString& code, const QString& address,
                                       bool webFulfillment) {
    // The store is looked up first because branches are created under its database id, not its
    // uuid.
    const std::optional<qint64> store = _office->accounts.storeId(storeUuid);
    if (!store)
        return {};
    BranchDraft draft{name, code, address, webFulfillment};
    return _office->branches.create(*store, draft);
}

QString BackOfficeServer::registerOf(const QString& branchUuid) const {
    const std::optional<qint64> branch = _office->branches.branchId(branchUuid);
    return branch ? _office->branches.registerUuid(*branch) : QString();
}

QString BackOfficeServer::createCashier(const QString& branchUuid, const QString& name) {
    const std::optional<qint64> branch = _office->branches.branchId(branchUuid);
    return branch ? _office->branches.createCashier(*branch, name) : QString();
}

QString BackOfficeServer::createProduct(const QString& storeUuid, const QJsonObject& fields) {
    const std::optional<qint64> store = _office->accounts.storeId(storeUuid);
    return store ? _office->catalogue.create(*store, fields) : QString();
}

// Both the product and the branch must be found, since the record carries the stock of that
// branch.
QJsonObject BackOfficeServer::product(const QString& productUuid, const QString& branchUuid) const {
    const std::optional<ProductRef> found = _office->catalogue.find(productUuid);
    const std::optional<qint64> branch = _office->branches.branchId(branchUuid);
    if (!found || !branch)
        return {};
    return _office->records.one(found->id, *branch);
}

void BackOfficeServer::setStock(const QString& branchUuid, const QString& productUuid,
                                const QString& variantUuid, qint64 quantity) {
    const std::optional<ProductRef> found = _office->catalogue.find(productUuid);
    const std::optional<qint64> branch = _office->branches.branchId(branchUuid);
    if (!found || !branch)
        return;
    // noVariant stands for the product itself. A variant uuid that does not belong to this product
    // stops the call, so the quantity never lands on the product by mistake.
    qint64 variant = noVariant;
    if (!variantUuid.isEmpty()) {
        const std::optional<qint64> known = _office->catalogue.variantOf(found->id, variantUuid);
        if (!known)
            return;
        variant = *known;
    }
    // The store's feed lock and the new quantity share one transaction, with the lock taken before
    // the write.
    Database::Transaction transaction(_office->database);
    _office->feed.lockStore(found->storeId);
    _office->stock.set(found->storeId, *branch, found->id, variant, quantity);
    transaction.commit();
}

// 0 means an unknown product, branch or variant as well as an empty shelf; a caller that must tell
// them apart has to check the uuids itself.
qint64 BackOfficeServer::stock(const QString& branchUuid, const QString& productUuid,
                               const QString& variantUuid) const {
    const std::optional<ProductRef> found = _office->catalogue.find(productUuid);
    const std::optional<qint64> branch = _office->branches.branchId(branchUuid);
    if (!found || !branch)
        return 0;
    if (variantUuid.isEmpty())
        return _office->stock.quantity(*branch, found->id);
    const std::optional<qint64> variant = _office->catalogue.variantOf(found->id, variantUuid);
    return variant ? _office->stock.quantity(*branch, found->id, *variant) : 0;
}

void BackOfficeServer::updateProductPrice(const QString& productUuid, qint64 price) {
    _office->catalogue.setPrice(productUuid, price);
}

void BackOfficeServer::deleteProduct(const QString& productUuid) {
    _office->catalogue.remove(productUuid);
}

BackOfficeServer::DemoAccount BackOfficeServer::seedDemo(const QString& email,
                                                         const QString& password) {
    // The namespace is needed: inside the class the plain name would find this method instead of
    // the free function. The password is returned only when the account was newly created, since
    // an existing account may have another one.
    const DemoSeed seeded = backoffice::seedDemo(*_office, email, password);
    return {email, seeded.created ? password : QString(), seeded.storeUuid};
}

void BackOfficeServer::seedProducts(const QString& storeUuid, int count) {
    if (const std::optional<qint64> store = _office->accounts.storeId(storeUuid))
        backoffice::seedProducts(*_office, *store, count);
}

QList<CashSessionRow> BackOfficeServer::cashSessions(const QString& storeUuid,
                                                     const QString& day) const {
    // An unknown store gives an empty list, the same answer as a day without sessions.
    const std::optional<qint64> store = _office->accounts.storeId(storeUuid);
    return store ? backoffice::cashSessions(_office->database, *store, day, std::nullopt)
                 : QList<CashSessionRow>();
}

int BackOfficeServer::recordedOperationCount(const QString& operationUuid) const {
    return _office->operations.recordedCount(operationUuid);
}

// Acts on the hooks object that start() gave to the front, so it affects requests arriving over
// HTTP, not direct calls on this class.
void BackOfficeServer::failNextRequests(int count, int status) {
    _office->hooks.failNext(count, status);
}

void BackOfficeServer::delayAnswers(int milliseconds) {
    _office->hooks.delay(milliseconds);
}

void BackOfficeServer::dropConnectionAfterCommit(int count) {
    _office->hooks.dropAfterCommit(count);
}

void BackOfficeServer::expireAccessTokens() {
    _office->sessions.expireAccessTokens();
}

} // namespace kavenori::backoffice
