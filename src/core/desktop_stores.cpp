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

} // namespace

void reportUnreadableCopies(const DesktopStores& desktop) {
    if (desktop.unreadableCopies.isEmpty())
        return;
    std::fprintf(stderr,
                 "kavenori-pos: %lld unreadable value(s) kept aside in %s: %s "
                 "(kavenori-pos-cli status lists them)\n",
                 static_cast<long long>(desktop.unreadableCopies.size()),
                 qPrintable(desktop.dataFolder),
                 qPrintable(desktop.unreadableCopies.join(QStringLiteral(", "))));
}

OpenedDataFolder openDataFolder(const QString& dataFolder) {
    OpenedDataFolder result;
    if (!dataFolder.isEmpty()) {
        result.dataFolder = QDir(dataFolder).absolutePath();
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            report("application folder", QStringLiteral("no data location on this platform"));
        else
            result.dataFolder = QDir(base).filePath(defaultService);
    }

    try {
        result.preferences = openPreferences(result.dataFolder, dataFolder.isEmpty());
    } catch (const StoreError& error) {
        report("preferences store", error.message());
        result.preferences = std::make_unique<UnavailablePreferencesStore>(
            QStringLiteral("Preferences store unavailable: ") + error.message());
    }
    try {
        result.unreadableCopies = setAsideKeysIn(*result.preferences);
    } catch (const StoreError&) {
        // Already reported: the store itself is unavailable.
    }
    result.keychainService = dataFolder.isEmpty()
                                 ? defaultService
                                 : defaultService + QLatin1Char('@') + result.dataFolder;
    return result;
}

DesktopStores desktopStoresIn(OpenedDataFolder opened) {
    DesktopStores result;
    result.dataFolder = opened.dataFolder;
    result.unreadableCopies = opened.unreadableCopies;
    result.stores.preferences = std::make_shared<Preferences>(std::move(opened.preferences));
    result.stores.secure = std::make_shared<KeychainSecureStore>(opened.keychainService);
    return result;
}

DesktopStores openDesktopStores(const QString& dataFolder) {
    return desktopStoresIn(openDataFolder(dataFolder));
}

} // namespace kavenori
