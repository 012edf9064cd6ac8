#pragma once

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

// Sets a key, or removes it when there is no value.
struct PreferenceChange {
    QString key;
    std::optional<StoredValue> value;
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
