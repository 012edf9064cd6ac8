#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <span>

namespace kavenori {

// The searchable texts of a list of entries, lower-cased once and kept in one
// UTF-8 buffer, so that a query is one pass of a byte search over it. (UTF-8 is
// self-synchronising: a byte match of a whole text is a match of its characters.)
class TextSearchIndex {
public:
    void reserve(qsizetype entries, qsizetype bytes);
    // Gives back the room reserved, or grown into, beyond what was added.
    void squeeze();
    // Adds the entries of an index of the entries that follow this one's, after them.
    void append(const TextSearchIndex& later);
    // Starts the next entry: the texts added from now on are its own.
    void startEntry();
    // Adds to the current entry the texts that are there, lower-cased.
    void addTexts(std::span<const std::optional<QString>> texts);

    qsizetype entryCount() const { return _starts.size(); }

    // Positions of the entries with a text that contains the query, in order.
    // The query must already be normalised; an empty one matches every entry.
    QList<int> matching(const QString& query) const;
    // The same, looking only at the given positions (a previous result that
    // this query narrows).
    QList<int> matchingWithin(const QString& query, const QList<int>& candidates) const;

    // The query as the index compares it: lower-cased, surrounding white space removed.
    static QString normalisedQuery(const QString& text);

    // Equal when they hold the same texts for the same entries.
    bool operator==(const TextSearchIndex&) const = default;

private:
    QByteArray _texts;  // every entry's texts, separated so no match spans two of them
    QList<int> _starts; // where each entry's texts begin in _texts
    // 0, 1, 2...: what an empty query matches, listed as the entries are added
    // (on the thread that builds the index) and shared by every such answer.
    QList<int> _everyEntry;
};

} // namespace kavenori
