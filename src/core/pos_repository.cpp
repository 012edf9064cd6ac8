/*
 * Answers questions about the register's local state from its two stores, without a request to the
 * back office. The access token and the PIN come from the secure store, the rest from the
 * preferences; restore and pin use both, because the identity record lies in the preferences.
 */
#include "pos_repository.h"

#include "json_read.h"
#include "store_keys.h"

namespace kavenori {

namespace {

// Outside the coroutine: GCC 12 miscompiles conditional expressions that make
// temporaries inside coroutine bodies.
QJsonValue recordOrNull(const QJsonValue& value) {
    // An undefined value, or one of another type, becomes null too, so callers need only tell a
    // record from null.
    return value.isObject() ? value : QJsonValue(QJsonValue::Null);
}

} // namespace

PosRepository::PosRepository(QString apiBaseUrl, LocalStores stores, QObject* parent)
    : QObject(parent), _apiBaseUrl(std::move(apiBaseUrl)), _secureStorage(std::move(stores.secure)),
      _prefs(std::move(stores.preferences)) {}

PosRepository::~PosRepository() = default;

QCoro::Task<std::optional<QJsonObject>> PosRepository::restore() {
    const std::optional<QString> token = co_await _secureStorage->read(keys::accessToken);
    // The token decides: an identity left in the preferences without one does not count as signed
    // in.
    if (!token)
        co_return std::nullopt;
    co_return (co_await _prefs->read(keys::identity)).toObject();
}

QCoro::Task<std::optional<QString>> PosRepository::pin() {
    const QJsonObject identity = (co_await _prefs->read(keys::identity)).toObject();
    const std::optional<QString> uuid = json::uuidOf(identity);
    // The PIN's key is made from the user's uuid, so without one there is nothing to look up.
    if (!uuid)
        co_return std::nullopt;
    co_return co_await _secureStorage->read(keys::offlinePin(*uuid));
}

QCoro::Task<CachedBootstrap> PosRepository::cachedBootstrap() {
    CachedBootstrap cached = co_await cachedBootstrapWithoutProducts();
    cached.products = co_await cachedCatalogue();
    co_return cached;
}

QCoro::Task<ProductRecords> PosRepository::cachedCatalogue() {
    co_return co_await _prefs->readRecords(keys::catalogue);
}

QCoro::Task<CachedBootstrap> PosRepository::cachedBootstrapWithoutProducts() {
    CachedBootstrap cached;
    const QJsonValue branch = co_await _prefs->read(keys::branch);
    const QJsonValue register_ = co_await _prefs->read(keys::register_);
    cached.branch = recordOrNull(branch);
    cached.register_ = recordOrNull(register_);
    cached.cashiers = json::list(co_await _prefs->read(keys::cashiers));
    cached.cursor = (co_await _prefs->read(keys::cursor)).toString();
    co_return cached;
}

QCoro::Task<bool> PosRepository::activated() {
    // A missing key, or a value that is not a boolean, reads as not activated.
    co_return (co_await _prefs->read(keys::activated)).toBool(false);
}

QCoro::Task<QJsonArray> PosRepository::pendingOperations() {
    co_return (co_await _prefs->readOutbox()).operations;
}

} // namespace kavenori
