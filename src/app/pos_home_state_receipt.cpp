// The receipt of the cart: the width dialog, then the printing service.

#include "pos_home_state.h"

#include "dialog_requests.h"

#include <QPointer>

namespace kavenori {

namespace {

const QString receiptJobName = QStringLiteral("kavenori-pos-ticket.pdf");

} // namespace

ReceiptContent PosHomeState::_receiptContent(int widthMm) const {
    return receiptContent(_cart, _language, _branch, QDateTime::currentDateTime(), widthMm);
}

QCoro::Task<> PosHomeState::_printTicket() {
    if (_cart.isEmpty() || !_services.printing)
        co_return;
    const QPointer<PosHomeState> self(this);
    const ModalFlow flow(*this);
    const std::shared_ptr<PosDialogs> dialogs = _services.dialogs;
    const std::shared_ptr<PosPrinting> printing = _services.printing;
    const std::optional<int> widthMm =
        co_await dialogs->chooseReceiptWidth(receiptWidthChoice(_language));
    if (!self || !widthMm || _cart.isEmpty())
        co_return;
    // The cart as it stands when the width is chosen; printing never changes it, and
    // scans wait until the preview has closed.
    co_await printing->printReceipt(receiptJobName, _receiptContent(*widthMm));
}

} // namespace kavenori
