// Cash sessions: opened with a float, closed with the cash counted. The open
// session is remembered under pos_open_session, through sign-out and restarts.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "queued_operations.h"
#include "selling_rules.h"

#include "core/operations.h"

#include <QPointer>

namespace kavenori {

QCoro::Task<> PosHomeState::_openSession() {
    // Taken before the first co_await: the screen may be destroyed while the dialog is open, and
    // then a QPointer reads as null where a plain this would dangle.
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> float_ =
        co_await dialogs->askCashAmount(openingRequest(_language));
    // self is tested before the members below are used; a dialog that ends without an amount
    // queues nothing.
    if (!self || !float_)
        co_return;
    co_await _record(queueSessionOpening(_repository(), _branch, _register, amountOf(*float_, 0)),
                     texts::cashSessionOpened);
}

QCoro::Task<> PosHomeState::_closeSession() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<Preferences> prefs = _services.stores.preferences;
    // Looked up before the dialog, so that without an open session the cashier gets a message
    // instead of being asked to count.
    const std::optional<QString> session = co_await openCashSessionUuid(prefs);
    if (!self)
        co_return;
    if (!session) {
        _message(t(texts::noOpenSession));
        co_return;
    }
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> counted =
        co_await dialogs->askCashAmount(closingRequest(_language));
    if (!self || !counted)
        co_return;
    // Closes the session found before the count; it is not looked up again.
    co_await _record(
        queueSessionClosing(_repository(), _branch, _register, *session, amountOf(*counted, 0)),
        texts::sessionCloseQueuedForSync);
}

} // namespace kavenori
