#pragma once

// Reading the cells of a product (from a form or a catalogue file): whole numbers of
// dinars or units, written as a spreadsheet or a person writes them, and texts.

#include "backoffice/catalogue/catalogue_problems.h"

#include <QString>

#include <optional>
#include <variant>

namespace kavenori::backoffice {

// Longest texts of a product.
constexpr qsizetype maxTitleLength = 200;
constexpr qsizetype maxCodeLength = 64;
constexpr qsizetype maxVariantTextLength = 60;

// A whole number: digits (Western, Arabic-Indic or Eastern Arabic-Indic), optionally
// grouped by spaces ("1 200", with plain, no-break or narrow no-break spaces), and for a
// negative number a leading minus when `negativeAllowed`. "12,5", "12.5" and "1e3" are not
// whole numbers. Within the bounds of amounts.h.
std::variant<qint64, CatalogueProblem> wholeNumber(const QString& text, bool negativeAllowed);

// A trimmed text of at most `maxLength` characters without control characters; empty is
// allowed here (the caller decides whether the field is required).
std::variant<QString, CatalogueProblem> plainText(const QString& text, qsizetype maxLength);

} // namespace kavenori::backoffice
