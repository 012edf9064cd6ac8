#include "text_search_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kavenori {

namespace {

// Separates two texts in the buffer; a query holding it matches nothing.
constexpr char separator = '\x01';

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), size_t(bytes.size())};
}

// The first match of the needle in texts from `from` to `to`, or npos. The C
// library's memmem where there is one (a skip table and vector instructions: no
// false starts on a common first byte such as a digit or the lead byte of Arabic
// letters), the standard library's search elsewhere.
size_t findIn(std::string_view texts, size_t from, size_t to, std::string_view needle) {
#if defined(__GLIBC__)
    const void* hit = memmem(texts.data() + from, to - from, needle.data(), needle.size());
    return hit ? size_t(static_cast<const char*>(hit) - texts.data()) : std::string_view::npos;
#else
    const size_t at = texts.substr(0, to).find(needle, from);
    return at;
#endif
}

} // namespace

void TextSearchIndex::reserve(qsizetype entries, qsizetype bytes) {
    _starts.reserve(entries);
    _everyEntry.reserve(entries);
    _texts.reserve(bytes);
}

void TextSearchIndex::squeeze() {
    _starts.squeeze();
    _everyEntry.squeeze();
    _texts.squeeze();
}

void TextSearchIndex::append(const TextSearchIndex& later) {
    const int textOffset = int(_texts.size());
    const int entryOffset = int(_starts.size());
    _texts += later._texts;
    _starts.reserve(_starts.size() + later._starts.size());
    _everyEntry.reserve(_everyEntry.size() + later._everyEntry.size());
    for (const int start : later._starts)
        _starts.append(start + textOffset);
    for (const int entry : later._everyEntry)
        _everyEntry.append(entry + entryOffset);
}

void TextSearchIndex::startEntry() {
    _everyEntry.append(int(_starts.size()));
    _starts.append(int(_texts.size()));
}

void TextSearchIndex::addTexts(std::span<const std::optional<QString>> texts) {
    for (const std::optional<QString>& text : texts) {
        if (!text)
            continue;
        _texts += text->toLower().toUtf8();
        _texts += separator;
    }
}

QString TextSearchIndex::normalisedQuery(const QString& text) {
    return text.toLower().trimmed();
}

QList<int> TextSearchIndex::matching(const QString& query) const {
    if (query.isEmpty())
        return _everyEntry;
    QList<int> found;
    const QByteArray needle = query.toUtf8();
    if (needle.contains(separator))
        return found;
    const std::string_view texts = view(_texts);
    const auto starts = _starts.cbegin();
    const int count = int(_starts.size());
    int entry = 0;
    size_t from = 0;
    while (entry < count) {
        const size_t at = findIn(texts, from, texts.size(), view(needle));
        if (at == std::string_view::npos)
            break;
        // Matches come in order: the entry holding this one is at or after the last.
        entry = int(std::upper_bound(starts + entry, _starts.cend(), qsizetype(at)) - starts) - 1;
        found.append(entry);
        ++entry; // one match is enough: go on with the next entry
        if (entry < count)
            from = size_t(_starts.at(entry));
    }
    return found;
}

QList<int> TextSearchIndex::matchingWithin(const QString& query,
                                           const QList<int>& candidates) const {
    QList<int> kept;
    const QByteArray needle = query.toUtf8();
    if (needle.contains(separator))
        return kept;
    const std::string_view texts = view(_texts);
    for (const int entry : candidates) {
        const qsizetype start = _starts.at(entry);
        const qsizetype end = entry + 1 < _starts.size() ? _starts.at(entry + 1) : _texts.size();
        if (findIn(texts, size_t(start), size_t(end), view(needle)) != std::string_view::npos)
            kept.append(entry);
    }
    return kept;
}

} // namespace kavenori
