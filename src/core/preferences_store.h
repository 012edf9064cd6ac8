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

// The durable key-value store underneath the preferences. Calls are synchronous
// and are made from one thread at a time; failures throw StoreError.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual std::optional<StoredValue> read(const QString& key) = 0;
    // Applies every change or none of them.
    virtual void apply(const QList<PreferenceChange>& changes) = 0;
    // Every key stored, in no particular order.
    virtual QStringList keys() = 0;
};

} // namespace kavenori
