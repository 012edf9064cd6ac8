#include "desktop_stores.h"

#include "keychain_secure_store.h"
#include "sqlite_preferences_store.h"
#include "store_error.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <cstdio>

namespace kavenori {

namespace {

const QString defaultService = QStringLiteral("kavenori-pos");

// Every operation fails with the reason the store could not be set up.
class UnavailablePreferencesStore final : public PreferencesStore {
public:
    explicit UnavailablePreferencesStore(QString reason) : _reason(std::move(reason)) {}
    std::optional<StoredValue> read(const QString&) override { throw StoreError(_reason); }
    void apply(const QList<PreferenceChange>&) override { throw StoreError(_reason); }

private:
    QString _reason;
};

// Holds the data folder's lock for as long as the store lives.
class LockedPreferencesStore final : public PreferencesStore {
public:
    LockedPreferencesStore(std::unique_ptr<QLockFile> lock, const QString& path)
        : _lock(std::move(lock)), _store(path) {}
    std::optional<StoredValue> read(const QString& key) override { return _store.read(key); }
    void apply(const QList<PreferenceChange>& changes) override { _store.apply(changes); }

private:
    std::unique_ptr<QLockFile> _lock;
    SqlitePreferencesStore _store;
};

void report(const char* service, const QString& error) {
    std::fprintf(stderr, "kavenori-pos: %s unavailable: %s\n", service, qPrintable(error));
}

std::unique_ptr<PreferencesStore> openPreferences(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw StoreError(QStringLiteral("no writable data folder (%1)").arg(folder));
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("register.lock")));
    lock->setStaleLockTime(0); // only a live process holds the folder
    if (!lock->tryLock(0)) {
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

DesktopStores openDesktopStores(const QString& dataFolder) {
    DesktopStores result;
    if (!dataFolder.isEmpty()) {
        result.dataFolder = QDir(dataFolder).absolutePath();
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            report("application folder", QStringLiteral("no data location on this platform"));
        else
            result.dataFolder = QDir(base).filePath(defaultService);
    }

    std::unique_ptr<PreferencesStore> preferences;
    try {
        preferences = openPreferences(result.dataFolder);
    } catch (const StoreError& error) {
        report("preferences store", error.message());
        preferences = std::make_unique<UnavailablePreferencesStore>(
            QStringLiteral("Preferences store unavailable: ") + error.message());
    }
    result.stores.preferences = std::make_shared<Preferences>(std::move(preferences));

    const QString service = dataFolder.isEmpty()
                                ? defaultService
                                : defaultService + QLatin1Char('@') + result.dataFolder;
    result.stores.secure = std::make_shared<KeychainSecureStore>(service);
    return result;
}

} // namespace kavenori
