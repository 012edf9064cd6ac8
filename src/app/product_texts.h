#pragma once

// The texts of a product record that searching, scanning and the stock list read,
// taken from the record's JSON text in one pass instead of decoding the whole
// record: building a catalogue's indexes reads them for every product.

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace kavenori {

struct ProductTexts {
    enum Field { Sku, Barcode, Title, TitleFr, TitleAr, TitleEn, FieldCount };
    enum VariantField { VariantSku, VariantSize, VariantColor, VariantBarcode, VariantFieldCount };
    using Fields = std::array<std::optional<QString>, FieldCount>;
    using VariantFields = std::array<std::optional<QString>, VariantFieldCount>;

    // A field is there only when its value is a JSON string (the last one, should
    // the record name it twice), as decoding the record would give it.
    Fields fields;
    // One per element of the record's "variants" list, in order (an element that
    // is not a record holds no field); none when "variants" is not a list.
    QList<VariantFields> variants;

    // The texts of a record's JSON text; none at all for another JSON value.
    static ProductTexts of(QByteArrayView recordText);

    bool operator==(const ProductTexts&) const = default;
};

} // namespace kavenori
