#pragma once

// What a stock adjustment can be about: the choice list of one catalogue version
// in one language. For every product, in catalogue order, the product itself,
// then each of its variants in their order.

#include "catalogue.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavenori {

// One entry of the choice list.
struct StockChoice {
    QJsonObject product;
    std::optional<QJsonObject> variant;
    QString label;
    QString uuid;                       // the product's
    std::optional<QString> variantUuid; // the variant's, for a variant entry
};

// A product entry is labelled with the product's title; a variant entry with the
// title, " · ", then the variant's first present sku, size or color (nothing
// when it has none of them).
QString stockChoiceLabel(const QString& title, const std::optional<QJsonObject>& variant);

// Made at once whatever the catalogue's size: the catalogue's version has its
// entries indexed already, and an entry (its label too) is made only when asked for.
class StockChoices {
public:
    StockChoices(std::shared_ptr<const Catalogue> catalogue, QString language);

    qsizetype size() const { return _catalogue->stockEntries().size(); }
    bool isEmpty() const { return size() == 0; }
    StockChoice at(qsizetype position) const;
    QString label(qsizetype position) const { return at(position).label; }

    // The entries a search text keeps, in list order: those of the products whose
    // title (in any language), sku or barcode contains it, and the variants whose
    // sku, size, color or barcode contains it; ignoring case and the text's
    // surrounding white space. Every entry for a blank text.
    QList<int> matching(const QString& text) const;

private:
    std::shared_ptr<const Catalogue> _catalogue;
    QString _language;
};

} // namespace kavenori
