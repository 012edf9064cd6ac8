#pragma once

// The admin speaks French (the default), Arabic (right to left) and English, like the
// registers. Texts are given in the three languages (admin_texts.h) and chosen here.

#include <QString>

namespace kavenori::backoffice::admin {

enum class Language { French, Arabic, English };

struct Text {
    const char16_t* fr;
    const char16_t* ar;
    const char16_t* en;
};

// "fr", "ar" or "en"; French for anything else.
Language languageOf(const QString& code);
QString codeOf(Language language);
bool rightToLeft(Language language);

QString tr(Language language, const Text& text);

// A product's title in the language, or its French one when it has none there.
QString titleIn(Language language, const QString& fr, const QString& ar, const QString& en);

// Whole dinars as the registers show them: "1 234 DA" (narrow no-break spaces) in French,
// "1,234 DA" in Arabic (kept left to right within the page) and English.
QString money(Language language, qint64 amount);
// A register's local time (2024-05-01T09:05:03.007) as dd/MM/yyyy HH:mm.
QString localTime(const QString& timestamp);
// Only the HH:mm of it.
QString timeOfDay(const QString& timestamp);

} // namespace kavenori::backoffice::admin
