#pragma once

#include "app/pos_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace kavenori {

// The screen's dialogs as modal sheets over the screen, one file per dialog.
class WidgetDialogs : public PosDialogs {
public:
    // screen: what the sheets cover; content: what is disabled beneath them.
    WidgetDialogs(QWidget* screen, QWidget* content);

    QCoro::Task<std::optional<QString>> askDigits(PinDialogTexts texts) override;
    QCoro::Task<std::optional<NewBranchFields>> askNewBranch(NewBranchTexts texts) override;
    QCoro::Task<std::optional<int>> chooseVariant(VariantChoice choice) override;
    QCoro::Task<std::optional<PaymentAmounts>> askPayment(PaymentRequest request) override;
    QCoro::Task<std::optional<ReturnAnswer>> askReturn(ReturnRequest request) override;
    QCoro::Task<std::optional<StockAdjustmentAnswer>>
    askStockAdjustment(StockAdjustmentRequest request) override;
    QCoro::Task<std::optional<QString>> askCashAmount(CashAmountRequest request) override;
    QCoro::Task<std::optional<int>> chooseReceiptWidth(ReceiptWidthChoice choice) override;
    QCoro::Task<std::optional<int>> chooseFromOutbox(OutboxListing listing) override;
    QCoro::Task<bool> askConfirmation(ConfirmationRequest request) override;

private:
    QPointer<QWidget> _screen;
    QPointer<QWidget> _content;
};

} // namespace kavenori
