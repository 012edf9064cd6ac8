/*
 * Checks a sale and records it with its lines, its payments and the stock it takes out. The lines
 * are read first and give the subtotal, the discount turns that into the total, and the payments
 * must add up to it exactly. Only then does writing begin: stock moves first because its outcome
 * is a column of the sale row, then the sale is inserted, then the lines and payments that carry
 * its id. Too little stock marks the sale instead of refusing it.
 */
#include "backoffice/amounts.h"
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/identifiers.h"
#include "backoffice/operations/operation_handlers.h"
#include "backoffice/operations/sale_bounds.h"

#include <QJsonArray>
#include <QList>

namespace kavenori::backoffice {

namespace {

const QStringList paymentMethods{QStringLiteral("CASH"), QStringLiteral("BANK_CARD")};

// A line once checked, its product already resolved to a stock item. lineUuid is the register's
// own; the stored row gets a new uuid besides.
struct SaleLine {
    QString lineUuid;
    StockItem item;
    qint64 quantity = 0;
    qint64 unitPrice = 0;
};

struct Payment {
    QString method;
    qint64 amount = 0;
};

QString outOfRange() {
    return say(u"Montant hors limites (%1 DA au plus).", u"مبلغ خارج الحدود (%1 DA على الأكثر).",
               u"Amount out of range (at most %1 DA).")
        .arg(maxSaleAmount);
}

// The sum, or none past `bound`; a and b are within the amounts of amounts.h.
std::optional<qint64> boundedSum(qint64 a, qint64 b, qint64 bound) {
    // None covers both a sum that could not be made and one past the bound, which is itself
    // allowed: with a bound of 1000000, 999999 + 1 passes and 999999 + 2 does not.
    const std::optional<qint64> sum = checkedSum(a, b);
    return sum && *sum <= bound ? sum : std::nullopt;
}

// The lines, with their sum in *subtotal; none with the reason in *problem.
std::optional<QList<SaleLine>> readLines(const QJsonArray& items, const OperationContext& operation,
                                         const OperationServices& services, qint64* subtotal,
                                         QString* problem) {
    // Stops at the first bad line, so *problem names just one, counted from 1. *subtotal is
    // meaningful only when lines are returned.
    QList<SaleLine> lines;
    *subtotal = 0;
    qint64 units = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Built before the type test because the reader carries the "Item n" prefix; a value that
        // is not an object is read as an empty one and then failed.
        FieldReader item(items[i].toObject(),
                         say(u"Article %1 : ", u"الصنف %1: ", u"Item %1: ").arg(i + 1));
        if (!items[i].isObject())
            item.fail(say(u"chaque article doit être un objet.", u"يجب أن يكون كل صنف كائنًا.",
                          u"each item must be an object."));
        SaleLine line;
        line.lineUuid = item.uuid(QStringLiteral("lineUuid"));
        const QString productUuid = item.uuid(QStringLiteral("productUuid"));
        const std::optional<QString> variantUuid = item.optionalUuid(QStringLiteral("variantUuid"));
        line.quantity = item.integer(QStringLiteral("quantity"), 1);
        line.unitPrice = item.integer(QStringLiteral("unitPrice"), 0);
        if (item.ok() && line.quantity > maxLineQuantity)
            item.fail(say(u"« quantity » dépasse %1 unités par article.",
                          u"« quantity » تتجاوز %1 وحدة للصنف الواحد.",
                          u"“quantity” exceeds %1 units per item.")
                          .arg(maxLineQuantity));
        // Bounds the whole sale where the check above bounds one line: 60000 units are fine for a
        // line, but not after 950000 in earlier ones. When the line has already failed, this
        // result is ignored.
        const std::optional<qint64> unitsSoFar = boundedSum(units, line.quantity, maxSaleUnits);
        if (item.ok() && !unitsSoFar)
            item.fail(say(u"la vente dépasse %1 unités en tout.", u"البيع يتجاوز %1 وحدة إجمالًا.",
                          u"the sale exceeds %1 units in all.")
                          .arg(maxSaleUnits));
        if (!item.ok()) {
            *problem = item.problem();
            return std::nullopt;
        }
        QString itemProblem;
        // Refused means that a variable product must be sold with its variant named, so that the
        // stock taken is that of what was sold.
        const std::optional<StockItem> stockItem =
            resolveStockItem(services, operation.storeId, productUuid, variantUuid,
                             WithoutVariant::Refused, &itemProblem);
        // Both arguments go into one arg() call, which replaces them in a single pass, so a
        // percent sign within the inner message is not taken for a marker.
        if (!stockItem) {
            *problem = say(u"Article %1 : %2", u"الصنف %1: %2", u"Item %1: %2")
                           .arg(QString::number(i + 1), itemProblem);
            return std::nullopt;
        }
        line.item = *stockItem;
        // An empty product is passed on as an empty sum, so one test covers both failures. For
        // example 3 units at 250 on a subtotal of 1200 give 1950.
        const std::optional<qint64> lineTotal = checkedProduct(line.quantity, line.unitPrice);
        const std::optional<qint64> sum =
            lineTotal ? boundedSum(*subtotal, *lineTotal, maxSaleAmount) : lineTotal;
        if (!sum) {
            *problem = outOfRange();
            return std::nullopt;
        }
        *subtotal = *sum;
        units = *unitsSoFar;
        lines.append(line);
    }
    return lines;
}

// The payments, with their sum in *paid; none with the reason in *problem.
std::optional<QList<Payment>> readPayments(const QJsonArray& values, qint64* paid,
                                           QString* problem) {
    // An empty list is accepted here and leaves *paid at 0, which matches a sale whose discount
    // equals its subtotal. Comparing with the total is left to applySale.
    QList<Payment> payments;
    *paid = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        FieldReader payment(values[i].toObject(),
                            say(u"Paiement %1 : ", u"الدفع %1: ", u"Payment %1: ").arg(i + 1));
        if (!values[i].isObject())
            payment.fail(say(u"chaque paiement doit être un objet.", u"يجب أن يكون كل دفع كائنًا.",
                             u"each payment must be an object."));
        const QString method = payment.choice(QStringLiteral("method"), paymentMethods);
        const qint64 amount = payment.integer(QStringLiteral("amount"), 1);
        if (!payment.ok()) {
            *problem = payment.problem();
            return std::nullopt;
        }
        const std::optional<qint64> sum = checkedSum(*paid, amount);
        if (!sum) {
            *problem = outOfRange();
            return std::nullopt;
        }
        *paid = *sum;
        payments.append({method, amount});
    }
    return payments;
}

