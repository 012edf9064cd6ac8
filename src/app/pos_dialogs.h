#pragma once

// The dialogs the screen opens, as an interface: real modal widgets in the
// register, a scripted twin in tests. Each dialog is one request type (what the
// dialog shows, texts already in the current language) and one method that
// answers it, or gives none when the dialog was dismissed.

#include "stock_choices.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kavenori {

// A dialog with one hidden field of digits (the unlock and PIN set-up dialogs).
struct PinDialogTexts {
    QString title;
    QString fieldLabel; // may be empty
    QString cancel;     // empty: the dialog has no cancel action and cannot be dismissed
    QString confirm;
    int minimumDigits = 0; // confirming with fewer digits does nothing
};

struct NewBranchTexts {
    QString title;
    QString name;
    QString code;
    QString address;
    QString cancel;
    QString create;
};

// The three fields as typed (not trimmed).
struct NewBranchFields {
    QString name;
    QString code;
    QString address;
};

// A list to choose one entry from: the variants of a product.
struct VariantChoice {
    QString title;
    QStringList entries;
};

// The payment of a total, split between cash and an external card.
struct PaymentRequest {
    QString language; // amounts are shown in its format
    qint64 total = 0;
    QString title;
    QString cash;
    QString card;
    QString remaining;
    QString received; // the optional amount the customer gave for the cash part
    QString changeDue;
    QString cancel;
    QString confirm;
};

struct PaymentAmounts {
    qint64 cash = 0;
    qint64 card = 0;

    bool operator==(const PaymentAmounts&) const = default;
};

// The return of units of one line of a recent sale.
struct ReturnRequest {
    QString title;
    QString sale;
    QString item;
    QString quantity;
    QString refundMethod;
    QString cancel;
    QString confirm;
    QStringList sales;        // one entry per recent sale, newest first
    QList<QStringList> lines; // the entries of each sale's lines
    QStringList refundMethods;
};

// Positions in the request's lists, and the quantity as typed. Only given with a
// line chosen.
struct ReturnAnswer {
    int sale = 0;
    int line = 0;
    QString quantity;
    int refundMethod = 0;

    bool operator==(const ReturnAnswer&) const = default;
};

// Units of a product or variant added to or removed from stock.
struct StockAdjustmentRequest {
    QString title;
    QString product;
    QString add;
    QString remove;
    QString quantity;
    QString cancel;
    QString confirm;
    std::shared_ptr<const StockChoices> choices; // never empty
};

struct StockAdjustmentAnswer {
    int choice = 0; // position in the choice list
    bool remove = false;
    QString quantity; // as typed

    bool operator==(const StockAdjustmentAnswer&) const = default;
};

// An amount of cash in whole dinars: the float of a session, or the cash counted.
struct CashAmountRequest {
    QString title;
    QString fieldLabel;
    QString initialText;
    QString cancel;
    QString confirm;
};

// The paper width of a receipt: one entry per width, "58 mm" and "80 mm".
struct ReceiptWidthChoice {
    QString title;
    QList<int> widthsMm;
};

// One line of the list of operations and alerts.
struct OutboxEntry {
    QString uuid; // the operation's or the alert's
    QString what;
    QString when; // may be empty
    QString state;
    QString message; // an alert's message in full; may be empty
    bool canSetAside = false;

    bool operator==(const OutboxEntry&) const = default;
};

// What waits in the outbox, the alerts of operations that left it, and the
// operations set aside.
struct OutboxListing {
    QString title;
    QString empty; // shown instead of the list when it has no entry
    QString setAside;
    QString close;
    QList<OutboxEntry> entries;
};

// A question answered yes or no.
struct ConfirmationRequest {
    QString title;
    QString text;
    QString cancel;
    QString confirm;
};

class PosDialogs {
public:
    virtual ~PosDialogs() = default;

    // The digits typed. A dialog without a cancel action only ends with digits.
    virtual QCoro::Task<std::optional<QString>> askDigits(PinDialogTexts texts) = 0;
    virtual QCoro::Task<std::optional<NewBranchFields>> askNewBranch(NewBranchTexts texts) = 0;
    // The position of the chosen entry.
    virtual QCoro::Task<std::optional<int>> chooseVariant(VariantChoice choice) = 0;
    // The two amounts, which add up to the total exactly.
    virtual QCoro::Task<std::optional<PaymentAmounts>> askPayment(PaymentRequest request) = 0;
    virtual QCoro::Task<std::optional<ReturnAnswer>> askReturn(ReturnRequest request) = 0;
    virtual QCoro::Task<std::optional<StockAdjustmentAnswer>>
    askStockAdjustment(StockAdjustmentRequest request) = 0;
    // The amount's digits as typed.
    virtual QCoro::Task<std::optional<QString>> askCashAmount(CashAmountRequest request) = 0;
    // The chosen width in millimetres.
    virtual QCoro::Task<std::optional<int>> chooseReceiptWidth(ReceiptWidthChoice choice) = 0;
    // The position of the entry to set aside; none when closed.
    virtual QCoro::Task<std::optional<int>> chooseFromOutbox(OutboxListing listing) = 0;
    // True only when confirmed.
    virtual QCoro::Task<bool> askConfirmation(ConfirmationRequest request) = 0;
};

} // namespace kavenori
