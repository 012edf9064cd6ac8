#include "product_codes.h"

#include "scanner_layouts.h"

#include <QJsonObject>

namespace kavenori {

namespace {

// The first one of the same code wins: later ones are not taken.
template <typename Value>
void keepFirst(QHash<QString, Value>& codes, const QJsonValue& value, const Value& match) {
    if (!value.isString())
        return;
    const QString code = value.toString().toLower();
    if (!codes.contains(code))
        codes.insert(code, match);
}

} // namespace

ProductCodes::ProductCodes(const QJsonArray& products) {
    for (const QJsonValue& product : products)
        add(product.toObject());
}

void ProductCodes::add(const QJsonObject& product) {
    const int p = _products++;
    keepFirst(_codes, product.value(QStringLiteral("sku")), CodeMatch{p, -1});
    keepFirst(_codes, product.value(QStringLiteral("barcode")), CodeMatch{p, -1});
    const QJsonValue variants = product.value(QStringLiteral("variants"));
    if (variants.isArray()) {
        const QJsonArray list = variants.toArray();
        for (int v = 0; v < list.size(); ++v) {
            const QJsonObject variant = list.at(v).toObject();
            keepFirst(_codes, variant.value(QStringLiteral("sku")), CodeMatch{p, v});
            keepFirst(_codes, variant.value(QStringLiteral("barcode")), CodeMatch{p, v});
        }
    }
    for (const QString& field :
         {QStringLiteral("titleFr"), QStringLiteral("titleAr"), QStringLiteral("titleEn")})
        keepFirst(_titles, product.value(field), p);
}

std::optional<CodeMatch> ProductCodes::findExactly(const QString& code) const {
    if (const auto found = _codes.constFind(code); found != _codes.cend())
        return *found;
    if (const auto found = _titles.constFind(code); found != _titles.cend())
        return CodeMatch{*found, -1};
    return std::nullopt;
}

std::optional<CodeMatch> ProductCodes::find(const QString& typed) const {
    const QString code = typed.trimmed().toLower();
    if (std::optional<CodeMatch> found = findExactly(code))
        return found;
    for (const QString& reading : codesReadAsUsScanner(typed.trimmed())) {
        if (std::optional<CodeMatch> found = findExactly(reading.toLower()))
            return found;
    }
    return std::nullopt;
}

} // namespace kavenori
