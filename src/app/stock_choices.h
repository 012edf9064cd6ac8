#pragma once

// What a stock adjustment can be about: the choice list of one catalogue version
// in one language. For every product, in catalogue order, the product itself,
// then each of its variants in their order.

#include "catalogue.h"
#include "text_search_index.h"

#include <QFuture>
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

class StockChoices {
public:
    // Walks the whole catalogue (the variants of every product, every label
    // lower-cased for searching), so it is built on a worker (stockChoicesFor).
    // Entries themselves are made when asked for.
    StockChoices(std::shared_ptr<const Catalogue> catalogue, QString language);

    const std::shared_ptr<const Catalogue>& catalogue() const { return _catalogue; }
    const QString& language() const { return _language; }

    qsizetype size() const { return _labels.entryCount(); }
    bool isEmpty() const { return size() == 0; }
    StockChoice at(qsizetype position) const;
    QString label(qsizetype position) const;

    // Positions of the entries whose label contains the text, ignoring case and
    // the text's surrounding white space, in list order; every entry for a blank text.
    QList<int> matching(const QString& text) const;

private:
    // The product's position, and the variant's (-1 for the product itself).
    std::pair<int, int> locate(qsizetype position) const;

    std::shared_ptr<const Catalogue> _catalogue;
    QString _language;
    QList<int> _firstEntries; // per product: the position of its own entry
    TextSearchIndex _labels;
};

// The choice list of a catalogue in a language, built on a worker thread.
QFuture<std::shared_ptr<const StockChoices>>
stockChoicesFor(std::shared_ptr<const Catalogue> catalogue, QString language);

} // namespace kavenori
