#pragma once

// What a receipt of the cart says, in the current language: the texts as they
// print, with nothing of the page's look (that is the receipt layout's).

#include "cart.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori {

// One cart line on the receipt.
struct ReceiptEntry {
    QString
        description; // the title, " · " and the variant's sku for a variant, " x" and the quantity
    QString amount;  // the line total

    bool operator==(const ReceiptEntry&) const = default;
};

struct ReceiptContent {
    int widthMm = 80;
    bool rightToLeft = false; // Arabic: the rows run from the right
    QString shopTitle;
    QString branchName; // empty without a branch or a branch name
    QList<ReceiptEntry> entries;
    QString totalLabel;
    QString totalAmount;
    QString dateTime; // dd/MM/yyyy HH:mm
    QString closing;

    bool operator==(const ReceiptContent&) const = default;
};

// The paper widths a receipt prints on, in millimetres.
const QList<int>& receiptWidthsMm();

// The receipt of the cart in the language, for a paper width, at a moment.
ReceiptContent receiptContent(const Cart& cart, const QString& language,
                              const std::optional<QJsonObject>& branch, const QDateTime& now,
                              int widthMm);

} // namespace kavenori
