#pragma once

// A product as the admin's form or a seed gives it, before it is stored.

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori::backoffice {

struct VariantDraft {
    QString uuid; // empty for a new variant
    QString sku, barcode, size, color;
    std::optional<qint64> price; // none: the product's price
};

struct ProductDraft {
    QString titleFr, titleAr, titleEn, sku, barcode;
    qint64 price = 0;
    bool variable = false; // sold by variant
    QList<VariantDraft> variants;
    // Existing variants to take away (only those without sales or adjustments can go).
    QList<QString> removedVariantUuids;

    // {titleFr, titleAr, titleEn, sku, barcode, price, productType ("simple" or "variable";
    // "variable" when absent and variants are given), variants: [{sku, barcode, size,
    // color, price?}]}, missing texts empty.
    static ProductDraft fromFields(const QJsonObject& fields);
};

} // namespace kavenori::backoffice
