#include "desktop_stores.h"

#include "keychain_secure_store.h"
#include "sqlite_preferences_store.h"
#include "store_error.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cstdio>

namespace kavenori {

namespace {

const QString defaultService = QStringLiteral("kavenori-pos");

// Every operation fails with the reason the store could not be set up.
class UnavailablePreferencesStore final : public PreferencesStore {
public:
    explicit UnavailablePreferencesStore(QString reason) : _reason(std::move(reason)) {}
    std::optional<StoredValue> read(const QString&) override { throw StoreError(_reason); }
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>&, const OutboxChange&) override {
        throw StoreError(_reason);
    }
    QStringList keys() override { throw StoreError(_reason); }
    QList<OutboxRow> outboxRows() override { throw StoreError(_reason); }

private:
    QString _reason;
};

// Holds the data folder's lock for as long as the store lives.
class LockedPreferencesStore final : public PreferencesStore {
public:
    LockedPreferencesStore(std::unique_ptr<QLockFile> lock, const QString& path)
        : _lock(std::move(lock)), _store(path) {}
    std::optional<StoredValue> read(const QString& key) override { return _store.read(key); }
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) override {
        _store.apply(changes, outbox);
    }
    QStringList keys() override { return _store.keys(); }
    QList<OutboxRow> outboxRows() override { return _store.outboxRows(); }

private:
    std::unique_ptr<QLockFile> _lock;
    SqlitePreferencesStore _store;
};

void report(const char* service, const QString& error) {
    std::fprintf(stderr, "kavenori-pos: %s unavailable: %s\n", service, qPrintable(error));
}

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the folder, readable by its owner alone, when it is missing; a folder of
// the register's own (the default one) is made so again if it was not.
bool prepareFolder(const QString& folder, bool ownFolder) {
    const QDir dir(folder);
    if (!dir.exists()) {
        if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !QDir().mkdir(folder, ownerOnly))
            return dir.exists(); // made meanwhile by another process
        return true;
    }
    if (ownFolder)
        QFile::setPermissions(folder, ownerOnly);
    return true;
}

// What stops anything being written in the folder, in the system's own words.
QString whyUnwritable(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("write-check-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    if (probe.write(QByteArray(4096, '\0')) < 0 || !probe.flush())
        return probe.errorString();
    return QStringLiteral("the lock file could not be written");
}

std::unique_ptr<PreferencesStore> openPreferences(const QString& folder, bool ownFolder) {
    if (folder.isEmpty() || !prepareFolder(folder, ownFolder))
        throw StoreError(QStringLiteral("no writable data folder (%1)").arg(folder));
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("register.lock")));
    lock->setStaleLockTime(0); // only a live process holds the folder
    if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError)
            throw StoreError(QStringLiteral("the data folder %1 cannot be written: %2")
                                 .arg(folder, whyUnwritable(folder)));
        qint64 pid = 0;
        QString host, application;
        lock->getLockInfo(&pid, &host, &application);
        throw StoreError(QStringLiteral("the data folder %1 is in use by %2 (process %3)")
                             .arg(folder, application)
                             .arg(pid));
    }
    return std::make_unique<LockedPreferencesStore>(
        std::move(lock), QDir(folder).filePath(QStringLiteral("preferences.sqlite")));
}

// The folder's store, or, when it cannot be set up (reported), one whose every
// operation fails with the reason.
std::unique_ptr<PreferencesStore> preferencesIn(const QString& folder, bool ownFolder) {
    try {
        return openPreferences(folder, ownFolder);
    } catch (const StoreError& error) {
        report("preferences store", error.message());
        return std::make_unique<UnavailablePreferencesStore>(
            QStringLiteral("Preferences store unavailable: ") + error.message());
    }
}

// The backup keys of the values kept aside; none when the store is unavailable
// (already reported).
QStringList setAsideIn(PreferencesStore& store) {
    try {
        return setAsideKeysIn(store);
    } catch (const StoreError&) {
        return {};
    }
}

void reportSetAside(const QString& folder, const QStringList& keys) {
    if (keys.isEmpty())
        return;
    std::fprintf(stderr,
                 "kavenori-pos: %lld unreadable value(s) kept aside in %s: %s "
                 "(kavenori-pos-cli status lists them)\n",
                 static_cast<long long>(keys.size()), qPrintable(folder),
                 qPrintable(keys.join(QStringLiteral(", "))));
}

// Opens the data folder the first time it is used, on the thread that uses it,
// and then says which values are kept aside.
class OpenedOnFirstUse final : public PreferencesStore {
public:
    OpenedOnFirstUse(QString folder, bool ownFolder)
        : _folder(std::move(folder)), _ownFolder(ownFolder) {}
    std::optional<StoredValue> read(const QString& key) override { return opened().read(key); }
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) override {
        opened().apply(changes, outbox);
    }
    QStringList keys() override { return opened().keys(); }
    QList<OutboxRow> outboxRows() override { return opened().outboxRows(); }

private:
    PreferencesStore& opened() {
        if (!_store) {
            _store = preferencesIn(_folder, _ownFolder);
            reportSetAside(_folder, setAsideIn(*_store));
        }
        return *_store;
    }

    QString _folder;
    bool _ownFolder;
    std::unique_ptr<PreferencesStore> _store;
};

// The data folder: the given one, or "kavenori-pos" in the user's data location
// (empty, reported, when there is none).
QString dataFolderFor(const QString& given) {
    if (!given.isEmpty())
        return QDir(given).absolutePath();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        report("application folder", QStringLiteral("no data location on this platform"));
        return {};
    }
    return QDir(base).filePath(defaultService);
}

std::shared_ptr<SecureStore> secureStoreFor(const QString& given, const QString& folder) {
    return std::make_shared<KeychainSecureStore>(
        given.isEmpty() ? defaultService : defaultService + QLatin1Char('@') + folder);
}

} // namespace

void reportUnreadableCopies(const DesktopStores& desktop) {
    reportSetAside(desktop.dataFolder, desktop.unreadableCopies);
}

DesktopStores openDesktopStores(const QString& dataFolder) {
    DesktopStores result;
    result.dataFolder = dataFolderFor(dataFolder);
    std::unique_ptr<PreferencesStore> preferences =
        preferencesIn(result.dataFolder, dataFolder.isEmpty());
    result.unreadableCopies = setAsideIn(*preferences);
    result.stores.preferences = std::make_shared<Preferences>(std::move(preferences));
    result.stores.secure = secureStoreFor(dataFolder, result.dataFolder);
    return result;
}

LocalStores openDesktopStoresOnFirstUse() {
    const QString folder = dataFolderFor(QString());
    return {std::make_shared<Preferences>(std::make_unique<OpenedOnFirstUse>(folder, true)),
            secureStoreFor(QString(), folder)};
}

} // namespace kavenori
