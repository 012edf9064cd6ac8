/*
 * Derives the search text and code keys from the stored rows and writes them back. Both entry
 * points follow the same path: productTexts() loads each product's titles and codes,
 * refreshVariantKeys() updates the variants and appends their codes to the same lists, and write()
 * stores the products' keys. That order matters, because write() finds the product's own codes by
 * their place in the list.
 */
#include "backoffice/catalogue/product_keys.h"

#include "backoffice/database/database.h"

#include <QHash>

namespace kavenori::backoffice {

namespace {

// Each product's texts: titles and codes, then its variants' codes.
using ProductTexts = QHash<qint64, QStringList>;

// The texts must already hold the products' entries, as variant codes are appended after the five
// product texts.
void refreshVariantKeys(const Database& database, const QString& where, const QVariantList& values,
                        ProductTexts* texts) {
    Database::Rows rows = database.run(
        QStringLiteral("SELECT id, product_id, sku, barcode FROM variants %1").arg(where), values);
    // The updates wait until the rows are read to the end, so the table is not changed while the
    // query over it is still being stepped through.
    QList<QVariantList> keys;
    while (rows.next()) {
        const QString sku = rows.value(2).toString();
        const QString barcode = rows.value(3).toString();
        (*texts)[rows.value(1).toLongLong()] << sku << barcode;
        keys.append({codeKey(sku), codeKey(barcode), rows.value(0)});
    }
    for (const QVariantList& key : std::as_const(keys))
        database.change(
            QStringLiteral("UPDATE variants SET sku_key = ?, barcode_key = ? WHERE id = ?"), key);
}

ProductTexts productTexts(const Database& database, const QString& where,
                          const QVariantList& values) {
    ProductTexts texts;
    Database::Rows rows = database.run(
        QStringLiteral("SELECT id, title_fr, title_ar, title_en, sku, barcode FROM products %1")
            .arg(where),
        values);
    while (rows.next())
        texts[rows.value(0).toLongLong()] = {rows.value(1).toString(), rows.value(2).toString(),
                                             rows.value(3).toString(), rows.value(4).toString(),
                                             rows.value(5).toString()};
    return texts;
}

// Texts: titles (0-2), sku (3), barcode (4), then variants' codes.
void write(const Database& database, const ProductTexts& texts) {
    // Only the product's own sku and barcode become its code keys; variants' codes reach the
    // product through search_text alone.
    for (auto product = texts.begin(); product != texts.end(); ++product)
        database.change(QStringLiteral("UPDATE products SET search_text = ?, sku_key = ?,"
                                       " barcode_key = ? WHERE id = ?"),
                        {searchTextOf(product.value()), codeKey(product.value().value(3)),
                         codeKey(product.value().value(4)), product.key()});
}

} // namespace

QString foldedForSearch(const QString& text) {
    // Decomposition splits an accented letter into its base and a combining mark, which the loop
    // then skips: "é" becomes "e" plus an accent, and an alef with hamza is left as a bare alef.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    bool space = false;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing)
            continue;
        if (c.isSpace()) {
            // A space is only noted here and written before the next kept character, so leading
            // and trailing spaces vanish and runs shrink to one: "  Café   Noir " gives "cafe
            // noir".
            space = !folded.isEmpty();
            continue;
        }
        if (space)
            folded += u' ';
        space = false;
        folded += c;
    }
    return folded.toCaseFolded();
}

QString searchTextOf(const QStringList& texts) {
    QString joined = QStringLiteral("");
    for (const QString& text : texts) {
        const QString one = foldedForSearch(text);
        if (one.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += u' ';
        joined += one;
    }
    return joined;
}

QString codeKey(const QString& code) {
    // Milder than foldedForSearch(): accents and inner spaces stay, so " AB 12 " becomes "ab 12"
    // but "É1" and "E1" remain different codes.
    const QString key = code.trimmed().toCaseFolded();
    return key.isNull() ? QStringLiteral("") : key;
}

void refreshProductKeys(const Database& database, qint64 productId) {
    ProductTexts texts = productTexts(database, QStringLiteral("WHERE id = ?"), {productId});
    refreshVariantKeys(database, QStringLiteral("WHERE product_id = ? ORDER BY id"), {productId},
                       &texts);
    write(database, texts);
}

void fillProductKeys(const Database& database) {
    ProductTexts texts = productTexts(database, {}, {});
    // Ordering by id keeps each product's variant codes in the same sequence as
    // refreshProductKeys() gives, so both produce the same search text.
    refreshVariantKeys(database, QStringLiteral("ORDER BY id"), {}, &texts);
    write(database, texts);
}

} // namespace kavenori::backoffice
