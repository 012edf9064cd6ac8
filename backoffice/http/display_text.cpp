/*
 * Checks a text in one pass, code point by code point, and reports a single fault: excess length
 * first, then a forbidden character, then the lack of a visible one. displayTextProblem runs the
 * same check and words the result through say. Neither trims the text, so callers do that first.
 */
#include "backoffice/http/display_text.h"

#include "backoffice/http/reply_language.h"

namespace kavenori::backoffice {

namespace {

// These belong to Other_Format, a category the check otherwise lets through, so they are named by
// range.
bool reordersText(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Joiners and combining marks are allowed beside letters but do not count as visible: a text made
// only of U+200D is refused.
bool isVisible(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

} // namespace

std::optional<DisplayTextFault> displayTextFault(const QString& text, qsizetype maxLength) {
    // Counts UTF-16 units, so an emoji outside the basic plane takes two.
    if (text.size() > maxLength)
        return DisplayTextFault::TooLong;
    bool visible = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate without its partner stays as it is and is refused below as Other_Surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Surrogate ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph ||
            reordersText(c))
            return DisplayTextFault::ControlCharacters;
        visible = visible || isVisible(c);
    }
    if (!visible)
        return DisplayTextFault::NothingVisible;
    return std::nullopt;
}

std::optional<QString> displayTextProblem(const QString& text, qsizetype maxLength) {
    const std::optional<DisplayTextFault> fault = displayTextFault(text, maxLength);
    if (!fault)
        return std::nullopt;
    switch (*fault) {
    case DisplayTextFault::TooLong:
        return say(u"%1 caractères au plus.", u"%1 حرفًا على الأكثر.", u"at most %1 characters.")
            .arg(maxLength);
    case DisplayTextFault::ControlCharacters:
        return say(u"caractères de contrôle refusés.", u"أحرف التحكم مرفوضة.",
                   u"control characters refused.");
    case DisplayTextFault::NothingVisible:
        break;
    }
    return say(u"au moins un caractère visible est requis.", u"حرف مرئي واحد على الأقل مطلوب.",
               u"at least one visible character is required.");
}

} // namespace kavenori::backoffice
