/*
 * Turns language codes into the enum and back, picks one wording out of three, and formats amounts
 * and register times for display. The functions keep no state and depend only on their arguments.
 * French is the fallback throughout: for an unknown code and for a title left blank in the chosen
 * language.
 */
#include "backoffice/admin/admin_language.h"

namespace kavenori::backoffice::admin {

// The match is exact: "AR" or an empty code gives French.
Language languageOf(const QString& code) {
    if (code == u"ar")
        return Language::Arabic;
    if (code == u"en")
        return Language::English;
    return Language::French;
}

QString codeOf(Language language) {
    switch (language) {
    case Language::Arabic:
        return QStringLiteral("ar");
    case Language::English:
        return QStringLiteral("en");
    case Language::French:
        break;
    }
    return QStringLiteral("fr");
}

bool rightToLeft(Language language) {
    return language == Language::Arabic;
}

QString tr(Language language, const Text& text) {
    switch (language) {
    case Language::Arabic:
        return QString::fromUtf16(text.ar);
    case Language::English:
        return QString::fromUtf16(text.en);
    case Language::French:
        break;
    }
    return QString::fromUtf16(text.fr);
}

QString titleIn(Language language, const QString& fr, const QString& ar, const QString& en) {
    const QString chosen = language == Language::Arabic    ? ar
                           : language == Language::English ? en
                                                           : fr;
    // Trimming serves only the test for blankness; a title that has text is returned with its
    // spaces as stored.
    return chosen.trimmed().isEmpty() ? fr : chosen;
}

QString money(Language language, qint64 amount) {
    const QString separator =
        language == Language::French ? QStringLiteral("\u202F") : QStringLiteral(",");
    const QString minus =
        language == Language::Arabic ? QStringLiteral("\u200E-") : QStringLiteral("-");
    // The sign is removed in unsigned arithmetic because the lowest qint64 has no positive
    // counterpart, and negating it as signed would overflow.
    const quint64 magnitude = amount < 0 ? 0 - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 has seven
        // digits, so one goes before index 1 and one before index 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    const QString amountText = (amount < 0 ? minus : QString()) + grouped + QStringLiteral(" DA");
    // Within a right-to-left page the amount keeps its order ("1,234 DA", never "DA 1,234"):
    // it is isolated as left-to-right text.
    return language == Language::Arabic ? u'\u2066' + amountText + u'\u2069' : amountText;
}

// Cuts by fixed position without parsing: 2024-05-01T09:05:03.007 becomes 01/05/2024 09:05. Text
// shorter than 16 characters, an empty one included, comes back unchanged.
QString localTime(const QString& timestamp) {
    if (timestamp.size() < 16)
        return timestamp;
    return QStringLiteral("%1/%2/%3 %4")
        .arg(timestamp.mid(8, 2), timestamp.mid(5, 2), timestamp.left(4), timestamp.mid(11, 5));
}

QString timeOfDay(const QString& timestamp) {
    return timestamp.size() < 16 ? timestamp : timestamp.mid(11, 5);
}

} // namespace kavenori::backoffice::admin
