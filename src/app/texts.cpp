/*
 * Chooses screen texts, product titles and amount formats by comparing the language code with
 * three constants. An unknown code is not an error: textFor() gives French, productTitle() goes
 * straight to its fallback keys and formatMoney() groups as in French.
 */
#include "texts.h"

#include "core/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kavenori {

namespace {

const QString arabic = QStringLiteral("ar");
const QString english = QStringLiteral("en");
const QString french = QStringLiteral("fr");

} // namespace

QString textFor(const QString& language, const ScreenText& text) {
    if (language == arabic)
        return text.ar.toString();
    if (language == english)
        return text.en.toString();
    return text.fr.toString();
}

bool isRightToLeft(const QString& language) {
    return language == arabic;
}

QString productTitle(const QString& language, const QJsonObject& product) {
    QString languageKey;
    if (language == french)
        languageKey = QStringLiteral("titleFr");
    else if (language == arabic)
        languageKey = QStringLiteral("titleAr");
    else if (language == english)
        languageKey = QStringLiteral("titleEn");

    static const QString fallbacks[] = {QStringLiteral("titleFr"), QStringLiteral("title"),
                                        QStringLiteral("name")};
    // Gives none for a missing or null value, so the search moves on to the next key.
    auto firstPresent = [&](const QString& key) -> std::optional<QString> {
        const QJsonValue value = product.value(key);
        if (!json::present(value))
            return std::nullopt;
        if (std::optional<QString> text = json::textForm(value))
            return text;
        // A list or a record where a title should be: its JSON text.
        const QJsonDocument document =
            value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    };
    // The key is still empty for a language that has no title field of its own.
    if (!languageKey.isEmpty()) {
        if (auto title = firstPresent(languageKey))
            return *title;
    }
    for (const QString& key : fallbacks) {
        if (auto title = firstPresent(key))
            return *title;
    }
    return QStringLiteral("—");
}

QString formatMoney(const QString& language, qint64 amount) {
    QString separator = QStringLiteral("\u202F");
    QString minus = QStringLiteral("-");
    if (language == english || language == arabic)
        separator = QStringLiteral(",");
    // U+200E is the left-to-right mark: it keeps the minus in front of the digits inside
    // right-to-left text.
    if (language == arabic)
        minus = QStringLiteral("\u200E-");

    // Work on the magnitude as unsigned so the most negative amount keeps its digits.
    const quint64 magnitude = amount < 0 ? 0 - static_cast<quint64>(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 * separator.size());
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, this one included, are a multiple
        // of three: 1234567 gets one before the 2 and one before the 5. The test on i keeps 123
        // from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += digits.at(i);
    }
    return (amount < 0 ? minus : QString()) + grouped + QStringLiteral(" DA");
}

} // namespace kavenori
