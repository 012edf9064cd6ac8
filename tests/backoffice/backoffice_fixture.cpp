/*
 * Starts a back office in this process, seeds it through the server's own helpers, and turns a
 * test's calls into real HTTP requests. The constructor does the seeding and stops at the first
 * failed start, so the public ids mean something only once started() is true. Sign-in, get, post
 * and upload end in call(), which sends one request and waits for its answer. Operations are built
 * separately as plain JSON by operation(), sale() and saleReturn(), and reach the server only when
 * a test passes them to upload(). On PostgreSQL the database is borrowed for the life of the
 * fixture and handed back after the server has stopped.
 */
#include "backoffice_fixture.h"

#include "postgres_databases.h"

#include "backoffice/testing/test_hook_routes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUuid>

namespace kavenori::backoffice::testing {

namespace {

// The bare 36-character form, without Qt's default braces, is what goes into paths and JSON. It
// also serves as the random password.
QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// M carries no price of its own, while L has 1400 against the product's 1200, so tests have both
// kinds of variant at hand. The order M, then L is the one in which the variants are sent.
QJsonObject variableFields() {
    const auto variant = [](const QString& size, const QString& barcode) {
        return QJsonObject{{QStringLiteral("sku"), QStringLiteral("TS-") + size},
                           {QStringLiteral("barcode"), barcode},
                           {QStringLiteral("size"), size},
                           {QStringLiteral("color"), QStringLiteral("Noir")}};
    };
    QJsonObject large = variant(QStringLiteral("L"), QStringLiteral("6130000000022"));
    large.insert(QStringLiteral("price"), 1400);
    return {{QStringLiteral("titleFr"), QStringLiteral("T-shirt")},
            {QStringLiteral("titleAr"), QStringLiteral("قميص")},
            {QStringLiteral("titleEn"), QStringLiteral("T-shirt")},
            {QStringLiteral("sku"), QStringLiteral("TS")},
            {QStringLiteral("barcode"), QStringLiteral("6130000000015")},
            {QStringLiteral("price"), 1200},
            {QStringLiteral("variants"),
             QJsonArray{variant(QStringLiteral("M"), QStringLiteral("6130000000039")), large}}};
}

} // namespace

// The text carries no zone: the clock reading of `moment` is written as it is. A caller must pass
// local time, since a UTC moment would come out as the UTC hour.
QString registerTimestamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// The ":memory:" path is also the mark the constructor looks for before it moves a test to
// PostgreSQL. A test that sets a path of its own keeps that path, even when a PostgreSQL server is
// there.
ServerOptions BackOfficeFixture::testOptions() {
    ServerOptions options = ServerOptions::inProcess(QStringLiteral(":memory:"));
    options.extraRoutes = addTestHookRoutes;
    return options;
}

// The options are copied because the path may be replaced. The steps follow what each helper
// needs: stores before the membership and branches, branches before their cashiers, and products
// before their variants can be read.
BackOfficeFixture::BackOfficeFixture(const ServerOptions& options)
    : email(QStringLiteral("caissier@example.dz")), password(newUuid()) {
    ServerOptions chosen = options;
    if (chosen.databasePath == u":memory:" && postgresForTests()) {
        _postgresDatabase = newPostgresDatabase();
        chosen.databasePath = _postgresDatabase;
    }
    // An early return leaves the ids empty, and started() tells of it through the error text
    // alone. Tests check it before using anything else.
    if (!server.start(chosen, &_startError))
        return;
    const QString user = server.createUser(email, password, QStringLiteral("Samia"));
    store = server.createStore(QStringLiteral("Boutique"));
    otherStore = server.createStore(QStringLiteral("Autre boutique"));
    server.addMembership(user, store, QStringLiteral("settings"));
    branch = server.createBranch(store, QStringLiteral("Alger"), QStringLiteral("ALG"));
    secondBranch = server.createBranch(store, QStringLiteral("Oran"), QStringLiteral("ORN"),
                                       QStringLiteral("Boulevard de la Soummam"));
    foreignBranch = server.createBranch(otherStore, QStringLiteral("Blida"), QStringLiteral("BLI"));
    server.createCashier(branch, QStringLiteral("Amine"));
    server.createCashier(secondBranch, QStringLiteral("Lina"));
    simpleProduct = server.createProduct(
        store, {{QStringLiteral("titleFr"), QStringLiteral("Café moulu 250 g")},
                {QStringLiteral("titleAr"), QStringLiteral("قهوة مطحونة 250 غ")},
                {QStringLiteral("titleEn"), QStringLiteral("Ground coffee 250 g")},
                {QStringLiteral("sku"), QStringLiteral("CAF-250")},
                {QStringLiteral("barcode"), QStringLiteral("6130000000008")},
                {QStringLiteral("price"), 450}});
    variableProduct = server.createProduct(store, variableFields());
    // createProduct() gives back the product's uuid only, so those of the variants are read from
    // the product as `branch` sees it, and are told apart by position.
    const QJsonArray variants =
        server.product(variableProduct, branch).value(QStringLiteral("variants")).toArray();
    firstVariant = variants.at(0).toObject().value(QStringLiteral("uuid")).toString();
    secondVariant = variants.at(1).toObject().value(QStringLiteral("uuid")).toString();
}

// The server must stop first. Handing the database back ends its connections and empties its
// tables, which must not happen under a running server. Leaving the stop to the member's own
// destructor would be too late, as that runs after this body.
BackOfficeFixture::~BackOfficeFixture() {
    server.stop();
    if (!_postgresDatabase.isEmpty())
        releasePostgresDatabase(_postgresDatabase);
}

// A refused sign-in has no such key in its answer, so the chain of lookups ends in an empty text
// instead of failing.
QString BackOfficeFixture::signIn() {
    return login(email, password).data().value(QStringLiteral("accessToken")).toString();
}

Answer BackOfficeFixture::login(const QString& withEmail, const QString& withPassword) {
    return post(QStringLiteral("/auth/login"),
                {{QStringLiteral("email"), withEmail}, {QStringLiteral("password"), withPassword}});
}

// Two limits apply: `timeoutMs`, when above zero, is the transfer timeout of Qt, and the wait
// below ends after 20 seconds in any case. `authorization` is the whole header value, with its
// scheme.
Answer BackOfficeFixture::call(const QByteArray& method, const QString& path,
                               const QByteArray& body, const QByteArray& authorization,
                               int timeoutMs) {
    QNetworkRequest request(QUrl(server.baseUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    // As the register does; the network layer would send the system's language otherwise.
    request.setRawHeader(QByteArrayLiteral("Accept-Language"), QByteArrayLiteral("fr"));
    if (!authorization.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), authorization);
    if (timeoutMs > 0)
        request.setTransferTimeout(timeoutMs);
    // setCaCertificates() replaces the default list, so this request accepts the server's own CA
    // and none of the system's.
    if (!server.caCertificatePath().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslCertificate::fromPath(server.caCertificatePath()));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = _network.sendCustomRequest(request, method, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Answer answer;
    // Waiting on the spy runs the event loop, which the transfer needs to advance. A reply that is
    // finished already is checked first, as its signal would never come again.
    if (!reply->isFinished() && !finished.wait(20000)) {
        reply->abort();
        answer.error = QNetworkReply::TimeoutError;
    } else {
        // Without an HTTP answer the attribute is invalid and becomes 0. A 4xx or 5xx answer fills
        // both status and error, so tests compare the status.
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = reply->error();
        // An aborted reply, as after the transfer timeout, is closed and cannot be read. A body
        // that is not a JSON object leaves `body` empty.
        if (reply->isOpen())
            answer.body = QJsonDocument::fromJson(reply->readAll()).object();
    }
    reply->deleteLater();
    return answer;
}

// The header goes out even with an empty token, as "Bearer " alone. post() leaves it out in that
// case, because signing in happens before there is a token.
Answer BackOfficeFixture::get(const QString& path, const QString& token) {
    return call(QByteArrayLiteral("GET"), path, {}, "Bearer " + token.toUtf8());
}

Answer BackOfficeFixture::post(const QString& path, const QJsonObject& body, const QString& token) {
    return call(QByteArrayLiteral("POST"), path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                token.isEmpty() ? QByteArray() : "Bearer " + token.toUtf8());
}

QString BackOfficeFixture::origin() const {
    QString base = server.baseUrl();
    return base.left(base.size() - int(std::char_traits<char>::length("/api/v1")));
}

// posPath("changes", "branchUuid=B") gives "/pos/changes?storeUuid=S&branchUuid=B". The extra part
// is added as written, so the caller encodes what needs it.
QString BackOfficeFixture::posPath(const QString& route, const QString& extraQuery) const {
    QString path = QStringLiteral("/pos/%1?storeUuid=%2").arg(route, store);
    if (!extraQuery.isEmpty())
        path += u'&' + extraQuery;
    return path;
}

// Each call makes a new uuid, so two calls with one payload are two operations. To send a
// duplicate, upload the same object twice. The store stays `store` even when `onBranch` belongs to
// another one.
QJsonObject BackOfficeFixture::operation(const QString& type, const QJsonObject& payload,
                                         const QString& onBranch) const {
    const QString where = onBranch.isEmpty() ? branch : onBranch;
    return {{QStringLiteral("storeUuid"), store},
            {QStringLiteral("uuid"), newUuid()},
            {QStringLiteral("type"), type},
            {QStringLiteral("branchUuid"), where},
            {QStringLiteral("registerUuid"), server.registerOf(where)},
            {QStringLiteral("cashierUuid"), QJsonValue::Null},
            {QStringLiteral("occurredAt"), registerTimestamp(QDateTime::currentDateTime())},
            {QStringLiteral("payload"), payload}};
}

// Two of a product at 450 with a discount of 100 start at -100, add 900, and give one cash payment
// of 800. The unit prices are sent undiscounted, with the discount beside them.
QJsonObject BackOfficeFixture::sale(const QList<SaleLine>& lines, qint64 discount) const {
    QJsonArray items;
    qint64 total = -discount;
    for (const SaleLine& line : lines) {
        QJsonObject item{{QStringLiteral("lineUuid"), newUuid()},
                         {QStringLiteral("productUuid"), line.product},
                         {QStringLiteral("quantity"), line.quantity},
                         {QStringLiteral("unitPrice"), line.unitPrice}};
        // A simple product's line has no variantUuid key at all, rather than an empty one.
        if (!line.variant.isEmpty())
            item.insert(QStringLiteral("variantUuid"), line.variant);
        items.append(item);
        total += line.quantity * line.unitPrice;
    }
    return operation(QStringLiteral("sale"),
                     {{QStringLiteral("items"), items},
                      {QStringLiteral("payments"),
                       QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                              {QStringLiteral("amount"), total}}}},
                      {QStringLiteral("discountTotal"), discount}});
}

// Returns are made at the register of `branch`, since no other branch is passed on. `saleItemUuid`
// names the sold line, so a test needs it before it can build the return.
QJsonObject BackOfficeFixture::saleReturn(const QString& saleUuid, const QString& saleItemUuid,
                                          qint64 quantity) const {
    return operation(QStringLiteral("return"),
                     {{QStringLiteral("saleUuid"), saleUuid},
                      {QStringLiteral("refundMethod"), QStringLiteral("CASH")},
                      {QStringLiteral("items"),
                       QJsonArray{QJsonObject{{QStringLiteral("saleItemUuid"), saleItemUuid},
                                              {QStringLiteral("quantity"), quantity}}}}});
}

Answer BackOfficeFixture::upload(const QJsonArray& operations, const QString& token) {
    return post(posPath(QStringLiteral("operations")), {{QStringLiteral("operations"), operations}},
                token);
}

} // namespace kavenori::backoffice::testing
