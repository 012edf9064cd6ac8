/*
 * Keeps the codes and titles of a catalogue as lists of hashes and looks up a typed or scanned
 * text in them by binary search. Entries are gathered with add and must be sorted by finish before
 * a search or an append, which merges two finished tables. A lookup goes from find through
 * findExactly to firstHolding, which reads the candidate's record, because an equal hash alone
 * does not prove a match. The products passed in must therefore be those the table was made from,
 * in the same order.
 */
#include "product_codes.h"

#include "scanner_layouts.h"

#include "core/json_read.h"

#include <QJsonArray>

#include <algorithm>

namespace kavenori {

namespace {

const QString titleFields[] = {QStringLiteral("titleFr"), QStringLiteral("titleAr"),
                               QStringLiteral("titleEn")};

// Expects the second text lower-cased already. A number never matches, even when its digits are
// the same.
bool isText(const QJsonValue& value, const QString& lowerCased) {
    return value.isString() && value.toString().toLower() == lowerCased;
}

// Whether the product (or its variant) has this sku or barcode.
bool hasCode(const QJsonObject& product, int variant, const QString& code) {
    QJsonObject owner = product;
    if (variant >= 0) {
        const QJsonArray variants = json::list(product.value(QStringLiteral("variants")));
        // A variant position the record does not have is no match rather than an error.
        if (variant >= variants.size())
            return false;
        owner = variants.at(variant).toObject();
    }
    return isText(owner.value(QStringLiteral("sku")), code) ||
           isText(owner.value(QStringLiteral("barcode")), code);
}

bool hasTitle(const QJsonObject& product, const QString& title) {
    return std::any_of(std::begin(titleFields), std::end(titleFields),
                       [&](const QString& field) { return isText(product.value(field), title); });
}

} // namespace

// One fixed seed, because hashes made in separate tables are merged by append and compared by
// operator==.
quint32 ProductCodes::hashOf(const QString& lowerCased) {
    return quint32(qHash(QStringView(lowerCased), 0));
}

ProductCodes::ProductCodes(const ProductRecords& products) {
    for (qsizetype i = 0; i < products.size(); ++i)
        add(ProductTexts::of(products.text(i)));
    finish();
}

void ProductCodes::addEntry(QList<Entry>& entries, const std::optional<QString>& text, int product,
                            int variant) {
    if (text)
        entries.append({hashOf(text->toLower()), product, variant});
}

void ProductCodes::add(const ProductTexts& product) {
    // The position counts products, not codes: one without any code still takes its number, so
    // later positions agree with the records.
    const int p = _products++;
    // The order of these calls decides who wins a shared code, as finish keeps it: product 0's
    // sku, then product 0's variant 1, then product 3's own sku.
    addEntry(_codes, product.fields[ProductTexts::Sku], p, -1);
    addEntry(_codes, product.fields[ProductTexts::Barcode], p, -1);
    for (int v = 0; v < product.variants.size(); ++v) {
        const ProductTexts::VariantFields& variant = product.variants.at(v);
        addEntry(_codes, variant[ProductTexts::VariantSku], p, v);
        addEntry(_codes, variant[ProductTexts::VariantBarcode], p, v);
    }
    for (const ProductTexts::Field title :
         {ProductTexts::TitleFr, ProductTexts::TitleAr, ProductTexts::TitleEn})
        addEntry(_titles, product.fields[title], p, -1);
}

void ProductCodes::finish() {
    const auto byHash = [](const Entry& a, const Entry& b) {
        return a.hash < b.hash;
    };
    for (QList<Entry>* entries : {&_codes, &_titles}) {
        std::stable_sort(entries->begin(), entries->end(), byHash); // the order added stays
        entries->squeeze();
    }
}

void ProductCodes::append(const ProductCodes& later) {
    const auto byHash = [](const Entry& a, const Entry& b) {
        return a.hash < b.hash;
    };
    const auto merged = [&](const QList<Entry>& earlier, const QList<Entry>& following) {
        QList<Entry> shifted = following;
        // Positions in the later table start at 0 again: with 3 products here, its product 1
        // becomes 4.
        for (Entry& entry : shifted)
            entry.product += _products;
        QList<Entry> all(earlier.size() + shifted.size());
        // Of equal hashes the earlier products' come first, as when added in order.
        std::merge(earlier.cbegin(), earlier.cend(), shifted.cbegin(), shifted.cend(), all.begin(),
                   byHash);
        return all;
    };
    _codes = merged(_codes, later._codes);
    _titles = merged(_titles, later._titles);
    // Raised only after both merges, which shift by the old count.
    _products += later._products;
}

std::optional<CodeMatch> ProductCodes::firstHolding(const QList<Entry>& entries, Kind kind,
                                                    const QString& code,
                                                    const ProductRecords& products) {
    const quint32 hash = hashOf(code);
    // Finds the first entry of the run with this hash; the loop then walks the run until a record
    // really holds the text.
    auto candidate = std::lower_bound(entries.cbegin(), entries.cend(), hash,
                                      [](const Entry& entry, quint32 h) { return entry.hash < h; });
    for (; candidate != entries.cend() && candidate->hash == hash; ++candidate) {
        if (candidate->product >= products.size())
            continue;
        const QJsonObject product = products.at(candidate->product);
        if (kind == Kind::Code ? hasCode(product, candidate->variant, code)
                               : hasTitle(product, code))
            return CodeMatch{candidate->product, candidate->variant};
    }
    return std::nullopt;
}

std::optional<CodeMatch> ProductCodes::findExactly(const QString& code,
                                                   const ProductRecords& products) const {
    // Any code match beats any title match, even when the title belongs to an earlier product.
    if (std::optional<CodeMatch> found = firstHolding(_codes, Kind::Code, code, products))
        return found;
    return firstHolding(_titles, Kind::Title, code, products);
}

std::optional<CodeMatch> ProductCodes::find(const QString& typed,
                                            const ProductRecords& products) const {
    const QString code = typed.trimmed().toLower();
    if (std::optional<CodeMatch> found = findExactly(code, products))
        return found;
    // The scanner readings are made from the text with its case kept, and each is lower-cased
    // afterwards, as the hashes and comparisons need.
    for (const QString& reading : codesReadAsUsScanner(typed.trimmed())) {
        if (std::optional<CodeMatch> found = findExactly(reading.toLower(), products))
            return found;
    }
    return std::nullopt;
}

} // namespace kavenori
