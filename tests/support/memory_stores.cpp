/*
 * Keeps preferences, outbox rows and secrets in memory, and can be told to fail or to stall. One
 * mutex guards the preferences side, because reads may wait on a worker thread while the test
 * changes the settings from its own. TestStores ties the parts together: Preferences works through
 * a forwarding handle, while the test seeds and inspects the same backend directly. The backend
 * outlives each Preferences made over it, which is how a restart is played.
 */
#include "memory_stores.h"

#include "core/store_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace kavenori::testing {

std::optional<StoredValue> MemoryPreferencesStore::read(const QString& key) {
    QMutexLocker lock(&_mutex);
    // wait() gives up the mutex while asleep, so releaseReads() can get in. The loop checks the
    // key again after each wake-up, as a wake-up alone doesn't prove the hold is over.
    while (!_heldKey.isEmpty() && key == _heldKey)
        _released.wait(&_mutex);
    // Checked after the wait, so a test can hold a read, turn failing on, then release it to see a
    // slow read fail.
    if (_failing)
        throw StoreError(QStringLiteral("memory store: read failed"));
    const auto found = _values.constFind(key);
    if (found == _values.cend())
        return std::nullopt;
    return *found;
}

void MemoryPreferencesStore::holdReadsOf(const QString& key) {
    const QMutexLocker lock(&_mutex);
    // Only one key is held at a time. Naming another replaces it but wakes nobody: a read already
    // waiting sleeps on until releaseReads().
    _heldKey = key;
}

void MemoryPreferencesStore::releaseReads() {
    const QMutexLocker lock(&_mutex);
    _heldKey.clear();
    _released.wakeAll();
}

void MemoryPreferencesStore::apply(const QList<PreferenceChange>& changes,
                                   const OutboxChange& outbox) {
    QMutexLocker lock(&_mutex);
    // Throws before anything is touched, so a failed apply leaves values, rows and the count of
    // applies as they were. After failNextApplies(2), two applies throw and the third goes
    // through.
    if (_failing || _appliesToFail > 0) {
        _appliesToFail = std::max(0, _appliesToFail - 1);
        throw StoreError(QStringLiteral("memory store: write failed"));
    }
    ++_applyCount;
    // Records win over a value, and a change with neither removes its key.
    for (const PreferenceChange& change : changes) {
        if (change.records) // kept as the text an earlier store kept it in
            _values.insert(change.key, StoredValue::ofText(change.records->records.jsonText()));
        else if (change.value)
            _values.insert(change.key, *change.value);
        else
            _values.remove(change.key);
    }
    // Removals come before additions, so one change can take out old rows and add new ones.
    for (const qint64 row : outbox.removed)
        _rows.remove(row);
    for (const OutboxRow& added : outbox.added) {
        Q_ASSERT(!_rows.contains(added.row)); // a row is never reused, as in SQLite's table
        _rows.insert(added.row, added.json);
    }
}

QList<OutboxRow> MemoryPreferencesStore::outboxRows() {
    QMutexLocker lock(&_mutex);
    if (_failing)
        throw StoreError(QStringLiteral("memory store: read failed"));
    QList<OutboxRow> found;
    // The map is sorted by row number, so rows come out in ascending order.
    for (auto row = _rows.cbegin(); row != _rows.cend(); ++row)
        found.append({row.key(), row.value()});
    return found;
}

QMap<qint64, QByteArray> MemoryPreferencesStore::rows() const {
    QMutexLocker lock(&_mutex);
    return _rows;
}

void MemoryPreferencesStore::setFailing(bool failing) {
    QMutexLocker lock(&_mutex);
    _failing = failing;
}

void MemoryPreferencesStore::failNextApplies(int count) {
    QMutexLocker lock(&_mutex);
    _appliesToFail = count;
}

QStringList MemoryPreferencesStore::keys() {
    QMutexLocker lock(&_mutex);
    if (_failing)
        throw StoreError(QStringLiteral("memory store: read failed"));
    return _values.keys();
}

QHash<QString, StoredValue> MemoryPreferencesStore::values() const {
    QMutexLocker lock(&_mutex);
    return _values;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the call
    // itself.
    if (failing)
        throw SecureStoreUnavailable(QStringLiteral("memory secure store: read failed"));
    const auto found = values.constFind(key);
    if (found == values.cend())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStore::write(QString key, std::optional<QString> value) {
    if (failing)
        throw SecureStoreUnavailable(QStringLiteral("memory secure store: write failed"));
    // No value means the key is removed; an empty string is still stored as a value.
    if (value)
        values.insert(key, *value);
    else
        values.remove(key);
    co_return;
}

namespace {

// Shares the backend with the test while Preferences owns its own handle.
class SharedBackend final : public PreferencesStore {
public:
    explicit SharedBackend(std::shared_ptr<MemoryPreferencesStore> backend)
        : _backend(std::move(backend)) {}
    std::optional<StoredValue> read(const QString& key) override { return _backend->read(key); }
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) override {
        _backend->apply(changes, outbox);
    }
    QStringList keys() override { return _backend->keys(); }
    QList<OutboxRow> outboxRows() override { return _backend->outboxRows(); }

private:
    // Shared ownership lets a handle go away with its Preferences while the data stays for the
    // next one.
    std::shared_ptr<MemoryPreferencesStore> _backend;
};

} // namespace

TestStores::TestStores()
    : preferencesBackend(std::make_shared<MemoryPreferencesStore>()),
      secure(std::make_shared<MemorySecureStore>()) {
    // Needs preferencesBackend, which the initializer list has already set.
    stores.preferences = reopenedPreferences();
    stores.secure = secure;
}

std::shared_ptr<Preferences> TestStores::reopenedPreferences() const {
    return std::make_shared<Preferences>(std::make_unique<SharedBackend>(preferencesBackend));
}

void TestStores::seedText(const QString& key, const QByteArray& utf8) {
    preferencesBackend->apply({{key, StoredValue::ofText(utf8)}});
}

void TestStores::seedBoolean(const QString& key, bool value) {
    preferencesBackend->apply({{key, StoredValue::ofBoolean(value)}});
}

// Only arrays and objects keep their content; any other value is stored as the text null.
void TestStores::seedJson(const QString& key, const QJsonValue& value) {
    QByteArray text = "null";
    if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    seedText(key, text);
}

std::optional<StoredValue> TestStores::stored(const QString& key) const {
    // The copy must be a named local, since the iterator below points into it.
    const QHash<QString, StoredValue> values = preferencesBackend->values();
    const auto found = values.constFind(key);
    if (found == values.cend())
        return std::nullopt;
    return *found;
}

QJsonValue TestStores::storedJson(const QString& key) const {
    const std::optional<StoredValue> value = stored(key);
    if (!value)
        return QJsonValue(QJsonValue::Undefined);
    if (value->kind == StoredValue::Kind::Boolean)
        return value->boolean;
    // Tested before parsing, because a null document would otherwise fall through to the last line
    // and come back as the string "null".
    if (value->text == "null")
        return QJsonValue(QJsonValue::Null);
    const QJsonDocument document = QJsonDocument::fromJson(value->text);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QString::fromUtf8(value->text);
}

QJsonArray TestStores::storedOutbox() const {
    QJsonArray operations;
    // Rows come in ascending row number, which gives the oldest first.
    for (const QByteArray& json : preferencesBackend->rows())
        operations.append(QJsonDocument::fromJson(json).object());
    return operations;
}

} // namespace kavenori::testing
