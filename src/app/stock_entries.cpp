#include "stock_entries.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace kavenori {

namespace {

const QString searchedFields[] = {QStringLiteral("sku"), QStringLiteral("size"),
                                  QStringLiteral("color"), QStringLiteral("barcode")};

} // namespace

void StockEntryIndex::add(const QJsonObject& product) {
    _firstEntries.append(int(_variantTexts.entryCount()));
    _variantTexts.startEntry(); // the product itself
    const QJsonValue variants = product.value(QStringLiteral("variants"));
    if (!variants.isArray())
        return;
    for (const QJsonValue& variant : variants.toArray()) {
        _variantTexts.startEntry();
        _variantTexts.addTexts(variant.toObject(), searchedFields);
    }
}

std::pair<int, int> StockEntryIndex::locate(qsizetype entry) const {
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
