/*
 * Walks JSON text with a byte index and gives back offsets into it, copying none of the text.
 * elementSpans and members run the same loop: skip spaces, let afterValue find where a value ends,
 * then demand a comma or the closing bracket. Each scanning helper takes an index and returns the
 * next one, or none, which ends the whole scan. Spans and member names refer to the caller's text,
 * which must stay alive and unchanged while they are used.
 */
#include "json_spans.h"

namespace kavenori::json {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// Just after the string that opens at `at`; none when it never closes.
std::optional<qsizetype> afterString(QByteArrayView text, qsizetype at) {
    // Starts past the opening quote. A backslash skips the byte after it, so in "a\"b" the inner
    // quote is passed over and the result is 6.
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at; // the escaped character cannot close the string
        else if (text[at] == '"')
            return at + 1;
    }
    return std::nullopt;
}

// Just after the value that starts at `at`; none when it never ends.
std::optional<qsizetype> afterValue(QByteArrayView text, qsizetype at) {
    // Callers may pass an index at the end of the text, as after a last comma or colon.
    if (at >= text.size())
        return std::nullopt;
    const char first = text[at];
    if (first == '"')
        return afterString(text, at);
    if (first != '{' && first != '[') { // a number, true, false or null
        const qsizetype begin = at;
        while (at < text.size() && !isSpace(text[at]) && text[at] != ',' && text[at] != '}' &&
               text[at] != ']')
            ++at;
        // Nothing consumed means the value is missing: in [1,] the scan stops at once on the
        // bracket, so the array is refused.
        return at > begin ? std::optional(at) : std::nullopt;
    }
    // One counter serves both kinds of bracket: [{"a":1}] goes 1, 2, 1, 0 and ends there. Whether
    // the kinds pair up is left to the decoding.
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        // Strings are jumped over whole, so a bracket inside one does not change the depth.
        if (c == '"') {
            const std::optional<qsizetype> after = afterString(text, at);
            if (!after)
                return std::nullopt;
            at = *after;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return at + 1;
        ++at;
    }
    return std::nullopt;
}

// Whether only spaces follow `at`.
bool endsAt(QByteArrayView text, qsizetype at) {
    return skipSpace(text, at) == text.size();
}

} // namespace

std::optional<QList<Span>> elementSpans(QByteArrayView text) {
    qsizetype at = skipSpace(text, 0);
    if (at == text.size() || text[at] != '[')
        return std::nullopt;
    QList<Span> spans;
    at = skipSpace(text, at + 1);
    // The empty array is settled before the loop, which needs a value first. Its result is an
    // empty list, distinct from none.
    if (at < text.size() && text[at] == ']')
        return endsAt(text, at + 1) ? std::optional(spans) : std::nullopt;
    while (true) {
        const std::optional<qsizetype> end = afterValue(text, at);
        if (!end)
            return std::nullopt;
        // For [1, 22] the spans are 1 to 2 and 4 to 6, the end being exclusive.
        spans.append({at, *end});
        at = skipSpace(text, *end);
        if (at == text.size())
            return std::nullopt; // the array never closes
        if (text[at] == ']')
            return endsAt(text, at + 1) ? std::optional(spans) : std::nullopt;
        if (text[at] != ',')
            return std::nullopt;
        at = skipSpace(text, at + 1);
    }
}

std::optional<Members> members(QByteArrayView text) {
    qsizetype at = skipSpace(text, 0);
    if (at == text.size() || text[at] != '{')
        return std::nullopt;
    Members found;
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == '}')
        return endsAt(text, at + 1) ? std::optional(found) : std::nullopt;
    while (true) {
        if (at == text.size() || text[at] != '"')
            return std::nullopt;
        const std::optional<qsizetype> afterName = afterString(text, at);
        if (!afterName)
            return std::nullopt;
        // Leaves out both quotes: in {"ab":1} the name opens at 1 and is over at 5, so 2 bytes are
        // taken from 2.
        const QByteArrayView written = text.sliced(at + 1, *afterName - at - 2);
        at = skipSpace(text, *afterName);
        if (at == text.size() || text[at] != ':')
            return std::nullopt;
        at = skipSpace(text, at + 1);
        const std::optional<qsizetype> end = afterValue(text, at);
        if (!end)
            return std::nullopt;
        found.append({written, Span{at, *end}});
        at = skipSpace(text, *end);
        if (at == text.size())
            return std::nullopt;
        if (text[at] == '}')
            return endsAt(text, at + 1) ? std::optional(found) : std::nullopt;
        if (text[at] != ',')
            return std::nullopt;
        at = skipSpace(text, at + 1);
    }
}

std::optional<Span> memberSpan(QByteArrayView text, QByteArrayView name) {
    // The whole object is scanned first, so a broken tail gives none even when the name was
    // written before it.
    const std::optional<Members> all = members(text);
    if (!all)
        return std::nullopt;
    // Searched from the back so that the last duplicate wins: {"a":1,"a":2} gives the span of the
    // 2.
    for (auto member = all->crbegin(); member != all->crend(); ++member) {
        if (member->name == name)
            return member->value;
    }
    return std::nullopt;
}

} // namespace kavenori::json