// Raises and reads the counter in one statement, so two sales of a store cannot draw the same
// number; if the operation is rolled back, so is the counter. Six digits are a minimum: 42 gives
// V-000042 and 1234567 gives V-1234567.
QString nextSaleNumber(const Database& database, qint64 storeId) {
    const qint64 number =
        database
            .integer(QStringLiteral("UPDATE stores SET last_sale_number = last_sale_number + 1"
                                    " WHERE id = ? RETURNING last_sale_number"),
                     {storeId})
            .value_or(0);
    return QStringLiteral("V-%1").arg(number, 6, 10, QLatin1Char('0'));
}

// An absent variant is stored as NULL, which applyReturn turns back into noVariant; the two must
// stay in step.
QVariant variantOrNull(const StockItem& item) {
    return item.variantId == noVariant ? QVariant() : QVariant(item.variantId);
}

} // namespace

Verdict applySale(const OperationContext& operation, const OperationServices& services) {
    FieldReader payload(operation.payload);
    const QJsonArray items = payload.array(QStringLiteral("items"));
    const QJsonArray paymentValues = payload.array(QStringLiteral("payments"));
    const qint64 discount = payload.integerOr(QStringLiteral("discountTotal"), 0, 0);
    if (!payload.ok())
        return Verdict::rejected(payload.problem());
    if (items.isEmpty())
        return Verdict::rejected(say(u"La vente ne contient aucun article.",
                                     u"البيع لا يحتوي على أي صنف.", u"The sale has no items."));
    // Tested before readLines, which would otherwise look up a product for each line of an
    // oversized sale.
    if (items.size() > maxSaleLines)
        return Verdict::rejected(say(u"La vente compte %1 articles : %2 au plus.",
                                     u"البيع يضم %1 صنفًا: %2 على الأكثر.",
                                     u"The sale has %1 items: at most %2.")
                                     .arg(items.size())
                                     .arg(maxSaleLines));

    QString problem;
    qint64 subtotal = 0;
    const std::optional<QList<SaleLine>> lines =
        readLines(items, operation, services, &subtotal, &problem);
    if (!lines)
        return Verdict::rejected(problem);
    // Keeps the total from going below zero. A subtotal of 1500 with a discount of 200 leaves 1300
    // to be paid.
    if (discount > subtotal)
        return Verdict::rejected(say(u"La remise (%1 DA) dépasse le montant des articles (%2 DA).",
                                     u"الخصم (%1 DA) يتجاوز مبلغ الأصناف (%2 DA).",
                                     u"The discount (%1 DA) exceeds the items' amount (%2 DA).")
                                     .arg(discount)
                                     .arg(subtotal));
    const qint64 total = subtotal - discount;
    qint64 paid = 0;
    const std::optional<QList<Payment>> payments = readPayments(paymentValues, &paid, &problem);
    if (!payments)
        return Verdict::rejected(problem);
    // Equality, not a minimum: 1000 in cash and 300 by card settle a total of 1300, while 1500
    // handed over in cash must be sent as 1300, without the change.
    if (paid != total)
        return Verdict::rejected(
            say(u"Les paiements (%1 DA) ne correspondent pas au total (%2 DA).",
                u"المدفوعات (%1 DA) لا تطابق المجموع (%2 DA).",
                u"The payments (%1 DA) do not match the total (%2 DA).")
                .arg(paid)
                .arg(total));

    const Database& database = services.database;
    // A stock that would leave the bounds stays where it is: the sale, which happened,
    // is kept and marked like one sold short of stock.
    bool stockConflict = false;
    // The mark stays once set, whichever line caused it. Selling 5 from a stock of 3 leaves -2 and
    // marks the sale; no value back means the stock was left where it was, and marks it too.
    for (const SaleLine& line : *lines) {
        const std::optional<qint64> left =
            services.stock.add(operation.storeId, operation.branchId, line.item.productId,
                               line.item.variantId, -line.quantity);
        stockConflict = stockConflict || !left || *left < 0;
    }
    // The sale gets a uuid of its own, which a later return names, and keeps the operation's
    // beside it. total_amount is net of the discount. The cashier is NULL when the operation names
    // none or names a member.
    const qint64 sale = database.insert(
        QStringLiteral("INSERT INTO sales (uuid, store_id, branch_id, register_id, cashier_id,"
                       " operation_uuid, sale_number, total_amount, discount_total, stock_conflict,"
                       " occurred_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {newUuid(), operation.storeId, operation.branchId, operation.registerId,
         operation.cashierId ? QVariant(*operation.cashierId) : QVariant(), operation.uuid,
         nextSaleNumber(database, operation.storeId), total, discount, int(stockConflict),
         operation.occurredAt});
    for (const SaleLine& line : *lines)
        database.insert(
            QStringLiteral("INSERT INTO sale_items (uuid, sale_id, line_uuid, product_id,"
                           " variant_id, quantity, unit_price) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {newUuid(), sale, line.lineUuid, line.item.productId, variantOrNull(line.item),
             line.quantity, line.unitPrice});
    for (const Payment& payment : *payments)
        database.insert(
            QStringLiteral("INSERT INTO sale_payments (sale_id, method, amount) VALUES (?, ?, ?)"),
            {sale, payment.method, payment.amount});
    // applyOne stores this id with the claimed uuid and uses it to put the sale in the answer.
    return Verdict::accepted(sale);
}

} // namespace kavenori::backoffice
