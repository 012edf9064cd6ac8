// Cash sessions: opened with a float, closed with the cash counted. The open
// session is remembered under pos_open_session, through sign-out and restarts.

#include "pos_home_state.h"

#include "selling_rules.h"

#include "core/detached.h"
#include "core/operations.h"

#include <QPointer>

namespace kavenori {

CashAmountRequest PosHomeState::_openingRequest() const {
    return {t(QStringLiteral("Ouverture de caisse"), QStringLiteral("فتح الصندوق"),
              QStringLiteral("Open cash session")),
            t(QStringLiteral("Fond de caisse (DA)"), QStringLiteral("رصيد بداية الصندوق (دج)"),
              QStringLiteral("Opening cash (DZD)")),
            QStringLiteral("0"),
            t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
            t(QStringLiteral("Ouvrir"), QStringLiteral("فتح"), QStringLiteral("Open"))};
}

CashAmountRequest PosHomeState::_closingRequest() const {
    return {t(QStringLiteral("Clôture de caisse"), QStringLiteral("إغلاق الصندوق"),
              QStringLiteral("Close cash session")),
            t(QStringLiteral("Espèces comptées (DA)"), QStringLiteral("النقد المعدود (دج)"),
              QStringLiteral("Cash counted (DZD)")),
            QString(),
            t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
            t(QStringLiteral("Clôturer"), QStringLiteral("إغلاق"), QStringLiteral("Close"))};
}

QCoro::Task<> PosHomeState::_openSession() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> float_ = co_await dialogs->askCashAmount(_openingRequest());
    if (!self || !float_)
        co_return;
    std::optional<QString> failure;
    PendingCount::Reading pending;
    const std::shared_ptr<PosRepository> repo = _repository();
    try {
        co_await openCashSession(repo, _branch, _register, amountOf(*float_, 0));
        if (!self)
            co_return;
        // Counted from the outbox itself, as after a sale.
        pending = co_await _pending.read(repo);
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        _message(*failure);
        co_return;
    }
    _queued(pending, t(QStringLiteral("Caisse ouverte."), QStringLiteral("تم فتح الصندوق."),
                       QStringLiteral("Cash session opened.")));
}

QCoro::Task<> PosHomeState::_closeSession() {
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<Preferences> prefs = _services.stores.preferences;
    const std::optional<QString> session = co_await openCashSessionUuid(prefs);
    if (!self)
        co_return;
    if (!session) {
        _message(t(QStringLiteral("Aucune session ouverte."),
                   QStringLiteral("لا توجد جلسة مفتوحة."), QStringLiteral("No open session.")));
        co_return;
    }
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::optional<QString> counted = co_await dialogs->askCashAmount(_closingRequest());
    if (!self || !counted)
        co_return;
    std::optional<QString> failure;
    PendingCount::Reading pending;
    const std::shared_ptr<PosRepository> repo = _repository();
    try {
        co_await closeCashSession(repo, _branch, _register, *session, amountOf(*counted, 0));
        if (!self)
            co_return;
        pending = co_await _pending.read(repo); // as after a sale
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        _message(*failure);
        co_return;
    }
    _queued(pending, t(QStringLiteral("Clôture mise en attente de synchronisation."),
                       QStringLiteral("تم حفظ الإغلاق للمزامنة."),
                       QStringLiteral("Session close queued for sync.")));
    detach(_sync(), "the sync pass after a session close");
}

} // namespace kavenori
