// Checkout: the payment dialog, then the sale recorded in the outbox.

#include "pos_home_state.h"

#include "dialog_requests.h"
#include "queued_operations.h"
#include "selling_rules.h"

#include <QPointer>

namespace kavenori {

QCoro::Task<> PosHomeState::_checkout() {
    if (!_branch || !_register || _cart.isEmpty())
        co_return;
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::shared_ptr<PosRepository> repo = _repository();
    const std::optional<PaymentAmounts> paid =
        co_await dialogs->askPayment(paymentRequest(_language, _total()));
    if (!self || !paid)
        co_return;

    // The sale is the cart as it stands when the dialog closes. Nothing recorded:
    // the cart stays, so the cashier can try again.
    const Cart sold = _cart;
    co_await _record(
        queueSale(repo, *_branch, *_register, saleItems(sold), paymentList(paid->cash, paid->card)),
        texts::saleSavedOnThisRegister, sold);
}

} // namespace kavenori
