#pragma once

// Finds where values lie in a JSON text without decoding it: strings and nested
// brackets are skipped, nothing else is checked. Whoever uses a span decodes it,
// which checks it.

#include <QByteArrayView>
#include <QList>
#include <QVarLengthArray>

#include <optional>

namespace kavenori::json {

struct Span {
    qsizetype begin;
    qsizetype end;

    QByteArrayView in(QByteArrayView text) const { return text.sliced(begin, end - begin); }
};

// Each element of the array that is the whole text; none when the text is not
// one bracketed array.
std::optional<QList<Span>> elementSpans(QByteArrayView arrayText);

// One member of an object's text: its name as written (escapes and all, without
// the quotes) and where its value lies.
struct Member {
    QByteArrayView name;
    Span value;
};
using Members = QVarLengthArray<Member, 32>;

// The members of the object that is the whole text, in the order written; none
// when the text is not one braced object.
std::optional<Members> members(QByteArrayView objectText);

// The value of the object's member written with this name (the last one, should
// the name be written twice); none when the text is not one braced object or has
// no such member. The name is compared as written, escapes and all.
std::optional<Span> memberSpan(QByteArrayView objectText, QByteArrayView name);

} // namespace kavenori::json
