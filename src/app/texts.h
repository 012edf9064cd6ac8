#pragma once

// The rules that turn the current language into texts, titles and amounts.

#include <QJsonObject>
#include <QString>
#include <QStringView>

namespace kavenori {

// One text of the screen in its three languages (the table is screen_texts.h).
struct ScreenText {
    QStringView fr;
    QStringView ar;
    QStringView en;
};

// The text in a language: Arabic for "ar", English for "en", French for every
// other code.
QString textFor(const QString& language, const ScreenText& text);

// Whether the language is laid out right to left (Arabic).
bool isRightToLeft(const QString& language);

// A product's title: the title of the language (titleFr, titleAr or titleEn),
// then titleFr, title and name, the first present and not null, in text form;
// "—" when there is none. An empty text counts as present.
QString productTitle(const QString& language, const QJsonObject& product);

// An amount of whole dinars grouped by three with the language's separator,
// then " DA": "1 000 000 DA" (U+202F groups) in French and other languages,
// "1,000,000 DA" in English and Arabic; Arabic marks a minus with U+200E.
QString formatMoney(const QString& language, qint64 amount);

} // namespace kavenori
