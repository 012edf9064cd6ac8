#include "product_texts.h"

#include "core/json_spans.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kavenori {

namespace {

constexpr std::array<QByteArrayView, ProductTexts::FieldCount> productNames{
    "sku", "barcode", "title", "titleFr", "titleAr", "titleEn"};
constexpr std::array<QByteArrayView, ProductTexts::VariantFieldCount> variantNames{
    "sku", "size", "color", "barcode"};
constexpr std::array<QByteArrayView, 1> variantsName{"variants"};

// A JSON string's text decoded; written without escapes (nearly always), its
// bytes are the UTF-8 text itself.
QString decodedString(QByteArrayView quoted) {
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    const QByteArray array = QByteArray("[").append(quoted).append(']');
    return QJsonDocument::fromJson(array).array().first().toString();
}

// Which of the names this member's name (as written) is, read as decoding the
// record would read it; -1 for none.
template <size_t N>
int indexOfName(const std::array<QByteArrayView, N>& names, QByteArrayView written) {
    QByteArray unescaped;
    if (written.contains('\\')) {
        unescaped = decodedString(QByteArray("\"").append(written).append('"')).toUtf8();
        written = unescaped;
    }
    const auto found = std::find(names.cbegin(), names.cend(), written);
    return found == names.cend() ? -1 : int(found - names.cbegin());
}

// The fields with these names among the object's members that are strings.
template <size_t N>
void readFields(QByteArrayView objectText, const json::Members& members,
                const std::array<QByteArrayView, N>& names,
                std::array<std::optional<QString>, N>& fields) {
    for (const json::Member& member : members) {
        const int field = indexOfName(names, member.name);
        if (field < 0)
            continue;
        const QByteArrayView value = member.value.in(objectText);
        fields[size_t(field)] =
            value.startsWith('"') ? std::optional(decodedString(value)) : std::nullopt;
    }
}

QList<ProductTexts::VariantFields> variantsOf(QByteArrayView listText) {
    QList<ProductTexts::VariantFields> variants;
    const std::optional<QList<json::Span>> elements = json::elementSpans(listText);
    if (!elements)
        return variants;
    variants.reserve(elements->size());
    for (const json::Span& element : *elements) {
        ProductTexts::VariantFields fields;
        const QByteArrayView text = element.in(listText);
        if (const std::optional<json::Members> members = json::members(text))
            readFields(text, *members, variantNames, fields);
        variants.append(fields);
    }
    return variants;
}

} // namespace

ProductTexts ProductTexts::of(QByteArrayView recordText) {
    ProductTexts texts;
    const std::optional<json::Members> members = json::members(recordText);
    if (!members)
        return texts;
    readFields(recordText, *members, productNames, texts.fields);
    // The last "variants" decides, as for every other field.
    for (auto member = members->crbegin(); member != members->crend(); ++member) {
        if (indexOfName(variantsName, member->name) == 0) {
            texts.variants = variantsOf(member->value.in(recordText));
            break;
        }
    }
    return texts;
}

} // namespace kavenori
