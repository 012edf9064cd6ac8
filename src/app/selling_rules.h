#pragma once

// The rules of selling that the screen, the catalogue grid and the diagnostics
// tool share: line keys, prices, stock, sale items and payments.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori {

class Cart;

// The key of a cart line: the product's uuid, ":", the variant's uuid (empty
// without a variant or when the variant has none).
QString lineKey(const QJsonObject& product, const std::optional<QJsonObject>& variant);

// The unit price in whole dinars: the variant's price, else the product's price,
// else its priceAmount, else 0; truncated toward zero. The variant's priceAmount
// is never read.
qint64 unitPrice(const QJsonObject& product, const std::optional<QJsonObject>& variant);

// The stock the local catalogue knows: the variant's stockQuantity when it has
// one, else the product's; truncated; 0 when missing.
qint64 availableStock(const QJsonObject& product, const std::optional<QJsonObject>& variant);

// True for a product sold only through one of its variants.
bool soldByVariant(const QJsonObject& product);

// The label of a variant in the variant choice: title, else name, else sku, else "—".
QString variantLabel(const QJsonObject& variant);

// One sale item per cart line, in cart order, each with a fresh lineUuid.
QJsonArray saleItems(const Cart& cart);

// The payments of a sale: cash first when above 0, then the external card when
// above 0.
QJsonArray paymentList(qint64 cash, qint64 card);

// The value of a digits-only amount field: its integer value, or the fallback
// when the text is empty or does not fit a signed 64-bit integer.
qint64 amountOf(const QString& digits, qint64 fallback);

// What the payment dialog shows and allows while the cashier splits a total.
struct PaymentSplit {
    qint64 total = 0;
    qint64 cash = 0;
    qint64 card = 0;

    // What is still owed; negative when the two amounts exceed the total.
    qint64 remaining() const;
    // Only an exact split can be confirmed: no change is given, nothing is owed.
    bool balanced() const;
};

// The change to hand back when the customer gave `received` (digits as typed) for
// the cash part: none while nothing is typed or while it does not cover the cash
// part. It only helps the cashier count: the payments stay the split's.
std::optional<qint64> changeDue(qint64 cashPart, const QString& received);

} // namespace kavenori
