/*
 * Implements the PosDialogs interface by forwarding each request to the function that shows the
 * matching sheet over one screen. Every method first checks that the screen still exists and
 * otherwise returns a task that finishes with no answer, or with false for a confirmation. The
 * methods are not coroutines themselves: they hand back the task of the function they call, so
 * awaiting that task doesn't use this object.
 */
#include "widget_dialogs.h"

#include "confirmation_dialog.h"
#include "new_branch_dialog.h"
#include "outbox_dialog.h"
#include "payment_dialog.h"
#include "pin_dialog.h"
#include "receipt_width_dialog.h"
#include "return_dialog.h"
#include "session_dialog.h"
#include "stock_dialog.h"
#include "variant_dialog.h"

namespace kavenori {

namespace {

// A dialog asked for once the screen is gone answers nothing.
template <typename Answer> QCoro::Task<std::optional<Answer>> nothing() {
    co_return std::nullopt;
}

// A confirmation has no empty answer, so a missing screen counts as a no.
QCoro::Task<bool> refused() {
    co_return false;
}

} // namespace

// Both widgets are held through QPointer, which owns nothing and turns null when its widget is
// destroyed.
WidgetDialogs::WidgetDialogs(QWidget* screen, QWidget* content)
    : _screen(screen), _content(content) {}

// The texts are moved into the coroutine's own parameter, so they last through its wait. Both
// branches give the same task type, which lets the caller await either in the same way. The
// methods below follow this pattern.
QCoro::Task<std::optional<QString>> WidgetDialogs::askDigits(PinDialogTexts texts) {
    return _screen ? askDigitsOver(_screen, _content, std::move(texts)) : nothing<QString>();
}

QCoro::Task<std::optional<NewBranchFields>> WidgetDialogs::askNewBranch(NewBranchTexts texts) {
    return _screen ? askNewBranchOver(_screen, _content, std::move(texts))
                   : nothing<NewBranchFields>();
}

QCoro::Task<std::optional<int>> WidgetDialogs::chooseVariant(VariantChoice choice) {
    return _screen ? chooseVariantOver(_screen, _content, std::move(choice)) : nothing<int>();
}

QCoro::Task<std::optional<PaymentAmounts>> WidgetDialogs::askPayment(PaymentRequest request) {
    return _screen ? askPaymentOver(_screen, _content, std::move(request))
                   : nothing<PaymentAmounts>();
}

QCoro::Task<std::optional<ReturnAnswer>> WidgetDialogs::askReturn(ReturnRequest request) {
    return _screen ? askReturnOver(_screen, _content, std::move(request)) : nothing<ReturnAnswer>();
}

QCoro::Task<std::optional<StockAdjustmentAnswer>>
WidgetDialogs::askStockAdjustment(StockAdjustmentRequest request) {
    return _screen ? askStockAdjustmentOver(_screen, _content, std::move(request))
                   : nothing<StockAdjustmentAnswer>();
}

QCoro::Task<std::optional<QString>> WidgetDialogs::askCashAmount(CashAmountRequest request) {
    return _screen ? askCashAmountOver(_screen, _content, std::move(request)) : nothing<QString>();
}

QCoro::Task<std::optional<int>> WidgetDialogs::chooseReceiptWidth(ReceiptWidthChoice choice) {
    return _screen ? chooseReceiptWidthOver(_screen, _content, std::move(choice)) : nothing<int>();
}

QCoro::Task<std::optional<int>> WidgetDialogs::chooseFromOutbox(OutboxListing listing) {
    return _screen ? chooseFromOutboxOver(_screen, _content, std::move(listing)) : nothing<int>();
}

// Declining and having no screen look the same to the caller: both give false.
QCoro::Task<bool> WidgetDialogs::askConfirmation(ConfirmationRequest request) {
    return _screen ? askConfirmationOver(_screen, _content, std::move(request)) : refused();
}

} // namespace kavenori
