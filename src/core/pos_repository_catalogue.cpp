// The repository's catalogue side: branches, the bootstrap and the incremental pull.

#include "pos_repository.h"

#include "bad_answer.h"
#include "json_read.h"
#include "products_answer.h"
#include "store_keys.h"

#include <QCoroFuture>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace kavenori {

namespace {

// Requests and store changes are built outside the coroutines: GCC 12 miscompiles
// braced initialiser lists and capturing lambdas inside coroutine bodies.

HttpRequest getRequest(const QString& path, const QList<std::pair<QString, QString>>& query) {
    HttpRequest request;
    request.path = path;
    request.query = query;
    return request;
}

HttpRequest branchesRequest(const QString& storeUuid) {
    return getRequest(QStringLiteral("/pos/branches"), {{QStringLiteral("storeUuid"), storeUuid}});
}

// The cursor goes only when there is one.
HttpRequest changesRequest(const QString& storeUuid, const QString& branchUuid,
                           const QString& cursor) {
    QList<std::pair<QString, QString>> query{{QStringLiteral("storeUuid"), storeUuid},
                                             {QStringLiteral("branchUuid"), branchUuid}};
    if (!cursor.isEmpty())
        query.append({QStringLiteral("cursor"), cursor});
    HttpRequest request = getRequest(QStringLiteral("/pos/changes"), query);
    request.undecodedAnswer = true; // read by readProductsAnswer
    return request;
}

HttpRequest createBranchRequest(const QString& storeUuid, const QString& name, const QString& code,
                                const std::optional<QString>& address) {
    QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("code"), code}};
    if (address)
        body.insert(QStringLiteral("address"), *address);
    HttpRequest request;
    request.method = "POST";
    // The store travels in the path's own query text, as it stands.
    request.path = QStringLiteral("/pos/branches?storeUuid=") + storeUuid;
    request.body = body;
    return request;
}

QJsonObject payloadObject(const HttpResponse& response) {
    const QJsonValue payload = payloadOf(response);
    if (!payload.isObject())
        throw BadAnswer(QStringLiteral("no data object"));
    return payload.toObject();
}

// A list member of a payload: absent or null reads as empty, anything else but a list fails.
QJsonArray listMember(const QJsonObject& payload, const QString& name) {
    const QJsonValue value = payload.value(name);
    if (!json::present(value))
        return {};
    if (!value.isArray())
        throw BadAnswer(name + QStringLiteral(" is not a list"));
    return value.toArray();
}

QJsonArray listOfRecords(const QJsonObject& payload, const QString& name) {
    const QJsonArray list = listMember(payload, name);
    for (const QJsonValue& element : list) {
        if (!element.isObject())
            throw BadAnswer(name + QStringLiteral(" holds something that is not a record"));
    }
    return list;
}

// A record member: absent or null reads as null, anything else but a record fails.
QJsonValue recordOrNull(const QJsonObject& payload, const QString& name) {
    const QJsonValue value = payload.value(name);
    if (!json::present(value))
        return QJsonValue(QJsonValue::Null);
    if (!value.isObject())
        throw BadAnswer(name + QStringLiteral(" is not a record"));
    return value;
}

// The cursor's text: a number in its decimal form; none when absent or null.
std::optional<QString> cursorOf(const QJsonObject& payload) {
    const QJsonValue cursor = payload.value(QStringLiteral("cursor"));
    if (!json::present(cursor))
        return std::nullopt;
    if (!cursor.isString() && !cursor.isDouble())
        throw BadAnswer(QStringLiteral("the cursor is neither a text nor a number"));
    return json::textForm(cursor);
}

// An answer with products, read on a worker thread: 100,000 products take most of
// a second.
QFuture<ProductsAnswer> productsAnswerOffThread(QByteArray body) {
    return QtConcurrent::run(
        [body = std::move(body)]() mutable { return readProductsAnswer(std::move(body)); });
}

// The answer, when it can be used. (Checked on the caller's thread: an exception
// thrown on the pool reaches the caller as another type.)
const ProductsAnswer& usable(const ProductsAnswer& answer) {
    if (!answer.unusable.isEmpty())
        throw BadAnswer(answer.unusable);
    return answer;
}

