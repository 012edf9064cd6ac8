#pragma once

// In-memory twins of the two stores, for tests.

#include "core/local_stores.h"
#include "core/preferences_store.h"
#include "core/secure_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>

#include <memory>

namespace kavenori::testing {

class MemoryPreferencesStore final : public PreferencesStore {
public:
    std::optional<StoredValue> read(const QString& key) override;
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) override;
    QStringList keys() override;
    QList<OutboxRow> outboxRows() override;

    // Makes every later read or apply fail (a broken disk).
    void setFailing(bool failing);
    // Makes the next `count` applies fail.
    void failNextApplies(int count);
    // Makes reads of this key wait (on the preferences' worker) until released: a
    // slow disk under a large value.
    void holdReadsOf(const QString& key);
    void releaseReads();
    QHash<QString, StoredValue> values() const;
    QMap<qint64, QByteArray> rows() const;
    qsizetype applyCount() const { return _applyCount; }

private:
    mutable QMutex _mutex;
    QHash<QString, StoredValue> _values;
    QMap<qint64, QByteArray> _rows;
    QWaitCondition _released;
    QString _heldKey;
    bool _failing = false;
    int _appliesToFail = 0;
    qsizetype _applyCount = 0;
};

class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, std::optional<QString> value) override;

    QHash<QString, QString> values;
    bool failing = false; // every call throws SecureStoreUnavailable, as without a keyring
};

// Stores for one test, with direct access to what they hold.
struct TestStores {
    std::shared_ptr<MemoryPreferencesStore> preferencesBackend; // owned by `stores`
    std::shared_ptr<MemorySecureStore> secure;
    LocalStores stores;

    TestStores();

    // Fresh preferences over the same backend, as the next start of the register finds them.
    std::shared_ptr<Preferences> reopenedPreferences() const;

    // Puts a value in the preferences store as if written earlier (bypassing memory).
    void seedText(const QString& key, const QByteArray& utf8);
    void seedBoolean(const QString& key, bool value);
    void seedJson(const QString& key, const QJsonValue& value);
    // The stored value of a key, read straight from the backend.
    std::optional<StoredValue> stored(const QString& key) const;
    // The stored JSON of a key, undefined when absent.
    QJsonValue storedJson(const QString& key) const;
    // The outbox's rows, decoded, oldest first (straight from the backend).
    QJsonArray storedOutbox() const;
};

} // namespace kavenori::testing
