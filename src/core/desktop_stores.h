#pragma once

#include "local_stores.h"

#include <QString>
#include <QStringList>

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

// Says on the console which unreadable values are kept aside, if any.
void reportUnreadableCopies(const DesktopStores& desktop);

// The default folder's stores, with nothing read from the disk yet: the folder is
// opened (locked, its file opened) when the preferences are first used, on the
// thread that uses them, and the values kept aside are then said on the console.
// A window made over them does not wait for the disk.
LocalStores openDesktopStoresOnFirstUse();

} // namespace kavenori
