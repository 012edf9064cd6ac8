/*
 * Holds the rules that turn catalogue records and typed amounts into a sale. Price and stock share
 * one fallback, from the variant to the product, in firstPresentInteger. The arrays from saleItems
 * and paymentList are in the form queueSale passes on. Amounts are whole dinars in qint64, so sums
 * and comparisons involve no rounding.
 */
#include "selling_rules.h"

#include "cart.h"

#include "core/identifiers.h"
#include "core/json_read.h"

namespace kavenori {

namespace {

// The first value that is present (neither missing nor null), as whole dinars.
std::optional<qint64> firstPresentInteger(std::initializer_list<QJsonValue> values) {
    // Order is priority, and a present 0 ends the search: a variant priced 0 stays at 0 even if
    // its product costs 1500.
    for (const QJsonValue& value : values) {
        if (json::present(value))
            return json::integer(value);
    }
    return std::nullopt;
}

QJsonObject payment(const QString& method, qint64 amount) {
    return {{QStringLiteral("method"), method}, {QStringLiteral("amount"), amount}};
}

} // namespace

QString lineKey(const QJsonObject& product, const std::optional<QJsonObject>& variant) {
    const QString productKey = json::idText(product.value(QStringLiteral("uuid")));
    const QString variantKey =
        variant ? json::idText(variant->value(QStringLiteral("uuid"))) : QString();
    // The colon stays without a variant, so product "p1" gives "p1:" and its variant "v1" gives
    // "p1:v1".
    return productKey + QLatin1Char(':') + variantKey;
}

qint64 unitPrice(const QJsonObject& product, const std::optional<QJsonObject>& variant) {
    const QJsonValue variantPrice =
        variant ? variant->value(QStringLiteral("price")) : QJsonValue(QJsonValue::Undefined);
    return firstPresentInteger({variantPrice, product.value(QStringLiteral("price")),
                                product.value(QStringLiteral("priceAmount"))})
        .value_or(0);
}

qint64 availableStock(const QJsonObject& product, const std::optional<QJsonObject>& variant) {
    const QJsonValue variantStock = variant ? variant->value(QStringLiteral("stockQuantity"))
                                            : QJsonValue(QJsonValue::Undefined);
    return firstPresentInteger({variantStock, product.value(QStringLiteral("stockQuantity"))})
        .value_or(0);
}

bool soldByVariant(const QJsonObject& product) {
    return product.value(QStringLiteral("productType")) == QJsonValue(QStringLiteral("variable"));
}

QString variantLabel(const QJsonObject& variant) {
    // A null or missing field, or one with no text form, passes to the next; the dash keeps the
    // label from being blank.
    for (const QString& field :
         {QStringLiteral("title"), QStringLiteral("name"), QStringLiteral("sku")}) {
        const QJsonValue value = variant.value(field);
        if (json::present(value)) {
            if (const std::optional<QString> text = json::textForm(value))
                return *text;
        }
    }
    return QStringLiteral("—");
}

// Each call draws new lineUuids, so two calls on one cart give different items.
QJsonArray saleItems(const Cart& cart) {
    QJsonArray items;
    for (const CartLine& line : cart.lines()) {
        // Identifiers go as text, whatever JSON type the records carry them in.
        QJsonObject item{{QStringLiteral("lineUuid"), uuidV4()},
                         {QStringLiteral("productUuid"),
                          json::idText(line.product.value(QStringLiteral("uuid")))}};
        if (line.variant)
            item.insert(QStringLiteral("variantUuid"),
                        json::idText(line.variant->value(QStringLiteral("uuid"))));
        item.insert(QStringLiteral("quantity"), line.quantity);
        item.insert(QStringLiteral("unitPrice"), line.price());
        items.append(item);
    }
    return items;
}

QJsonArray paymentList(qint64 cash, qint64 card) {
    QJsonArray payments;
    // Zero parts are left out, so a sale costing nothing has an empty list.
    if (cash > 0)
        payments.append(payment(QStringLiteral("CASH"), cash));
    if (card > 0)
        payments.append(payment(QStringLiteral("BANK_CARD"), card));
    return payments;
}

// Empty, non-numeric or overflowing text gives the fallback.
qint64 amountOf(const QString& digits, qint64 fallback) {
    bool fits = false;
    const qint64 value = digits.toLongLong(&fits);
    return fits ? value : fallback;
}

qint64 PaymentSplit::remaining() const {
    return total - cash - card;
}

bool PaymentSplit::balanced() const {
    // Overpaying fails as well: 600 and 500 do not balance 1000.
    return cash + card == total;
}

std::optional<qint64> changeDue(qint64 cashPart, const QString& received) {
    bool fits = false;
    const qint64 given = received.toLongLong(&fits);
    // Too little differs from exact: for a cash part of 700, "1000" gives 300, "700" gives 0 and
    // "500" gives nullopt.
    if (!fits || given < cashPart)
        return std::nullopt;
    return given - cashPart;
}

} // namespace kavenori
