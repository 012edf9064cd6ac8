/*
 * Maps between products and one flat list in which a product's entry is followed by its variants'.
 * add() opens one text entry per list position, so the text index's entry numbers are list
 * positions and its count is the list's size; the lookups and append() rely on that.
 */
#include "stock_entries.h"

#include <algorithm>

namespace kavenori {

void StockEntryIndex::add(const ProductTexts& product) {
    _firstEntries.append(int(_variantTexts.entryCount()));
    _variantTexts.startEntry(); // the product itself
    for (const ProductTexts::VariantFields& variant : product.variants) {
        _variantTexts.startEntry();
        _variantTexts.addTexts(variant);
    }
}

void StockEntryIndex::append(const StockEntryIndex& later) {
    // Taken before the texts are appended, since afterwards the count would include the later
    // entries.
    const int offset = int(_variantTexts.entryCount());
    _firstEntries.reserve(_firstEntries.size() + later._firstEntries.size());
    for (const int first : later._firstEntries)
        _firstEntries.append(first + offset);
    _variantTexts.append(later._variantTexts);
}

std::pair<int, int> StockEntryIndex::locate(qsizetype entry) const {
    // With first entries 0, 3, 4, entry 2 gives product 0 and variant 1, and entry 3 gives product
    // 1 and -1.
    const auto after = std::upper_bound(_firstEntries.cbegin(), _firstEntries.cend(), entry);
    const int product = int(after - _firstEntries.cbegin()) - 1;
    return {product, int(entry - _firstEntries.at(product)) - 1};
}

std::pair<int, int> StockEntryIndex::entriesOf(int product) const {
    const int end =
        product + 1 < _firstEntries.size() ? _firstEntries.at(product + 1) : int(size());
    return {_firstEntries.at(product), end};
}

QList<int> StockEntryIndex::variantsMatching(const QString& query) const {
    return _variantTexts.matching(query);
}

} // namespace kavenori
