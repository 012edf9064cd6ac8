#pragma once

#include "product_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori {

// One value of the preferences store: UTF-8 text or a boolean.
struct StoredValue {
    enum class Kind { Text, Boolean };

    Kind kind = Kind::Text;
    QByteArray text;
    bool boolean = false;

    static StoredValue ofText(QByteArray utf8) { return {Kind::Text, std::move(utf8), false}; }
    static StoredValue ofBoolean(bool value) { return {Kind::Boolean, {}, value}; }
    bool operator==(const StoredValue&) const = default;
};

// What changed in a list of records since the list a store holds under its key.
struct RecordsChanged {
    qsizetype earlierSize = 0;  // records in the list it was changed from
    QList<qsizetype> positions; // in order; those from earlierSize on were added
};

// A list of records written under a key, and what changed since the list the store
// holds there when that is known, so that a store may write only the records that
// changed.
struct RecordsWrite {
    ProductRecords records;
    std::optional<RecordsChanged> changed;
};

// Sets a key, or removes it when there is no value.
struct PreferenceChange {
    QString key;
    std::optional<StoredValue> value;
    // Set when the value is a list of records: a store writes these (the value is then an
    // empty text), so that a list with changes beside its text is never written out whole.
    std::optional<RecordsWrite> records = std::nullopt;
};

// One operation of the outbox as stored: its row, which orders the outbox and
// names the operation until it leaves, and its JSON text.
struct OutboxRow {
    qint64 row = 0;
    QByteArray json;
    bool operator==(const OutboxRow&) const = default;
};

// Rows added to the outbox and rows taken out of it.
struct OutboxChange {
    QList<OutboxRow> added;
    QList<qint64> removed;
    bool isEmpty() const { return added.isEmpty() && removed.isEmpty(); }
};

// The durable store underneath the preferences: keyed values, and the outbox as
// one row per operation. Calls are synchronous and are made from one thread at a
// time; failures throw StoreError.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<StoredValue> read(const QString& key) = 0;
    // Applies every change or none of them.
    void apply(const QList<PreferenceChange>& changes) { apply(changes, {}); }
    // Applies every change of the values and of the outbox, or none of them.
    virtual void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) = 0;
    // Every key stored, in no particular order.
    virtual QStringList keys() = 0;
    // The outbox, in order of row.
    virtual QList<OutboxRow> outboxRows() = 0;
};

} // namespace kavenori
