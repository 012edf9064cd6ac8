#pragma once

// Product records for tests, screenshots and benchmarks.

#include "core/product_records.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kavenori::testing {

// A small demo catalogue titled in three languages: eight simple products, then
// polo().
QJsonArray smallCatalogue();
// A product sold by variant: "Polo piqué" (sku POLO, 1,500 DA, stock 9) in "Bleu M"
// (PL-BL-M, barcode 6130000000103, 1,600 DA, stock 4) and "Bleu L" (PL-BL-L,
// 6130000000110, no price of its own, stock 5).
QJsonObject polo();

// n generated products of about 500 bytes each, with realistic fields
// (titles in three languages, sku, barcode, prices, stock, a few variants).
QJsonArray generatedCatalogue(int n);

// The records of a list of records, as the register holds a catalogue.
ProductRecords recordsOf(const QJsonArray& products);

// A signed-in identity for one store.
QJsonObject identityRecord(const QString& uuid = QStringLiteral("u-1"),
                           const QString& storeUuid = QStringLiteral("s-1"));
// The same identity ("u-1" of "s-1") with this role in the store.
QJsonObject identityWithRole(const QString& role);

} // namespace kavenori::testing
