/*
 * Fills the screen's state from the local stores, then lets sign-in, sync and recording flows
 * change it, with changed() telling the views what to redraw. start() launches the restore and the
 * periodic timer; view() derives the screen from the fields the restore sets. The coroutines here
 * can outlive the object, so they check a QPointer to it after waiting and before touching its
 * fields. The restore opens the screen first, reads the catalogue behind it, and gives way to a
 * sign-in started meanwhile.
 */
#include "pos_home_state.h"

#include "store_roles.h"
#include "texts.h"

#include "core/detached.h"
#include "core/http_error.h"
#include "core/json_read.h"
#include "core/secure_store.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QPointer>

namespace kavenori {

PosHomeState::PosHomeState(QString apiBaseUrl, PosHomeServices services, QObject* parent)
    : QObject(parent), _apiBaseUrl(std::move(apiBaseUrl)), _services(std::move(services)) {
    _syncTimer.setInterval(syncPeriod);
    connect(&_syncTimer, &QTimer::timeout, this, [this] { detach(_sync(), "the sync pass"); });
}

PosHomeState::~PosHomeState() = default;

// Created on first use and then shared. Flows keep their own shared_ptr, so the repository
// outlives a screen destroyed while they wait.
std::shared_ptr<PosRepository> PosHomeState::_repository() {
    if (!_repo)
        _repo = std::make_shared<PosRepository>(_apiBaseUrl, _services.stores);
    return _repo;
}

void PosHomeState::start() {
    detach(_restore(), "the start-up restore");
    _syncTimer.start();
}

PosView PosHomeState::view() const {
    // The order decides: a restored member with a PIN who is not yet activated gets the lock
    // first, and the activation view only once _locked is cleared.
    if (_locked)
        return PosView::Lock;
    if (!_identity)
        return PosView::SignIn;
    if (!_activated)
        return PosView::Activation;
    return PosView::Selling;
}

void PosHomeState::setLanguage(const QString& code) {
    if (code == _language)
        return;
    _language = code;
    emit changed(Change::Language);
}

QString PosHomeState::t(const ScreenText& text) const {
    return textFor(_language, text);
}

bool PosHomeState::_rtl() const {
    return isRightToLeft(_language);
}

QString PosHomeState::_title(const QJsonObject& product) const {
    return productTitle(_language, product);
}

QString PosHomeState::_money(qint64 amount) const {
    return formatMoney(_language, amount);
}

QString PosHomeState::_readError(const std::exception& failure) {
    // The body's message wins, then the client's description, then the fixed text. A body that is
    // not a JSON object, or has no message, falls through to the last two.
    if (const auto* http = dynamic_cast<const HttpError*>(&failure)) {
        const QJsonDocument body = QJsonDocument::fromJson(http->body());
        const QJsonValue message = body.object().value(QStringLiteral("message"));
        if (body.isObject() && json::present(message)) {
            if (const std::optional<QString> text = json::textForm(message))
                return *text;
            // A message without a plain text form is shown as compact JSON; QJsonDocument holds
            // only an array or an object, hence the two cases.
            const QJsonDocument nested = message.isArray() ? QJsonDocument(message.toArray())
                                                           : QJsonDocument(message.toObject());
            return QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
        }
        if (!http->description().isEmpty())
            return http->description();
        return QStringLiteral("Erreur réseau");
    }
    QString text = QString::fromUtf8(failure.what());
    const qsizetype badState = text.indexOf(QStringLiteral("Bad state: "));
    // The prefix is 11 characters long, so "Bad state: no store" becomes "no store".
    if (badState >= 0)
        text.remove(badState, 11);
    return text;
}

void PosHomeState::_message(const QString& text) {
    _messages.show(text);
}

QCoro::Task<bool> PosHomeState::_record(QCoro::Task<bool> storing, ScreenText saved,
                                        std::optional<Cart> sold) {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    std::optional<QString> failure;
    bool stored = false;
    PendingCount::Reading pending;
    try {
        stored = co_await std::move(storing);
        if (!self)
            co_return false;
        // Read after the storing has finished, so that the count includes the new operation.
        if (stored)
            pending = co_await _pending.read(repo);
    } catch (const std::exception& error) {
        // _readError() is static, so this works even when the screen has gone during the wait; the
        // check below covers both paths.
        failure = _readError(error);
    }
    if (!self)
        co_return false;
    if (failure) {
        _message(*failure);
        co_return false;
    }
    // False without an exception ends silently. A flow that wants a message must throw, as
    // setAsideOrExplain() does.
    if (!stored)
        co_return false;
    _pending.take(pending);
    Changes what = Change::Header;
    if (sold) {
        _cart.removeSold(*sold);
        what |= Change::Cart;
    }
    emit changed(what);
    _message(t(saved));
    // Detached, so the caller learns that the operation is stored without waiting for the pass.
    detach(_sync(), "the sync pass after a recorded operation");
    co_return true;
}

std::optional<QString> PosHomeState::_storeRole() const {
    return storeRole(_identity, _storeUuid);
}

bool PosHomeState::_canManageStore() const {
    return canManageStore(_storeRole());
}

bool PosHomeState::_canAdjustStock() const {
    return canAdjustStock(_storeRole());
}

void PosHomeState::retryPersistentStorage() {
    detach(_askPersistentStorage(), "the persistent-storage request");
}

QCoro::Task<> PosHomeState::_askPersistentStorage() {
    const QPointer<PosHomeState> self(this);
    // The function must be set: calling an empty std::function throws. _persistentStorage stays
    // empty until the first answer, which keeps "not asked yet" apart from a refusal.
    const bool persistent = co_await _services.requestPersistentStorage();
    if (!self)
        co_return;
    _persistentStorage = persistent;
    emit changed(Change::Header);
}

void PosHomeState::setSearchText(const QString& text) {
    if (text == _searchController)
        return;
    _searchController = text;
    emit changed(Change::Search);
}

const QList<int>& PosHomeState::filteredProducts() {
    return _filter.apply(_searchController);
}

void PosHomeState::takeCatalogue(std::shared_ptr<const Catalogue> catalogue) {
    ++_cataloguesTaken;
    _catalogue = std::move(catalogue);
    // The filter must change together with the catalogue: its results are positions in products(),
    // and old positions would point at other products.
    _filter.setCatalogue(_catalogue);
}

QCoro::Task<> PosHomeState::_restoreCatalogue() {
    const QPointer<PosHomeState> self(this);
    // Noted before the first wait. If it is 0 here and 1 after the reads, another flow has set a
    // catalogue and the restored one is dropped.
    const quint64 takenBefore = _cataloguesTaken;
    const ProductRecords products = co_await _repository()->cachedCatalogue();
    if (!self)
        co_return;
    std::shared_ptr<const Catalogue> catalogue = co_await catalogueFor(products, _catalogue);
    if (!self)
        co_return;
    // Cleared even when the restored catalogue is dropped, and before scanDeferredCodes(), which
    // adds nothing while this flag is set.
    _catalogueLoading = false;
    // A sign-in, a load or a sign-out that set the catalogue meanwhile set a newer one.
    if (_cataloguesTaken == takenBefore && !_signInStarted)
        takeCatalogue(std::move(catalogue));
    emit changed(Change::Catalogue);
    scanDeferredCodes();
}

QCoro::Task<> PosHomeState::_restore() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    const CachedBootstrap cached = co_await repo->cachedBootstrapWithoutProducts();
    std::optional<QJsonObject> identity;
    std::optional<QString> pin;
    bool keyringMissing = false;
    try {
        identity = co_await repo->restore();
        pin = co_await repo->pin();
    } catch (const SecureStoreUnavailable&) {
        // Without a keyring nobody is signed in; the sign-in view says what is missing.
        keyringMissing = true;
    }
    if (!self)
        co_return;
    const PendingCount::Reading pending = co_await _pending.read(repo);
    bool activated = false;
    if (identity)
        activated = co_await repo->activated();
    // A sign-in started meanwhile owns the screen's fields now: what was read
    // before it would undo it.
    if (!self || _signInStarted)
        co_return;

