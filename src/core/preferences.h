#pragma once

#include "outbox_rows.h"
#include "preference_key.h"
#include "preferences_store.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

namespace kavenori {

// True for the key of a value kept aside because it could not be decoded.
bool isSetAsideKey(const QString& key);
// The backup keys in a store, in order of key.
QStringList setAsideKeysIn(PreferencesStore& store);

struct LoadedPreference;
struct LoadedOutbox;
struct WriteOutcome;
struct SetAsideListing;

// The register's preferences: values decoded once and shared, kept in memory
// as the latest written state, and made durable in order on one worker thread
// so that large encodings and writes never hold up the user interface.
//
// Reading after a write always sees that write, even before it is durable:
// the memory copy changes when write() is called. A caller that reads a value,
// changes it and writes it back without awaiting anything in between therefore
// never loses a concurrent change of the same key.
//
// A stored value that cannot be decoded as its key's form is moved aside under
// a backup key before anything can overwrite it, and reads as absent; it is
// moved once, so each unreadable value has exactly one copy.
//
// The outbox is kept apart from the values, one row per operation, so that
// queuing one costs one row whatever the outbox holds. It lives on the worker
// thread: a read of it comes after every write issued before, and a write edits
// it in the same transaction as the values written with it. An outbox kept as
// one value (`keys::outbox`, as earlier versions kept it) is moved into rows, in
// its order and after the rows already there, the next time the outbox is read
// or changed; a row that does not hold an operation is moved aside as a value
// is, under the outbox key's backup name.
class Preferences : public QObject {
    Q_OBJECT
public:
    using Change = std::pair<PreferenceKey, QJsonValue>;

    explicit Preferences(std::unique_ptr<PreferencesStore> store, QObject* parent = nullptr);
    ~Preferences() override;

    // Undefined when absent; a string (Text), a bool (Boolean), or the decoded JSON.
    // Throws StoreError when the store cannot be read.
    QCoro::Task<QJsonValue> read(PreferenceKey key);

    // Writes every change in one transaction; an undefined value removes the key.
    // Completes once the changes are durable; throws StoreError when they could not
    // be written, in which case none of them are.
    QCoro::Task<> write(QList<Change> changes);
    QCoro::Task<> write(PreferenceKey key, QJsonValue value);
    // Writes the changes and edits the outbox, all in one transaction.
    QCoro::Task<> write(QList<Change> changes, OutboxEdit outbox);

    // The outbox with every edit issued so far. Throws StoreError when the store
    // cannot be read.
    QCoro::Task<OutboxSnapshot> readOutbox();

    // Waits until every write issued so far is durable or failed.
    void waitForWrites();

    // The backup keys of the values that could not be decoded, in order of key.
    // Throws StoreError when the store cannot be read.
    QCoro::Task<QStringList> setAsideKeys();

private:
    // Makes the changes the values in memory; gives what each key held before.
    QList<std::optional<QJsonValue>> remember(const QList<Change>& changes);
    QFuture<LoadedPreference> startLoading(const PreferenceKey& key);
    QFuture<LoadedOutbox> startLoadingOutbox();
    QFuture<WriteOutcome> startWriting(QList<Change> changes,
                                       QList<std::optional<QJsonValue>> before, OutboxEdit outbox);
    QFuture<SetAsideListing> startListingSetAside();

    std::unique_ptr<PreferencesStore> _store;
    QThreadPool _worker;
    QHash<QString, QJsonValue> _values;
    QHash<QString, QFuture<LoadedPreference>> _loading;
    std::shared_ptr<std::atomic<bool>> _failed = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<QSet<QString>> _checkedKeys = std::make_shared<QSet<QString>>();
    std::shared_ptr<OutboxRows> _outbox = std::make_shared<OutboxRows>(); // worker thread only
    int _writesInFlight = 0;
};

} // namespace kavenori