HttpRequest bootstrapRequest(const QString& storeUuid, const QString& branchUuid) {
    HttpRequest request =
        getRequest(QStringLiteral("/pos/bootstrap"), {{QStringLiteral("storeUuid"), storeUuid},
                                                      {QStringLiteral("branchUuid"), branchUuid}});
    request.undecodedAnswer = true; // read by readProductsAnswer
    return request;
}

// What a bootstrap stores, as cachedBootstrap() reads it back.
CachedBootstrap storedBootstrap(const ProductsAnswer& answer) {
    CachedBootstrap stored;
    stored.products = answer.products;
    stored.branch = recordOrNull(answer.payload, QStringLiteral("branch"));
    stored.register_ = recordOrNull(answer.payload, QStringLiteral("register"));
    stored.cashiers = listMember(answer.payload, QStringLiteral("cashiers"));
    stored.cursor = cursorOf(answer.payload).value_or(QString());
    return stored;
}

QList<Preferences::Change> bootstrapChanges(const CachedBootstrap& stored) {
    QList<Preferences::Change> changes;
    changes.append({keys::catalogue, stored.products});
    changes.append({keys::branch, stored.branch});
    changes.append({keys::register_, stored.register_});
    changes.append({keys::cashiers, stored.cashiers});
    changes.append({keys::cursor, stored.cursor});
    changes.append({keys::activated, true});
    return changes;
}

// The catalogue with the changes of a pull: a changed product replaces the
// record under its uuid in place, a new one goes to the end, then deletions go.
// A later stored record under a uuid already seen takes the earlier one's place.
ProductRecords mergedCatalogue(const ProductRecords& stored, const ProductRecords& changed,
                               const QJsonArray& deleted) {
    if (changed.isEmpty() && deleted.isEmpty())
        return stored;
    // The usual pass: changes only, applied beside the stored records' text.
    if (deleted.isEmpty()) {
        if (std::optional<ProductRecords> merged = stored.withRecords(changed))
            return *merged;
    }
    // Where each position of the merged list takes its record from: the stored
    // list (a position >= 0) or the changes (-1 - their position).
    QList<qsizetype> sources;
    sources.reserve(stored.size() + changed.size());
    // Keyed by the uuids' text as the lists hold it: no string is made per record.
    QHash<QByteArrayView, qsizetype> positions;
    positions.reserve(stored.size() + changed.size());
    QSet<qsizetype> removed;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        sources.append(i);
        const QByteArrayView key = stored.uuidText(i);
        if (key.isEmpty())
            continue;
        const auto known = positions.constFind(key);
        if (known == positions.cend()) {
            positions.insert(key, i);
        } else {
            sources[*known] = i;
            removed.insert(i);
        }
    }
    for (qsizetype j = 0; j < changed.size(); ++j) {
        const QByteArrayView key = changed.uuidText(j);
        const auto known = positions.constFind(key);
        if (known != positions.cend()) {
            sources[*known] = -1 - j;
        } else {
            positions.insert(key, sources.size());
            sources.append(-1 - j);
        }
    }
    for (const QJsonValue& uuid : deleted) {
        const QByteArray key = json::idText(uuid).toUtf8();
        const auto known = positions.constFind(QByteArrayView(key));
        if (known != positions.cend())
            removed.insert(*known);
    }
    ProductRecords::Builder merged(stored.textBytes() + changed.textBytes());
    QList<qsizetype> changedPositions;
    for (qsizetype at = 0; at < sources.size(); ++at) {
        if (!removed.isEmpty() && removed.contains(at))
            continue;
        const qsizetype source = sources.at(at);
        if (source >= 0) {
            merged.append(stored, source);
        } else {
            merged.append(changed, -1 - source);
            changedPositions.append(at);
        }
    }
    // Without removals every record keeps its position: what changed is known, so
    // that what is built from the records (the screen's indexes) follows only that.
    if (removed.isEmpty())
        merged.madeFrom(stored, std::move(changedPositions));
    return merged.take();
}

// What a pull answer brings, checked.
struct PullAnswer {
    ProductRecords changed;
    QJsonArray deleted;
    std::optional<QString> cursor;
};

PullAnswer pullAnswerOf(const ProductsAnswer& answer) {
    for (qsizetype i = 0; i < answer.products.size(); ++i) {
        if (!answer.products.isRecord(i))
            throw BadAnswer(QStringLiteral("products holds something that is not a record"));
    }
    return {answer.products, listMember(answer.payload, QStringLiteral("deletedProductUuids")),
            cursorOf(answer.payload)};
}

