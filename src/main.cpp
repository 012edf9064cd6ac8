// The register's entry: stores, endpoint, theme, then the window.

#include "core/api_base_url.h"
#include "core/desktop_stores.h"
#include "core/persistent_storage.h"
#include "core/wait_for.h"
#include "ui/kavenori_pos_app.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"

#include <QApplication>
#include <QCoroTask>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavenori-pos"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavenori POS"));

    kavenori::DesktopStores desktop = kavenori::openDesktopStores();
    kavenori::applyPosTheme(application);
    kavenori::installIconAccessibility();

    const QString apiBaseUrl = kavenori::waitForTask(kavenori::resolveApiBaseUrl());
    kavenori::KavenoriPosApp root(apiBaseUrl,
                                  {desktop.stores, &kavenori::requestPersistentStorage});
    root.show();
    const int status = QApplication::exec();
    desktop.stores.preferences->waitForWrites();
    return status;
}
