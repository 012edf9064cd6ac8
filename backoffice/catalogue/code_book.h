#pragma once

// Who holds each sku and barcode of a store: a product or one of its variants. Within a
// store a sku names one product or one variant, and so does a barcode, whatever the case:
// the admin's form and the catalogue import refuse a code another item holds. Products
// made before these rules (or archived) keep their codes, and still hold them.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

class Database;

struct CodeHolder {
    qint64 productId = 0;
    qint64 variantId = 0; // 0: the product itself
    bool operator==(const CodeHolder&) const = default;
};

class CodeBook {
public:
    // Every code of the store: for a whole catalogue file.
    static CodeBook ofStore(const Database& database, qint64 storeId);
    // Only these codes (skus and barcodes alike): for one product's form.
    static CodeBook ofCodes(const Database& database, qint64 storeId, const QStringList& codes);

    std::optional<CodeHolder> skuHolder(const QString& sku) const;
    std::optional<CodeHolder> barcodeHolder(const QString& barcode) const;
    // What a reader recognises the holder by: its product's sku and title.
    QString describe(const CodeHolder& holder) const;

    void holdSku(const QString& sku, const CodeHolder& holder, const QString& description);
    void holdBarcode(const QString& barcode, const CodeHolder& holder, const QString& description);

private:
    void read(const Database& database, const QString& productFilter, const QString& variantFilter,
              const QVariantList& values);

    QHash<QString, CodeHolder> _skus;
    QHash<QString, CodeHolder> _barcodes;
    QHash<qint64, QString> _descriptions; // by product id
};

} // namespace kavenori::backoffice
