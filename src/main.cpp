// The register's entry: stores, theme and endpoint, then the window.

#include "core/api_base_url.h"
#include "core/desktop_stores.h"
#include "core/persistent_storage.h"
#include "core/tls_trust.h"
#include "core/wait_for.h"
#include "receipt/preview_printing.h"
#include "ui/first_frame_probe.h"
#include "ui/kavenori_pos_app.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QtConcurrent>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kavenori-pos"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kavenori POS"));

    // A back office with a certificate of its own (the local demo) is trusted by
    // adding its authority, before the first request; nothing is ever left unverified.
    if (const QByteArray authorities = qgetenv(kavenori::extraCertificateAuthoritiesVariable);
        !authorities.isEmpty()) {
        if (const auto problem =
                kavenori::trustCertificateAuthorities(QString::fromLocal8Bit(authorities)))
            std::fprintf(stderr, "kavenori-pos: %s\n", qPrintable(*problem));
    }
    // The data folder is opened (locked, its file read) on a worker while this
    // thread loads the theme's fonts and chooses the endpoint; both are done
    // before the window is made.
    QFuture<kavenori::OpenedDataFolder> opening =
        QtConcurrent::run(&kavenori::openDataFolder, QString());
    kavenori::applyPosTheme(application);
    kavenori::installIconAccessibility();
    const QString apiBaseUrl = kavenori::waitForTask(kavenori::resolveApiBaseUrl());
    kavenori::DesktopStores desktop = kavenori::desktopStoresIn(opening.takeResult());
    kavenori::reportUnreadableCopies(desktop);

    kavenori::KavenoriPosApp root(apiBaseUrl,
                                  {desktop.stores, &kavenori::requestPersistentStorage, nullptr,
                                   std::make_shared<kavenori::PreviewPrinting>()});
    if (qEnvironmentVariableIsSet(kavenori::firstFrameProbeVariable))
        kavenori::quitAfterFirstFrame(&root);
    root.show();
    const int status = QApplication::exec();
    desktop.stores.preferences->waitForWrites();
    return status;
}
