// The screen's work with the back office: the synchronisation pass, loading the
// branches with the bootstrap, creating a branch, signing out.

#include "pos_home_state.h"

#include "alert_messages.h"
#include "dialog_requests.h"

#include "core/branch_choice.h"
#include "core/json_read.h"

#include <QCoroFuture>
#include <QPointer>

namespace kavenori {

namespace {

// The branch a load asks for: the one named, else the current one's, else none.
// Built outside the coroutine (see the README's notes on coroutines).
std::optional<QString> wantedBranch(const std::optional<QString>& named,
                                    const std::optional<QJsonObject>& current) {
    if (named)
        return named;
    if (current)
        return json::uuidText(QJsonValue(*current));
    return std::nullopt;
}

// None for an empty text. Built outside the coroutine.
std::optional<QString> unlessEmpty(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QCoro::Task<> PosHomeState::_sync() {
    co_await _passes.request();
}

QCoro::Task<> PosHomeState::_syncPass() {
    if (_signingIn || _locked || !_identity || !_activated)
        co_return;
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    bool reached = false;
    std::shared_ptr<const Catalogue> catalogue;
    PendingCount::Reading pending;
    QJsonArray alerts;
    try {
        co_await repo->sync();
        co_await repo->pullChanges();
        const CachedBootstrap cached = co_await repo->cachedBootstrap();
        if (!self)
            co_return;
        catalogue = co_await catalogueFor(cached.products, _catalogue);
        if (!self)
            co_return;
        alerts = co_await repo->syncAlerts();
        if (!self)
            co_return;
        // Read last, with nothing awaited before the screen takes it: an operation
        // recorded meanwhile is counted.
        pending = co_await _pending.read(repo);
        reached = true;
    } catch (const std::exception&) {
        // Background work fails quietly: the header shows the register offline.
    }
    if (!self)
        co_return;
    if (!reached) {
        _online = false;
        emit changed(Change::Header);
        co_return;
    }
    const bool catalogueChanged = !catalogue->sameContent(*_catalogue);
    takeCatalogue(std::move(catalogue));
    _pending.take(pending);
    _online = true;
    for (const QJsonValue& value : alerts) {
        const QString uuid = json::uuidText(value);
        if (_seenAlerts.contains(uuid))
            continue;
        _seenAlerts.insert(uuid); // one alert per pass; the next one waits for the next pass
        _message(alertMessage(_language, value.toObject()));
        break;
    }
    emit changed(catalogueChanged ? Change::Header | Change::Catalogue : Changes(Change::Header));
}

QCoro::Task<> PosHomeState::_loadBranchesAndBootstrap(std::optional<QString> branchUuid) {
    if (!_storeUuid)
        co_return;
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    const QString storeUuid = *_storeUuid;
    const auto requestPersistentStorage = _services.requestPersistentStorage;
    const std::optional<QString> wanted = wantedBranch(branchUuid, _branch);
    bool loaded = false;
    QJsonArray branches;
    CachedBootstrap stored;
    std::shared_ptr<const Catalogue> catalogue;
    bool persistent = true;
    PendingCount::Reading pending;
    try {
        branches = co_await repo->branches(storeUuid);
        if (!branches.isEmpty()) {
            // What was stored, the products as the store holds them: kept once.
            stored =
                co_await repo->bootstrap(storeUuid, json::uuidText(branchToLoad(branches, wanted)));
            if (!self)
                co_return;
            catalogue = co_await catalogueFor(stored.products, _catalogue);
            persistent = co_await requestPersistentStorage();
            if (!self)
                co_return;
            pending = co_await _pending.read(repo);
            loaded = true;
        }
    } catch (const std::exception&) {
        // Offline or refused: the cached data stays (below).
    }
    if (!self)
        co_return;
    if (!loaded) {
        co_await _fallBackToCache();
        co_return;
    }
    _branches = branches;
    _branch = json::record(stored.branch);
    _register = json::record(stored.register_);
    takeCatalogue(std::move(catalogue));
    _pending.take(pending);
    _activated = true;
    _persistentStorage = persistent;
    _online = true;
    _locked = false;
    emit changed();
    co_await _sync();
}

QCoro::Task<> PosHomeState::_fallBackToCache() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    std::shared_ptr<const Catalogue> catalogue;
    PendingCount::Reading pending;
    try {
        // While the start's restore reads and indexes the cached catalogue, it
        // brings it: reading it a second time would only slow it down.
        if (!_catalogueLoading) {
            const ProductRecords products = co_await repo->cachedCatalogue();
            if (!self)
                co_return;
            catalogue = co_await catalogueFor(products, _catalogue);
            if (!self)
                co_return;
        }
        pending = co_await _pending.read(repo); // last: a sale made meanwhile counts
    } catch (const std::exception&) {
        // The stores could not be read either: what the screen holds stays.
        if (self) {
            _online = false;
            emit changed(Change::Header);
        }
        co_return;
    }
    // Signed out meanwhile: the emptied screen stays empty.
    if (!self || !_identity)
        co_return;
    if (_branches.isEmpty() && _branch)
        _branches.append(*_branch);
    if (catalogue)
        takeCatalogue(std::move(catalogue));
    _pending.take(pending);
    _online = false;
    _activated = _branch.has_value() && _register.has_value();
    emit changed();
}

QCoro::Task<> PosHomeState::_showCreateBranch() {
    const QPointer<PosHomeState> self(this);
    const std::optional<NewBranchFields> fields =
        co_await _services.dialogs->askNewBranch(newBranchTexts(_language));
    if (!self || !fields)
        co_return;
    const QString name = fields->name.trimmed();
    const QString code = fields->code.trimmed();
    const QString address = fields->address.trimmed();
    if (name.isEmpty() || code.isEmpty() || !_storeUuid)
        co_return;
    const std::shared_ptr<PosRepository> repo = _repository();
    std::optional<QString> failure;
    try {
        co_await repo->createBranch(*_storeUuid, name, code, unlessEmpty(address));
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        _message(*failure);
        co_return;
    }
    co_await _loadBranchesAndBootstrap();
    if (self)
        _message(t(texts::branchCreated));
}

QCoro::Task<> PosHomeState::_logout() {
    const QPointer<PosHomeState> self(this);
    const std::shared_ptr<PosRepository> repo = _repository();
    co_await repo->logout();
    if (!self)
        co_return;
    _identity.reset();
    _activated = false;
    _locked = false;
    _cart.clear();
    takeCatalogue(Catalogue::empty());
    emit changed();
}

} // namespace kavenori
