/*
 * Turns a cell's text into either a value or the one problem to report for it. wholeNumber() walks
 * the characters once and checks the bound before it adds a digit. plainText() trims, then leaves
 * the judging of characters and length to displayTextFault().
 */
#include "backoffice/catalogue/cell_readers.h"

#include "backoffice/amounts.h"
#include "backoffice/http/display_text.h"

namespace kavenori::backoffice {

namespace {

std::optional<int> digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= 0x0660 && u <= 0x0669)
        return u - 0x0660;
    if (u >= 0x06F0 && u <= 0x06F9)
        return u - 0x06F0;
    return std::nullopt;
}

bool isGroupSpace(QChar c) {
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

} // namespace

std::variant<qint64, CatalogueProblem> wholeNumber(const QString& text, bool negativeAllowed) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return CatalogueProblem::Required;
    qsizetype at = 0;
    // The typographic minus U+2212 counts as well as the hyphen.
    const bool negative = trimmed.front() == u'-' || trimmed.front() == QChar(0x2212);
    if (negative)
        at = 1;
    qint64 value = 0;
    bool digits = false;
    for (; at < trimmed.size(); ++at) {
        const QChar c = trimmed[at];
        // A space is passed over just between two digits: "1 200" gives 1200, while "- 5" and "1
        // 200" are refused.
        if (isGroupSpace(c) && digits && at + 1 < trimmed.size() && digitValue(trimmed[at + 1]))
            continue;
        const std::optional<int> digit = digitValue(c);
        if (!digit)
            return CatalogueProblem::NotWholeNumber;
        digits = true;
        // Tested before multiplying, so `value` cannot overflow. Were the bound 100, 10 followed
        // by 0 would pass (100 / 10 is 10) and 10 followed by 1 would not (99 / 10 is 9).
        if (value > (largestAmount - *digit) / 10)
            return CatalogueProblem::OutOfRange;
        value = value * 10 + *digit;
    }
    if (!digits)
        return CatalogueProblem::NotWholeNumber;
    // "-0" passes as 0 even where negative numbers are refused.
    if (negative && value != 0 && !negativeAllowed)
        return CatalogueProblem::Negative;
    return negative ? -value : value;
}

std::variant<QString, CatalogueProblem> plainText(const QString& text, qsizetype maxLength) {
    const QString trimmed = text.trimmed();
    // Returns a literal so that a null text comes back empty, not null.
    if (trimmed.isEmpty())
        return QStringLiteral("");
    const std::optional<DisplayTextFault> fault = displayTextFault(trimmed, maxLength);
    if (!fault || *fault == DisplayTextFault::NothingVisible)
        return trimmed;
    return *fault == DisplayTextFault::TooLong ? CatalogueProblem::TooLong
                                               : CatalogueProblem::ControlCharacters;
}

} // namespace kavenori::backoffice
