#pragma once

// The language of the messages a register's request gets back: French, Arabic or
// English, as its Accept-Language header asks; French when it names none of them.
// It holds for the thread while the request is worked on (ReplyLanguageScope), so that
// messages are worded where they are found, in that language.

#include <QByteArray>
#include <QString>

namespace kavenori::backoffice {

enum class ReplyLanguage { French, Arabic, English };

// The preferred of fr, ar and en in an Accept-Language header (by weight, then order).
ReplyLanguage replyLanguageOf(const QByteArray& acceptLanguage);

class ReplyLanguageScope {
public:
    explicit ReplyLanguageScope(ReplyLanguage language);
    ~ReplyLanguageScope();
    ReplyLanguageScope(const ReplyLanguageScope&) = delete;
    ReplyLanguageScope& operator=(const ReplyLanguageScope&) = delete;

private:
    ReplyLanguage _previous;
};

// The message in the language of the request being worked on (French outside any).
QString say(const char16_t* fr, const char16_t* ar, const char16_t* en);

} // namespace kavenori::backoffice
