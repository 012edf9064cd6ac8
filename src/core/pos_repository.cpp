#include "pos_repository.h"

#include "json_read.h"
#include "store_keys.h"

namespace kavenori {

namespace {

// The cached bootstrap in the bootstrap's own shape, less the cursor. (Built
// outside the coroutine: GCC 12 miscompiles braced lists in coroutine bodies.)
QJsonObject cachedBootstrapRecord(const QJsonValue& products, const QJsonValue& branch,
                                  const QJsonValue& register_, const QJsonValue& cashiers) {
    const QJsonValue null(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("products"), json::list(products)},
                       {QStringLiteral("branch"), branch.isObject() ? branch : null},
                       {QStringLiteral("register"), register_.isObject() ? register_ : null},
                       {QStringLiteral("cashiers"), json::list(cashiers)}};
}

} // namespace

PosRepository::PosRepository(QString apiBaseUrl, LocalStores stores, QObject* parent)
    : QObject(parent), _apiBaseUrl(std::move(apiBaseUrl)), _secureStorage(std::move(stores.secure)),
      _prefs(std::move(stores.preferences)) {}

PosRepository::~PosRepository() = default;

QCoro::Task<std::optional<QJsonObject>> PosRepository::restore() {
    const std::optional<QString> token = co_await _secureStorage->read(keys::accessToken);
    if (!token)
        co_return std::nullopt;
    co_return (co_await _prefs->read(keys::identity)).toObject();
}

QCoro::Task<std::optional<QString>> PosRepository::pin() {
    const QJsonObject identity = (co_await _prefs->read(keys::identity)).toObject();
    const std::optional<QString> uuid = json::uuidOf(identity);
    if (!uuid)
        co_return std::nullopt;
    co_return co_await _secureStorage->read(keys::offlinePin(*uuid));
}

QCoro::Task<QJsonObject> PosRepository::cachedBootstrap() {
    const QJsonValue products = co_await _prefs->read(keys::catalogue);
    const QJsonValue branch = co_await _prefs->read(keys::branch);
    const QJsonValue register_ = co_await _prefs->read(keys::register_);
    const QJsonValue cashiers = co_await _prefs->read(keys::cashiers);
    co_return cachedBootstrapRecord(products, branch, register_, cashiers);
}

QCoro::Task<bool> PosRepository::activated() {
    co_return (co_await _prefs->read(keys::activated)).toBool(false);
}

QCoro::Task<QJsonArray> PosRepository::pendingOperations() {
    co_return (co_await _prefs->readOutbox()).operations;
}

} // namespace kavenori
