/*
 * Chooses a reply language from an Accept-Language header and keeps it in a thread-local variable
 * that `say` reads. ReplyLanguageScope sets that variable and puts the former value back, so
 * scopes can nest but must end in reverse order, on the thread that opened them.
 */
#include "backoffice/http/reply_language.h"

#include <QList>

#include <algorithm>

namespace kavenori::backoffice {

namespace {

thread_local ReplyLanguage current = ReplyLanguage::French;

} // namespace

ReplyLanguage replyLanguageOf(const QByteArray& acceptLanguage) {
    struct Choice {
        double weight;
        ReplyLanguage language;
    };
    QList<Choice> choices;
    for (const QByteArray& item : acceptLanguage.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        // Only the primary tag counts: "fr-CA" is read as "fr".
        const QByteArray primary = parts.value(0).trimmed().toLower().split('-').value(0);
        double weight = 1;
        for (qsizetype i = 1; i < parts.size(); ++i)
            if (const QByteArray parameter = parts[i].trimmed(); parameter.startsWith("q="))
                weight = parameter.mid(2).toDouble();
        // A weight of 0 refuses a language; an unreadable one also converts to 0.
        if (weight <= 0)
            continue;
        if (primary == "fr")
            choices.append({weight, ReplyLanguage::French});
        else if (primary == "ar")
            choices.append({weight, ReplyLanguage::Arabic});
        else if (primary == "en")
            choices.append({weight, ReplyLanguage::English});
    }
    // Stable, so equal weights keep the header's order. "ar;q=0.5, en" gives English, its weight
    // being 1 by default.
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& a, const Choice& b) { return a.weight > b.weight; });
    return choices.isEmpty() ? ReplyLanguage::French : choices.first().language;
}

ReplyLanguageScope::ReplyLanguageScope(ReplyLanguage language) : _previous(current) {
    current = language;
}

ReplyLanguageScope::~ReplyLanguageScope() {
    current = _previous;
}

QString say(const char16_t* fr, const char16_t* ar, const char16_t* en) {
    switch (current) {
    case ReplyLanguage::Arabic:
        return QString::fromUtf16(ar);
    case ReplyLanguage::English:
        return QString::fromUtf16(en);
    case ReplyLanguage::French:
        break;
    }
    return QString::fromUtf16(fr);
}

} // namespace kavenori::backoffice
