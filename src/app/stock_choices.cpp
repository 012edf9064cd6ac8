/*
 * Turns a position in the stock choice list into a product or variant with its label, and a search
 * text into positions. No list of entries is kept: at() asks the catalogue's StockEntryIndex which
 * product and variant a position stands for and reads their records then. matching() joins the
 * hits of the product search with those of the index's variant search. Both use the same entry
 * positions, so a result of matching() can be passed to at().
 */
#include "stock_choices.h"

#include "texts.h"

#include "core/json_read.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace kavenori {

QString stockChoiceLabel(const QString& title, const std::optional<QJsonObject>& variant) {
    if (!variant)
        return title;
    QString detail;
    for (const QString& field :
         {QStringLiteral("sku"), QStringLiteral("size"), QStringLiteral("color")}) {
        const QJsonValue value = variant->value(field);
        if (json::present(value)) {
            detail = json::idText(value);
            break;
        }
    }
    return title + QStringLiteral(" · ") + detail;
}

StockChoices::StockChoices(std::shared_ptr<const Catalogue> catalogue, QString language)
    : _catalogue(std::move(catalogue)), _language(std::move(language)) {}

StockChoice StockChoices::at(qsizetype position) const {
    const auto [productPosition, variantPosition] = _catalogue->stockEntries().locate(position);
    const QJsonObject product = _catalogue->product(productPosition);
    StockChoice choice{product, std::nullopt, QString(), json::uuidText(product), std::nullopt};
    // The product's own entry is located with variant -1, which leaves both variant fields unset.
    if (variantPosition >= 0) {
        const QJsonObject variant =
            json::list(product.value(QStringLiteral("variants"))).at(variantPosition).toObject();
        choice.variant = variant;
        choice.variantUuid = json::uuidText(variant);
    }
    choice.label = stockChoiceLabel(productTitle(_language, product), choice.variant);
    return choice;
}

QList<int> StockChoices::matching(const QString& text) const {
    const QString query = TextSearchIndex::normalisedQuery(text);
    QList<int> entries;
    if (query.isEmpty()) {
        entries.resize(size());
        std::iota(entries.begin(), entries.end(), 0);
        return entries;
    }
    const StockEntryIndex& index = _catalogue->stockEntries();
    for (const int product : _catalogue->search().matching(query)) {
        const auto [first, end] = index.entriesOf(product);
        for (int entry = first; entry < end; ++entry)
            entries.append(entry);
    }
    const QList<int> variants = index.variantsMatching(query);
    QList<int> both;
    both.reserve(entries.size() + variants.size());
    // set_union needs both lists in ascending order, and keeps a variant found through its product
    // and through its own codes once: 0, 1, 2 with 2, 5 gives 0, 1, 2, 5.
    std::set_union(entries.cbegin(), entries.cend(), variants.cbegin(), variants.cend(),
                   std::back_inserter(both));
    return both;
}

} // namespace kavenori