    _keyringMissing |= keyringMissing;
    _identity = identity;
    _activated = activated;
    _pin = pin;
    // Without a PIN there is nothing to unlock with, so the screen opens unlocked and an activated
    // member is asked to set one below.
    _locked = identity && pin;
    _branch = json::record(cached.branch);
    _register = json::record(cached.register_);
    _pending.take(pending);
    if (_identity) {
        const QJsonArray stores = json::list(_identity->value(QStringLiteral("stores")));
        if (const std::optional<QJsonValue> first = json::firstOrNull(stores))
            _storeUuid = json::uuidOf(*first); // an empty list leaves it as it was
    }
    // The screen opens now; the catalogue follows behind it.
    _catalogueLoading = true;
    emit changed();
    detach(_restoreCatalogue(), "the stored catalogue's restore");

    if (!_identity)
        co_return;
    if (!_pin && _activated) {
        co_await _setPin();
        if (!self)
            co_return;
    }
    if (!_activated)
        co_return; // the activation screen waits for the user's retry

    co_await _askPersistentStorage();
    if (!self)
        co_return;
    // Comes last, after the PIN and storage steps. A locked screen does not hold it back: the load
    // runs behind the lock view.
    co_await _loadBranchesAndBootstrap();
}

} // namespace kavenori
