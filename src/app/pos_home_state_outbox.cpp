// The list of operations and alerts, and setting a rejected operation aside.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "outbox_listing.h"

#include <QPointer>

#include <stdexcept>

namespace kavenori {

namespace {

// Sets the operation aside, or fails with the text that says why nothing was.
QCoro::Task<bool> setAsideOrExplain(std::shared_ptr<PosRepository> repository, QString uuid,
                                    QJsonObject member, QString nothingSetAside) {
    // Awaited in a declaration, never in a condition (README, notes on coroutines).
    const bool setAside = co_await repository->setAside(std::move(uuid), std::move(member));
    if (!setAside)
        throw std::runtime_error(nothingSetAside.toStdString());
    co_return true;
}

} // namespace

QCoro::Task<> PosHomeState::_showOutbox() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosRepository> repo = _repository();
    const QJsonArray outbox = co_await repo->pendingOperations();
    const QJsonArray alerts = co_await repo->syncAlerts();
    const QJsonArray setAside = co_await repo->setAsideOperations();
    if (!self)
        co_return;
    const OutboxListing listing =
        outboxListing(_language, outbox, alerts, setAside, _canAdjustStock());
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<int> chosen = co_await dialogs->chooseFromOutbox(listing);
    if (!self || !chosen || *chosen < 0 || *chosen >= listing.entries.size())
        co_return;
    const OutboxEntry entry = listing.entries.at(*chosen);
    if (!entry.canSetAside)
        co_return;
    const bool confirmed = co_await dialogs->askConfirmation(setAsideConfirmation(_language));
    if (!self || !confirmed || !_canAdjustStock())
        co_return;
    co_await _record(setAsideOrExplain(repo, entry.uuid, _identity.value_or(QJsonObject()),
                                       t(texts::operationNoLongerRejected)),
                     texts::operationSetAside);
}

} // namespace kavenori
