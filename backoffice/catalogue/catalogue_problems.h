#pragma once

// What is wrong with a product as typed in the admin's form or read from a catalogue
// file: a kind of problem, where it is (a file's line and column, or a form's field) and
// what it concerns. The admin and the command line say it in the reader's language.

#include <QList>
#include <QString>

namespace kavenori::backoffice {

enum class CatalogueProblem {
    Required,          // the field is empty
    TooLong,           // detail: the longest allowed
    ControlCharacters, // control or reordering characters
    NotWholeNumber,    // e.g. "12,5"
    Negative,
    OutOfRange,
    SkuTaken,          // detail: the sku or title of the product that has it
    BarcodeTaken,      // detail: the same
    SkuRepeated,       // detail: the line it is first on
    BarcodeRepeated,   // detail: the line it is first on
    ParentUnknown,     // detail: the parentSku
    ParentIsVariant,   // detail: the parentSku
    NotForProduct,     // size or colour on a product's own line
    VariantElsewhere,  // the variant's sku belongs to another product's variant
    VariantHasHistory, // a variant with sales or adjustments cannot be removed
    MissingColumn,     // detail: the column's name
    NotUtf8,
    UnclosedQuote,
    EmptyFile,
    TooManyRows, // detail: the limit
};

struct FieldProblem {
    int line = 0;   // a file's line; 0 for a form
    QString column; // the file's column or the form's field, as in "price" or "v2_sku"
    CatalogueProblem problem = CatalogueProblem::Required;
    QString detail;
};

using FieldProblems = QList<FieldProblem>;

} // namespace kavenori::backoffice
