#pragma once

#include "local_stores.h"
#include "preferences_store.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kavenori {

// The stores of a register on this computer: the preferences in
// "preferences.sqlite" of the data folder and the secrets in the platform's
// keychain. The default data folder is "kavenori-pos" in the user's data location; another
// folder gets a keychain service of its own, so its secrets stay apart.
//
// One process at a time uses a data folder. A store that cannot be set up is
// reported on the console and replaced by one whose every operation fails with
// that reason, so the register still starts.
struct DesktopStores {
    LocalStores stores;
    QString dataFolder;
    // Values found at opening that were kept aside because they could not be
    // decoded: nothing reads them, so someone has to be told.
    QStringList unreadableCopies;
};

DesktopStores openDesktopStores(const QString& dataFolder = QString());

// The part of the opening that works on the disk (the folder, its lock, the
// preferences file and its values kept aside), which may run on any thread, so
// that the caller can do other work meanwhile.
struct OpenedDataFolder {
    QString dataFolder;
    QString keychainService;
    std::unique_ptr<PreferencesStore> preferences;
    QStringList unreadableCopies;
};
OpenedDataFolder openDataFolder(const QString& dataFolder = QString());
// The stores over an opened folder, on the thread that will use them.
DesktopStores desktopStoresIn(OpenedDataFolder opened);

// Says on the console which unreadable values are kept aside, if any.
void reportUnreadableCopies(const DesktopStores& desktop);

} // namespace kavenori
