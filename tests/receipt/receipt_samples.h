#pragma once

// Receipts for the receipt suites: a cart of n lines of one text, and the
// register's sample cart (a French, an Arabic-titled and a variant product).

#include "support/catalogue_fixtures.h"

#include "app/receipt_content.h"

namespace kavenori::testing {

inline ReceiptContent receiptOfLines(int lines, int widthMm, const QString& description,
                                     bool rightToLeft = false) {
    ReceiptContent content;
    content.widthMm = widthMm;
    content.rightToLeft = rightToLeft;
    content.shopTitle = QStringLiteral("kavenori");
    content.branchName = QStringLiteral("Alger Centre");
    for (int i = 0; i < lines; ++i)
        content.entries.append({description, QStringLiteral("450 DA")});
    content.totalLabel = rightToLeft ? QStringLiteral("المجموع") : QStringLiteral("TOTAL");
    content.totalAmount = QStringLiteral("13,500 DA");
    content.dateTime = QStringLiteral("07/03/2026 09:05");
    content.closing = QStringLiteral("Merci pour votre visite");
    return content;
}

// Two ground coffees, the polo in blue M, and a mixed Arabic and Latin title.
inline Cart sampleReceiptCart() {
    Cart cart;
    cart.add(smallCatalogue().at(0).toObject(), std::nullopt, 2);
    const QJsonObject garment = polo();
    cart.add(garment, garment.value(QStringLiteral("variants")).toArray().at(0).toObject());
    QJsonObject mixed = smallCatalogue().at(5).toObject();
    mixed.insert(QStringLiteral("titleFr"), QStringLiteral("Eau minérale ماء 1,5 L"));
    cart.add(mixed, std::nullopt, 3);
    return cart;
}

} // namespace kavenori::testing
