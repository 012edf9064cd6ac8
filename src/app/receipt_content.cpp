/*
 * Builds the printable texts of a receipt from the cart, with amounts and labels already in the
 * chosen language. Each cart line becomes one entry through descriptionOf and formatMoney, in cart
 * order. The time and branch come from the caller, so the same arguments describe the same
 * receipt.
 */
#include "receipt_content.h"

#include "screen_texts.h"
#include "texts.h"

#include "core/json_read.h"

namespace kavenori {

namespace {

QString descriptionOf(const CartLine& line, const QString& language) {
    QString text = productTitle(language, line.product);
    // Two variants of one product share its title, so the sku tells them apart: a title "Shirt",
    // sku "S-1" and quantity 2 give "Shirt · S-1 x2".
    if (line.variant) {
        text += QStringLiteral(" · ") + json::idText(line.variant->value(QStringLiteral("sku")));
    }
    return text + QStringLiteral(" x") + QString::number(line.quantity);
}

QString branchNameOf(const std::optional<QJsonObject>& branch) {
    if (!branch)
        return QString();
    return json::idText(branch->value(QStringLiteral("name")));
}

} // namespace

const QList<int>& receiptWidthsMm() {
    static const QList<int> widths{58, 80};
    return widths;
}

ReceiptContent receiptContent(const Cart& cart, const QString& language,
                              const std::optional<QJsonObject>& branch, const QDateTime& now,
                              int widthMm) {
    ReceiptContent content;
    content.widthMm = widthMm;
    content.rightToLeft = isRightToLeft(language);
    content.shopTitle = QStringLiteral("kavenori");
    content.branchName = branchNameOf(branch);
    for (const CartLine& line : cart.lines())
        content.entries.append(
            {descriptionOf(line, language), formatMoney(language, line.quantity * line.price())});
    content.totalLabel = textFor(language, texts::receiptTotal);
    content.totalAmount = formatMoney(language, cart.total());
    content.dateTime = now.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    content.closing = textFor(language, texts::receiptThanks);
    return content;
}

} // namespace kavenori
