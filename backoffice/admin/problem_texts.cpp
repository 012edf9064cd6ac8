/*
 * Turns problem codes into sentences by picking an entry of texts and passing it through tr().
 * Neither switch has a default label, so a compiler that warns about unhandled enumerators can
 * point at a code added without a text. problemText() also inserts a detail or a column name,
 * while staffProblemText() returns its sentences as they are.
 */
#include "backoffice/admin/problem_texts.h"

#include "backoffice/admin/admin_texts.h"

namespace kavenori::backoffice::admin {

QString problemText(Language language, const FieldProblem& problem) {
    // QString::arg() warns when a string has no place marker, so the detail is inserted only if
    // the translated text holds %1.
    const auto say = [&](const Text& text) {
        const QString said = tr(language, text);
        return said.contains(u"%1") ? said.arg(problem.detail) : said;
    };
    const bool inFile = problem.line > 0;
    switch (problem.problem) {
    case CatalogueProblem::Required:
        return say(texts::problemRequired);
    case CatalogueProblem::TooLong:
        return say(texts::problemTooLong);
    case CatalogueProblem::ControlCharacters:
        return say(texts::problemControl);
    case CatalogueProblem::NotWholeNumber:
        return say(texts::problemNotWhole);
    case CatalogueProblem::Negative:
        return say(texts::problemNegative);
    case CatalogueProblem::OutOfRange:
        return say(texts::problemOutOfRange);
    case CatalogueProblem::SkuTaken:
        return say(texts::problemSkuTaken);
    case CatalogueProblem::BarcodeTaken:
        return say(texts::problemBarcodeTaken);
    case CatalogueProblem::SkuRepeated:
        return say(inFile ? texts::problemSkuRepeatedLine : texts::problemSkuRepeatedHere);
    case CatalogueProblem::BarcodeRepeated:
        return say(inFile ? texts::problemBarcodeRepeatedLine : texts::problemBarcodeRepeatedHere);
    case CatalogueProblem::ParentUnknown:
        return say(texts::problemParentUnknown);
    case CatalogueProblem::ParentIsVariant:
        return say(texts::problemParentIsVariant);
    case CatalogueProblem::NotForProduct:
        return say(texts::problemNotForProduct);
    case CatalogueProblem::VariantElsewhere:
        return say(texts::problemVariantElsewhere);
    case CatalogueProblem::VariantHasHistory:
        return say(texts::problemVariantHistory);
    case CatalogueProblem::MissingColumn:
        // Inserts the column instead of the detail, so it cannot go through say(). This text needs
        // a %1 in each language, or the column name is lost.
        return tr(language, texts::problemMissingColumn).arg(problem.column);
    case CatalogueProblem::NotUtf8:
        return say(texts::problemNotUtf8);
    case CatalogueProblem::UnclosedQuote:
        return say(texts::problemUnclosedQuote);
    case CatalogueProblem::EmptyFile:
        return say(texts::problemEmptyFile);
    case CatalogueProblem::TooManyRows:
        return say(texts::problemTooManyRows);
    }
    return {};
}

QString staffProblemText(Language language, StaffProblem problem) {
    switch (problem) {
    case StaffProblem::EmailInvalid:
        return tr(language, texts::staffEmailInvalid);
    case StaffProblem::NameRequired:
        return tr(language, texts::staffNameRequired);
    case StaffProblem::NameTooLong:
        return tr(language, texts::staffNameTooLong);
    case StaffProblem::PasswordTooShort:
        return tr(language, texts::staffPasswordTooShort);
    case StaffProblem::RoleUnknown:
        return tr(language, texts::staffRoleUnknown);
    case StaffProblem::AlreadyMember:
        return tr(language, texts::staffAlreadyMember);
    case StaffProblem::NotMember:
        return tr(language, texts::staffNotMember);
    case StaffProblem::OwnAccount:
        // Leaves the switch for the return below it, which also answers a value that matches no
        // case.
        break;
    }
    return tr(language, texts::staffOwnAccount);
}

} // namespace kavenori::backoffice::admin
