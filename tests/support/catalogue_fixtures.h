#pragma once

// Product records for tests, screenshots and benchmarks.

#include <QJsonArray>
#include <QJsonObject>

namespace kavenori::testing {

// A small demo catalogue titled in three languages.
QJsonArray smallCatalogue();

// n generated products of about 500 bytes each, with realistic fields
// (titles in three languages, sku, barcode, prices, stock, a few variants).
QJsonArray generatedCatalogue(int n);

// A signed-in identity for one store.
QJsonObject identityRecord(const QString& uuid = QStringLiteral("u-1"),
                           const QString& storeUuid = QStringLiteral("s-1"));

} // namespace kavenori::testing
