// Checkout: the payment dialog, then the sale recorded in the outbox.

#include "pos_home_state.h"

#include "selling_rules.h"

#include "core/detached.h"
#include "core/json_read.h"

#include <QPointer>

namespace kavenori {

PaymentRequest PosHomeState::_paymentRequest(qint64 total) const {
    return {_language,
            total,
            t(QStringLiteral("Paiement"), QStringLiteral("الدفع"), QStringLiteral("Payment")),
            t(QStringLiteral("Espèces"), QStringLiteral("نقداً"), QStringLiteral("Cash")),
            t(QStringLiteral("Carte bancaire externe"), QStringLiteral("بطاقة بنكية خارجية"),
              QStringLiteral("External bank card")),
            t(QStringLiteral("Reste à payer"), QStringLiteral("المبلغ المتبقي"),
              QStringLiteral("Remaining")),
            t(QStringLiteral("Annuler"), QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
            t(QStringLiteral("Confirmer la vente"), QStringLiteral("تأكيد البيع"),
              QStringLiteral("Confirm sale"))};
}

QCoro::Task<> PosHomeState::_checkout() {
    if (!_branch || !_register || _cart.isEmpty())
        co_return;
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::shared_ptr<PosRepository> repo = _repository();
    const std::optional<PaymentAmounts> paid =
        co_await dialogs->askPayment(_paymentRequest(_total()));
    if (!self || !paid)
        co_return;

    // The sale is the cart as it stands when the dialog closes.
    const Cart sold = _cart;
    std::optional<QString> failure;
    PendingCount::Reading pending;
    try {
        const QJsonObject sale = co_await repo->saleOperation(
            json::uuidText(QJsonValue(*_branch)), saleItems(sold),
            paymentList(paid->cash, paid->card), json::uuidText(QJsonValue(*_register)));
        co_await repo->enqueue(sale);
        if (!self)
            co_return;
        // Counted from the outbox itself: a pass or a load that counted it while the
        // sale was being stored must not make it count twice.
        pending = co_await _pending.read(repo);
    } catch (const std::exception& error) {
        failure = _readError(error);
    }
    if (!self)
        co_return;
    if (failure) {
        // Nothing was recorded: the cart stays, so the cashier can try again.
        _message(*failure);
        co_return;
    }
    _cart.removeSold(sold);
    _pending.take(pending);
    emit changed(Change::Cart | Change::Header);
    _message(t(QStringLiteral("Vente enregistrée sur cette caisse."),
               QStringLiteral("تم حفظ البيع على الجهاز."),
               QStringLiteral("Sale saved on this register.")));
    detach(_sync(), "the sync pass after a sale");
}

} // namespace kavenori
