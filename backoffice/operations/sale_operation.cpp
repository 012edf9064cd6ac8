#include "backoffice/amounts.h"
#include "backoffice/database/database.h"
#include "backoffice/http/field_reader.h"
#include "backoffice/identifiers.h"
#include "backoffice/operations/operation_handlers.h"

#include <QJsonArray>
#include <QList>

namespace kavenori::backoffice {

namespace {

const QStringList paymentMethods{QStringLiteral("CASH"), QStringLiteral("BANK_CARD")};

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
    return QStringLiteral("Montant hors limites (%1 DA au plus).").arg(largestAmount);
}

// The lines, with their sum in *subtotal; none with the reason in *problem.
std::optional<QList<SaleLine>> readLines(const QJsonArray& items, const OperationContext& operation,
                                         const OperationServices& services, qint64* subtotal,
                                         QString* problem) {
    QList<SaleLine> lines;
    *subtotal = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        FieldReader item(items[i].toObject(), QStringLiteral("Article %1 : ").arg(i + 1));
        if (!items[i].isObject())
            item.fail(QStringLiteral("chaque article doit être un objet."));
        SaleLine line;
        line.lineUuid = item.uuid(QStringLiteral("lineUuid"));
        const QString productUuid = item.uuid(QStringLiteral("productUuid"));
        const std::optional<QString> variantUuid = item.optionalUuid(QStringLiteral("variantUuid"));
        line.quantity = item.integer(QStringLiteral("quantity"), 1);
        line.unitPrice = item.integer(QStringLiteral("unitPrice"), 0);
        if (!item.ok()) {
            *problem = item.problem();
            return std::nullopt;
        }
        QString itemProblem;
        const std::optional<StockItem> stockItem =
            resolveStockItem(services, operation.storeId, productUuid, variantUuid, &itemProblem);
        if (!stockItem) {
            *problem = QStringLiteral("Article %1 : %2").arg(QString::number(i + 1), itemProblem);
            return std::nullopt;
        }
        line.item = *stockItem;
        const std::optional<qint64> lineTotal = checkedProduct(line.quantity, line.unitPrice);
        const std::optional<qint64> sum = lineTotal ? checkedSum(*subtotal, *lineTotal) : lineTotal;
        if (!sum) {
            *problem = outOfRange();
            return std::nullopt;
        }
        *subtotal = *sum;
        lines.append(line);
    }
    return lines;
}

// The payments, with their sum in *paid; none with the reason in *problem.
std::optional<QList<Payment>> readPayments(const QJsonArray& values, qint64* paid,
                                           QString* problem) {
    QList<Payment> payments;
    *paid = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        FieldReader payment(values[i].toObject(), QStringLiteral("Paiement %1 : ").arg(i + 1));
        if (!values[i].isObject())
            payment.fail(QStringLiteral("chaque paiement doit être un objet."));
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

QString nextSaleNumber(const Database& database, qint64 storeId) {
    const qint64 number =
        database
            .integer(QStringLiteral("UPDATE stores SET last_sale_number = last_sale_number + 1"
                                    " WHERE id = ? RETURNING last_sale_number"),
                     {storeId})
            .value_or(0);
    return QStringLiteral("V-%1").arg(number, 6, 10, QLatin1Char('0'));
}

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
        return Verdict::rejected(QStringLiteral("La vente ne contient aucun article."));

    QString problem;
    qint64 subtotal = 0;
    const std::optional<QList<SaleLine>> lines =
        readLines(items, operation, services, &subtotal, &problem);
    if (!lines)
        return Verdict::rejected(problem);
    if (discount > subtotal)
        return Verdict::rejected(
            QStringLiteral("La remise (%1 DA) dépasse le montant des articles (%2 DA).")
                .arg(discount)
                .arg(subtotal));
    const qint64 total = subtotal - discount;
    qint64 paid = 0;
    const std::optional<QList<Payment>> payments = readPayments(paymentValues, &paid, &problem);
    if (!payments)
        return Verdict::rejected(problem);
    if (paid != total)
        return Verdict::rejected(
            QStringLiteral("Les paiements (%1 DA) ne correspondent pas au total (%2 DA).")
                .arg(paid)
                .arg(total));

    const Database& database = services.database;
    bool stockConflict = false;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        const SaleLine& line = lines->at(i);
        const std::optional<qint64> left =
            services.stock.add(operation.storeId, operation.branchId, line.item.productId,
                               line.item.variantId, -line.quantity);
        if (!left)
            return Verdict::rejected(
                QStringLiteral("Article %1 : le stock sortirait des limites.").arg(i + 1));
        stockConflict = stockConflict || *left < 0;
    }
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
    return Verdict::accepted(sale);
}

} // namespace kavenori::backoffice
