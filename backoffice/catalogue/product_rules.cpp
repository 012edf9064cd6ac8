/*
 * Checks a product draft's texts and codes before it is stored, and collects the problems per form
 * field instead of stopping at the first. checkProduct() runs each text through checkText(), then
 * each code through two tests: against the draft's other codes with OwnCodes, and against codes
 * already held, through the CodeBook. The draft and the book are only read.
 */
#include "backoffice/catalogue/product_rules.h"

#include "backoffice/catalogue/cell_readers.h"
#include "backoffice/catalogue/product_keys.h"

#include <QHash>

namespace kavenori::backoffice {

namespace {

// The problems of codes within one product: each code once, whatever the case.
class OwnCodes {
public:
    // Skus and barcodes share one map, so a sku also clashes with a barcode. With sku "A1" and a
    // first variant's barcode "a1", v0_barcode gets BarcodeRepeated with "sku" as its detail. The
    // first field stays recorded, so a third use names it too.
    void use(const QString& code, const QString& field, bool isSku, FieldProblems* problems) {
        const QString key = codeKey(code);
        if (key.isEmpty())
            return;
        const auto first = _fields.constFind(key);
        if (first != _fields.constEnd()) {
            problems->append(
                {0, field,
                 isSku ? CatalogueProblem::SkuRepeated : CatalogueProblem::BarcodeRepeated,
                 *first});
            return;
        }
        _fields.insert(key, field);
    }

private:
    QHash<QString, QString> _fields; // the field each code was first given in
};

// Length is measured without surrounding spaces, and a text of exactly maxLength passes. A blank
// required text gets Required only.
void checkText(const QString& value, const QString& field, qsizetype maxLength, bool required,
               FieldProblems* problems) {
    if (required && value.trimmed().isEmpty())
        problems->append({0, field, CatalogueProblem::Required, {}});
    else if (value.trimmed().size() > maxLength)
        problems->append({0, field, CatalogueProblem::TooLong, QString::number(maxLength)});
}

} // namespace

// A code nobody holds is free, and so is one held by self. Without a self, any holder is a
// conflict.
std::optional<CatalogueProblem> codeConflict(const std::optional<CodeHolder>& holder,
                                             const std::optional<CodeHolder>& self, bool isSku) {
    if (!holder || (self && *holder == *self))
        return std::nullopt;
    return isSku ? CatalogueProblem::SkuTaken : CatalogueProblem::BarcodeTaken;
}

// The product's two codes come first, then two per variant, blanks included and unfolded: three
// variants give 8 entries.
QStringList codesOf(const ProductDraft& draft) {
    QStringList codes{draft.sku, draft.barcode};
    for (const VariantDraft& variant : draft.variants)
        codes << variant.sku << variant.barcode;
    return codes;
}

FieldProblems checkProduct(const ProductDraft& draft, const CodeBook& book,
                           std::optional<qint64> productId) {
    FieldProblems problems;
    checkText(draft.titleFr, QStringLiteral("titleFr"), maxTitleLength, true, &problems);
    checkText(draft.titleAr, QStringLiteral("titleAr"), maxTitleLength, false, &problems);
    checkText(draft.titleEn, QStringLiteral("titleEn"), maxTitleLength, false, &problems);
    checkText(draft.sku, QStringLiteral("sku"), maxCodeLength, true, &problems);
    checkText(draft.barcode, QStringLiteral("barcode"), maxCodeLength, false, &problems);

    OwnCodes own;
    const auto checkCode = [&](const QString& code, const QString& field, bool isSku,
                               const std::optional<CodeHolder>& self) {
        // Blank codes never clash with each other. A missing sku has already been reported by
        // checkText().
        if (code.trimmed().isEmpty())
            return;
        // This has to run before the early return for the product's own codes; otherwise two
        // fields sharing a code the product already holds would both pass.
        own.use(code, field, isSku, &problems);
        const std::optional<CodeHolder> holder =
            isSku ? book.skuHolder(code) : book.barcodeHolder(code);
        // A code of this product (or one of its variants) may move within it.
        const bool ours = holder && productId && holder->productId == *productId;
        if (ours)
            return;
        // A conflict is only returned when there is a holder, so it can be dereferenced for the
        // description. A code can be reported both as repeated and as taken.
        if (const std::optional<CatalogueProblem> conflict = codeConflict(holder, self, isSku))
            problems.append({0, field, *conflict, book.describe(*holder)});
    };
    const std::optional<CodeHolder> self =
        productId ? std::optional(CodeHolder{*productId, 0}) : std::nullopt;
    checkCode(draft.sku, QStringLiteral("sku"), true, self);
    checkCode(draft.barcode, QStringLiteral("barcode"), false, self);
    for (qsizetype i = 0; i < draft.variants.size(); ++i) {
        const VariantDraft& variant = draft.variants[i];
        // Field names count variants from 0 in draft order, so the second variant's sku is
        // "v1_sku".
        const QString prefix = QStringLiteral("v%1_").arg(i);
        checkText(variant.sku, prefix + QStringLiteral("sku"), maxCodeLength, true, &problems);
        checkText(variant.barcode, prefix + QStringLiteral("barcode"), maxCodeLength, false,
                  &problems);
        checkText(variant.size, prefix + QStringLiteral("size"), maxVariantTextLength, false,
                  &problems);
        checkText(variant.color, prefix + QStringLiteral("color"), maxVariantTextLength, false,
                  &problems);
        // Variants pass no self; their existing codes are recognised by product id inside
        // checkCode.
        checkCode(variant.sku, prefix + QStringLiteral("sku"), true, std::nullopt);
        checkCode(variant.barcode, prefix + QStringLiteral("barcode"), false, std::nullopt);
    }
    return problems;
}

} // namespace kavenori::backoffice
