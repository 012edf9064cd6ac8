#pragma once

// The catalogue's products held as their compact JSON text, one after another in
// one buffer that is itself the JSON array: about the size of the text, where Qt's
// JSON values take three to four times that. A record is decoded when asked for,
// and the whole list is stored as it stands, without encoding. An element that is
// not a record is kept as it is and reads as the empty record. Records changed by
// uuid (withRecords) stand beside that buffer, which the changed list shares, until
// they are many enough to write the whole list out afresh.
//
// Immutable and implicitly shared: copies cost nothing.

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace kavenori {

// Where a list came from, when it was made from another by replacing records in
// place and adding some: that list (not kept alive for this) and the positions whose
// records differ from it, in order.
struct ProductRecordsLineage {
    std::weak_ptr<const void> origin;
    QList<qsizetype> changed;
};

// Records written one after another as a JSON array's text.
struct ProductRecordsData {
    QByteArray text{"[]"};       // "[record,record,...]"
    QList<qsizetype> starts;     // where each record's text starts in `text`
    QByteArray uuids;            // every record's uuid in UTF-8, one after another
    QList<qsizetype> uuidStarts; // where each uuid starts in `uuids`
    ProductRecordsLineage lineage;
    // The position of each uuid, made the first time a change by uuid asks for it.
    mutable std::once_flag positionsMade;
    mutable QHash<QByteArrayView, qsizetype> positions;
    mutable bool uuidRepeated = false;
};

struct ProductRecordsOverlay;

class ProductRecords {
public:
    ProductRecords();

    static ProductRecords fromArray(const QJsonArray& records);
    // The records of a JSON array's text; none when the text is not a JSON array.
    // Each record keeps its text as written. A text written without spaces between
    // its elements (as this class writes it) is kept as it is, not copied.
    static std::optional<ProductRecords> fromJsonText(QByteArray arrayText);
    // The same for a list's text this class wrote and a local store kept: its
    // elements were checked when the list was made, so only the array's structure
    // is checked again and each record's uuid read, without decoding the records
    // (a start at a million products would spend seconds on it).
    static std::optional<ProductRecords> fromStoredText(QByteArray arrayText);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // Decodes the record at this position (the empty record for another value).
    QJsonObject at(qsizetype position) const;
    // Decodes the element at this position, whatever it is.
    QJsonValue value(qsizetype position) const;
    // The record's JSON text.
    QByteArrayView text(qsizetype position) const;
    // Whether the element at this position is a record (a JSON object).
    bool isRecord(qsizetype position) const { return text(position).startsWith('{'); }
    // The text form of the record's uuid; empty when it has none.
    QString uuid(qsizetype position) const;
    // The same in UTF-8, as the list holds it.
    QByteArrayView uuidText(qsizetype position) const;

    // The whole list as a JSON array's text: shared as it stands, but written out for a
    // list with records changed beside it (tests, small lists).
    QByteArray jsonText() const;
    // About how many bytes the records' texts take.
    qsizetype textBytes() const;
    // Decodes every record (small lists: tests, the diagnostics tool).
    QJsonArray toArray() const;

    // Equal when their records' texts are equal.
    bool operator==(const ProductRecords& other) const;

    // This list with records changed by uuid: a record whose uuid the list holds
    // replaces it where it stands, any other is added at the end, in order (a later
    // one of the same uuid replacing an earlier). The new list says what changed
    // (changedSince). Costs the changes, not the list, but for a look-up of the list's
    // uuids made once. None when the list holds a uuid twice.
    std::optional<ProductRecords> withRecords(const ProductRecords& changes) const;

    // The positions whose records differ from `earlier`'s, in order, when this list
    // was made from `earlier` (withRecords, Builder::madeFrom); none when that is not
    // known.
    // Costs nothing: it says what the builder was told, without comparing.
    std::optional<QList<qsizetype>> changedSince(const ProductRecords& earlier) const;

    // Builds a list one record at a time.
    class Builder {
    public:
        explicit Builder(qsizetype expectedBytes = 0);
        // Appends an element's text, which must be a JSON value's text.
        void append(QByteArrayView elementText, QByteArrayView uuid);
        void append(const QJsonValue& element);
        // Appends the record at this position of another list.
        void append(const ProductRecords& records, qsizetype position);
        // Says that the list being built is `origin` with the records at these
        // positions (in order) replaced or appended, and every other one as it stands.
        void madeFrom(const ProductRecords& origin, QList<qsizetype> changedPositions);
        ProductRecords take();

    private:
        std::shared_ptr<ProductRecordsData> _data;
    };

private:
    enum class ElementCheck { Decoded, StructureOnly };
    static std::optional<ProductRecords> fromText(QByteArray arrayText, ElementCheck check);
    explicit ProductRecords(std::shared_ptr<const ProductRecordsData> data,
                            std::shared_ptr<const ProductRecordsOverlay> overlay = nullptr);
    // What names this list for changedSince: its overlay, else its buffer.
    std::shared_ptr<const void> identity() const;
    const ProductRecordsLineage& lineage() const;
    ProductRecords written() const;

    std::shared_ptr<const ProductRecordsData> _data;
    std::shared_ptr<const ProductRecordsOverlay> _overlay; // null when none
};

} // namespace kavenori
