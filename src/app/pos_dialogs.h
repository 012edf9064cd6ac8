#pragma once

// The dialogs the screen opens, as an interface: real modal widgets in the
// register, a scripted twin in tests. Each dialog is one request type (what the
// dialog shows, texts already in the current language) and one method that
// answers it, or gives none when the dialog was dismissed.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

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
    QString cancel;
    QString confirm;
};

struct PaymentAmounts {
    qint64 cash = 0;
    qint64 card = 0;

    bool operator==(const PaymentAmounts&) const = default;
};

// The paper width of a receipt: one entry per width, "58 mm" and "80 mm".
struct ReceiptWidthChoice {
    QString title;
    QList<int> widthsMm;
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
    // The chosen width in millimetres.
    virtual QCoro::Task<std::optional<int>> chooseReceiptWidth(ReceiptWidthChoice choice) = 0;
};

} // namespace kavenori