// The merge walks the whole catalogue: it runs on a worker thread, off the screen's.
QFuture<ProductRecords> mergedOffThread(const ProductRecords& catalogue, const PullAnswer& answer) {
    return QtConcurrent::run(
        [catalogue, answer] { return mergedCatalogue(catalogue, answer.changed, answer.deleted); });
}

QList<Preferences::Change> pulledChanges(const std::optional<ProductRecords>& merged,
                                         const std::optional<QString>& cursor) {
    QList<Preferences::Change> changes;
    if (merged)
        changes.append({keys::catalogue, *merged});
    if (cursor)
        changes.append({keys::cursor, *cursor});
    return changes;
}

} // namespace

QCoro::Task<CachedBootstrap> PosRepository::bootstrap(QString storeUuid, QString branchUuid) {
    HttpResponse response = co_await _send(bootstrapRequest(storeUuid, branchUuid));
    const ProductsAnswer answer = co_await productsAnswerOffThread(std::move(response.body));
    const CachedBootstrap stored = storedBootstrap(usable(answer));
    co_await _prefs->write(bootstrapChanges(stored));
    co_return stored;
}

QCoro::Task<QJsonArray> PosRepository::branches(QString storeUuid) {
    const HttpResponse response = co_await _send(branchesRequest(storeUuid));
    const QJsonObject payload = payloadObject(response);
    if (!payload.value(QStringLiteral("branches")).isArray())
        throw BadAnswer(QStringLiteral("branches is not a list"));
    co_return listOfRecords(payload, QStringLiteral("branches"));
}

QCoro::Task<QJsonObject> PosRepository::createBranch(QString storeUuid, QString name, QString code,
                                                     std::optional<QString> address) {
    const HttpResponse response =
        co_await _send(createBranchRequest(storeUuid, name, code, address));
    const QJsonValue branch = payloadObject(response).value(QStringLiteral("branch"));
    if (!branch.isObject())
        throw BadAnswer(QStringLiteral("no branch record"));
    co_return branch.toObject();
}

QCoro::Task<> PosRepository::pullChanges() {
    const std::optional<QJsonObject> identity = co_await restore();
    if (!identity)
        co_return;
    const QJsonValue stores = identity->value(QStringLiteral("stores"));
    if (!stores.isArray())
        throw std::runtime_error("the signed-in identity has no list of stores");
    if (stores.toArray().isEmpty())
        co_return;
    const QString storeUuid = json::uuidText(stores.toArray().first());
    const QString cursor = (co_await _prefs->read(keys::cursor)).toString();
    const QJsonValue branch = co_await _prefs->read(keys::branch);
    if (!branch.isObject())
        co_return; // nothing is pulled before a bootstrap
    const QString branchUuid = json::uuidText(branch);

    HttpResponse response = co_await _send(changesRequest(storeUuid, branchUuid, cursor));
    const ProductsAnswer read = co_await productsAnswerOffThread(std::move(response.body));
    const PullAnswer answer = pullAnswerOf(usable(read));

    std::optional<ProductRecords> merged;
    if (!answer.changed.isEmpty() || !answer.deleted.isEmpty()) {
        const QJsonValue branchNow = co_await _prefs->read(keys::branch);
        if (json::uuidText(branchNow) != branchUuid)
            co_return; // the register switched branch meanwhile: these changes are not its own
        const ProductRecords catalogue = co_await _prefs->readRecords(keys::catalogue);
        merged = co_await mergedOffThread(catalogue, answer);
    }
    // Only a bootstrap replaces the catalogue behind a pull's back, and it always
    // writes the cursor: a cursor other than the one this pull started from means
    // the merged catalogue is out of date. Both keys are in memory: nothing is
    // awaited between this check and the write.
    const QJsonValue cursorNow = co_await _prefs->read(keys::cursor);
    const QJsonValue branchNow = co_await _prefs->read(keys::branch);
    if (cursorNow.toString() != cursor || json::uuidText(branchNow) != branchUuid)
        co_return;
    co_await _prefs->write(pulledChanges(merged, answer.cursor));
}

} // namespace kavenori
