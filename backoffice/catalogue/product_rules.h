#pragma once

// The rules a product must keep before it is stored from the admin's form: a French
// title and a sku, texts within their bounds, and codes no other item of the store holds
// (a sku or barcode repeated within the product itself counts too). The catalogue import
// keeps the same code rules line by line (see catalogue_import.h).

#include "backoffice/catalogue/catalogue_problems.h"
#include "backoffice/catalogue/code_book.h"
#include "backoffice/catalogue/product_draft.h"

#include <optional>

namespace kavenori::backoffice {

// Fields are named as the form names them: titleFr, sku, barcode, and v<i>_sku,
// v<i>_barcode... for the i-th variant. `productId` is the product being edited (none
// for a new one): its own codes are not taken.
FieldProblems checkProduct(const ProductDraft& draft, const CodeBook& book,
                           std::optional<qint64> productId);

// The codes the draft uses, to look them up in a CodeBook.
QStringList codesOf(const ProductDraft& draft);

// The problem with giving `code` to `self` when `holder` (from a CodeBook) holds it; none
// when it may.
std::optional<CatalogueProblem> codeConflict(const std::optional<CodeHolder>& holder,
                                             const std::optional<CodeHolder>& self, bool isSku);

} // namespace kavenori::backoffice
