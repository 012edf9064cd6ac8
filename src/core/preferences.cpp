#include "preferences.h"

#include "store_error.h"
#include "store_keys.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

namespace kavenori {

struct LoadedPreference {
    Preferences::Value value{QJsonValue(QJsonValue::Undefined)};
    QString error;
};

struct LoadedOutbox {
    OutboxSnapshot outbox;
    QString error;
};

struct WriteOutcome {
    QString error;
};

struct SetAsideListing {
    QStringList keys;
    QString error;
};

namespace {

using Value = Preferences::Value;

// Decodes a stored value as its key's form; none when it does not fit the form.
std::optional<Value> decode(const StoredValue& stored, StoredForm form) {
    if (form == StoredForm::Boolean) {
        if (stored.kind != StoredValue::Kind::Boolean)
            return std::nullopt;
        return QJsonValue(stored.boolean);
    }
    if (stored.kind != StoredValue::Kind::Text)
        return std::nullopt;
    if (form == StoredForm::Text)
        return QJsonValue(QString::fromUtf8(stored.text));
    if (form == StoredForm::JsonObjectOrNull && stored.text.trimmed() == "null")
        return QJsonValue(QJsonValue::Null);
    if (form == StoredForm::Records) {
        if (std::optional<ProductRecords> records = ProductRecords::fromStoredText(stored.text))
            return *records;
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored.text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (form == StoredForm::JsonArray && document.isArray())
        return QJsonValue(document.array());
    if (form != StoredForm::JsonArray && document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}

std::optional<StoredValue> encode(const QJsonValue& value, StoredForm form) {
    if (value.isUndefined())
        return std::nullopt;
    switch (form) {
    case StoredForm::Boolean:
        return StoredValue::ofBoolean(value.toBool());
    case StoredForm::Text:
        return StoredValue::ofText(value.toString().toUtf8());
    default:
        break;
    }
    if (value.isArray())
        return StoredValue::ofText(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return StoredValue::ofText(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return StoredValue::ofText(QByteArrayLiteral("null"));
}

// The store's change for a key's new value. Records go as they are, with what changed
// since the records the key held (which the store holds: writes are made in order).
PreferenceChange changeOf(const PreferenceKey& key, const Value& value,
                          const std::optional<Value>& before) {
    const auto* records = std::get_if<ProductRecords>(&value);
    if (!records)
        return {key.name, encode(std::get<QJsonValue>(value), key.form)};
    RecordsWrite written{*records, std::nullopt};
    const auto* earlier = before ? std::get_if<ProductRecords>(&*before) : nullptr;
    if (earlier) {
        if (std::optional<QList<qsizetype>> positions = records->changedSince(*earlier))
            written.changed = RecordsChanged{earlier->size(), std::move(*positions)};
    }
    return {key.name, StoredValue::ofText({}), std::move(written)};
}

// Whether a key already holds the value: records that say they changed are not
// compared (a catalogue's comparison walks every record).
bool holdsAlready(const std::optional<Value>& before, const Value& value) {
    if (!before)
        return false;
    const auto* records = std::get_if<ProductRecords>(&value);
    const auto* earlier = std::get_if<ProductRecords>(&*before);
    if (records && earlier) {
        if (const std::optional<QList<qsizetype>> changed = records->changedSince(*earlier))
            return changed->isEmpty();
    }
    return *before == value;
}

const QString setAsideMark = QStringLiteral("_unreadable_");

QString backupKeyFor(const QString& key, PreferencesStore& store) {
    const QString base =
        key + setAsideMark +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    QString candidate = base;
    for (int n = 2; store.read(candidate); ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    return candidate;
}

// The change that keeps an undecodable value aside under a backup key.
PreferenceChange setAside(const QString& key, const StoredValue& stored, PreferencesStore& store) {
    const QString backupKey = backupKeyFor(key, store);
    qWarning("Preference %s could not be decoded; its value was kept under %s", qUtf8Printable(key),
             qUtf8Printable(backupKey));
    return {backupKey, stored};
}

// Reads the store's rows into memory; a row that holds no operation is moved
// aside under the outbox key's backup name.
void loadOutbox(PreferencesStore& store, OutboxRows& outbox) {
    const QList<OutboxRow> unreadable = outbox.load(store.outboxRows());
    for (const OutboxRow& row : unreadable) {
        // One at a time: each backup name is chosen among those already stored.
        OutboxChange taken;
        taken.removed.append(row.row);
        store.apply({setAside(keys::outbox.name, StoredValue::ofText(row.json), store)}, taken);
    }
}

// Moves an outbox kept as one value into rows after the others, in its order;
// one that cannot be decoded is set aside as any value is.
void moveSingleValueOutbox(PreferencesStore& store, OutboxRows& outbox) {
    const std::optional<StoredValue> stored = store.read(keys::outbox.name);
    if (!stored)
        return;
    const std::optional<Value> value = decode(*stored, keys::outbox.form);
    QList<PreferenceChange> changes;
    OutboxChange moved;
    if (value)
        moved.added = outbox.rowsFor(std::get<QJsonValue>(*value).toArray());
    else
        changes.append(setAside(keys::outbox.name, *stored, store));
    changes.append({keys::outbox.name, std::nullopt});
    store.apply(changes, moved);
    loadOutbox(store, outbox); // the moved rows are read as any row is
}

// The outbox, loaded on first use, with any single-value outbox moved in.
OutboxRows& outboxIn(PreferencesStore& store, OutboxRows& outbox) {
    if (!outbox.isLoaded())
        loadOutbox(store, outbox);
    moveSingleValueOutbox(store, outbox);
    return outbox;
}

} // namespace

bool isSetAsideKey(const QString& key) {
    return key.contains(setAsideMark);
}

QStringList setAsideKeysIn(PreferencesStore& store) {
    QStringList found;
    for (const QString& key : store.keys()) {
        if (isSetAsideKey(key))
            found.append(key);
    }
    found.sort();
    return found;
}

Preferences::Preferences(std::unique_ptr<PreferencesStore> store, QObject* parent)
    : QObject(parent), _store(std::move(store)) {
    _worker.setMaxThreadCount(1); // one thread: store operations run in the order issued
    _worker.setExpiryTimeout(-1);
}

Preferences::~Preferences() {
    _worker.waitForDone();
}

void Preferences::waitForWrites() {
    _worker.waitForDone();
}

// Coroutines only await the work below: GCC 12 miscompiles lambdas that capture
// inside a coroutine body.
QFuture<LoadedPreference> Preferences::startLoading(const PreferenceKey& key) {
    return QtConcurrent::run(
        &_worker, [store = _store.get(), checked = _checkedKeys, key]() -> LoadedPreference {
            try {
                const std::optional<StoredValue> stored = store->read(key.name);
                if (!stored) {
                    checked->insert(key.name);
                    return {};
                }
                if (std::optional<Value> value = decode(*stored, key.form)) {
                    checked->insert(key.name);
                    return {*value, {}};
                }
                // Moved, not copied: the next start finds nothing left to set aside.
                store->apply({setAside(key.name, *stored, *store), {key.name, std::nullopt}});
                checked->insert(key.name);
                return {};
            } catch (const StoreError& error) {
                return {{}, error.message()};
            }
        });
}

QFuture<LoadedOutbox> Preferences::startLoadingOutbox() {
    return QtConcurrent::run(&_worker, [store = _store.get(), outbox = _outbox]() -> LoadedOutbox {
        try {
            return {outboxIn(*store, *outbox).snapshot(), {}};
        } catch (const StoreError& error) {
            outbox->forget(); // read again from what is durable
            return {{}, error.message()};
        }
    });
}

QFuture<WriteOutcome> Preferences::startWriting(QList<Change> changes,
                                                QList<std::optional<Value>> before,
                                                OutboxEdit outboxEdit) {
    return QtConcurrent::run(
        &_worker,
        [store = _store.get(), checked = _checkedKeys, failed = _failed, outbox = _outbox,
         changes = std::move(changes), before = std::move(before),
         outboxEdit = std::move(outboxEdit)]() -> WriteOutcome {
            if (failed->load())
                return {QStringLiteral("An earlier change of the preferences could not be "
                                       "written; this one was not written either.")};
            try {
                QList<PreferenceChange> storeChanges;
                for (qsizetype i = 0; i < changes.size(); ++i) {
                    const auto& [key, value] = changes.at(i);
                    // Storing the value the key already holds would change nothing.
                    // (Compared here: a catalogue's comparison walks 100,000 records.)
                    if (holdsAlready(before.at(i), value))
                        continue;
                    // A value this process never decoded may be one that cannot be:
                    // keep it aside before it is replaced.
                    if (!checked->contains(key.name)) {
                        if (const auto old = store->read(key.name); old && !decode(*old, key.form))
                            storeChanges.append(setAside(key.name, *old, *store));
                    }
                    storeChanges.append(changeOf(key, value, before.at(i)));
                }
                OutboxRows::Plan plan;
                if (!outboxEdit.isEmpty())
                    plan = outboxIn(*store, *outbox).plan(outboxEdit);
                if (!storeChanges.isEmpty() || !outboxEdit.isEmpty())
                    store->apply(storeChanges, plan.change);
                outbox->commit(plan);
                for (const auto& change : changes)
                    checked->insert(change.first.name);
                return {};
            } catch (const StoreError& error) {
                failed->store(true);
                outbox->forget(); // read again from what is durable
                return {error.message()};
            }
        });
}

QFuture<SetAsideListing> Preferences::startListingSetAside() {
    return QtConcurrent::run(&_worker, [store = _store.get()]() -> SetAsideListing {
        try {
            return {setAsideKeysIn(*store), {}};
        } catch (const StoreError& error) {
            return {{}, error.message()};
        }
    });
}

QCoro::Task<QStringList> Preferences::setAsideKeys() {
    const SetAsideListing listing = co_await startListingSetAside();
    if (!listing.error.isEmpty())
        throw StoreError(listing.error);
    co_return listing.keys;
}

QCoro::Task<Preferences::Value> Preferences::readValue(PreferenceKey key) {
    if (const auto known = _values.constFind(key.name); known != _values.cend())
        co_return *known;

    QFuture<LoadedPreference> loading = _loading.value(key.name);
    if (!loading.isValid()) {
        loading = startLoading(key);
        _loading.insert(key.name, loading);
    }
    const LoadedPreference loaded = co_await loading;
    _loading.remove(key.name);

    // A write issued while the value was loading is newer than what was read.
    if (const auto known = _values.constFind(key.name); known != _values.cend())
        co_return *known;
    if (!loaded.error.isEmpty())
        throw StoreError(loaded.error);
    _values.insert(key.name, loaded.value);
    co_return loaded.value;
}

QCoro::Task<QJsonValue> Preferences::read(PreferenceKey key) {
    Q_ASSERT(key.form != StoredForm::Records);
    const Value value = co_await readValue(std::move(key));
    co_return std::get<QJsonValue>(value);
}

QCoro::Task<ProductRecords> Preferences::readRecords(PreferenceKey key) {
    Q_ASSERT(key.form == StoredForm::Records);
    const Value value = co_await readValue(std::move(key));
    const auto* records = std::get_if<ProductRecords>(&value);
    co_return records ? *records : ProductRecords();
}

QCoro::Task<> Preferences::write(PreferenceKey key, Value value) {
    QList<Change> changes;
    changes.append({std::move(key), std::move(value)});
    co_await write(std::move(changes));
}

QCoro::Task<> Preferences::write(QList<Change> changes) {
    co_await write(std::move(changes), OutboxEdit());
}

QCoro::Task<OutboxSnapshot> Preferences::readOutbox() {
    const LoadedOutbox loaded = co_await startLoadingOutbox();
    if (!loaded.error.isEmpty())
        throw StoreError(loaded.error);
    co_return loaded.outbox;
}

QList<std::optional<Preferences::Value>> Preferences::remember(const QList<Change>& changes) {
    // What each key held: the worker leaves out the values that did not change.
    QList<std::optional<Value>> before;
    for (const Change& change : changes) {
        const auto known = _values.constFind(change.first.name);
        before.append(known != _values.cend() ? std::optional(*known) : std::nullopt);
        if (change.first.name == keys::outbox.name)
            _values.remove(change.first.name); // moved into the outbox's rows once written
        else
            _values.insert(change.first.name, change.second);
    }
    return before;
}

QCoro::Task<> Preferences::write(QList<Change> changes, OutboxEdit outbox) {
    if (_failed->load())
        throw StoreError(QStringLiteral("An earlier change of the preferences could not be "
                                        "written; try again in a moment."));
    QList<std::optional<Value>> before = remember(changes);
    if (changes.isEmpty() && outbox.isEmpty())
        co_return;

    ++_writesInFlight;
    const WriteOutcome outcome =
        co_await startWriting(std::move(changes), std::move(before), std::move(outbox));
    --_writesInFlight;

    if (_writesInFlight == 0 && _failed->load()) {
        // Memory holds changes that never reached the store: forget them all and
        // read again from what is durable.
        _values.clear();
        _failed->store(false);
    }
    if (!outcome.error.isEmpty())
        throw StoreError(outcome.error);
}

} // namespace kavenori
