// The register's entry: stores, endpoint, theme, then the window.

#include "core/api_base_url.h"
#include "core/desktop_stores.h"
#include "core/large_buffers.h"
#include "core/persistent_storage.h"
#include "core/tls_trust.h"
#include "core/wait_for.h"
#include "receipt/preview_printing.h"
#include "ui/first_frame_probe.h"
#include "ui/kavenori_pos_app.h"
#include "ui/pos_home.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"

#include <QApplication>
#include <QCoroTask>

#include <cstdio>

int main(int argc, char* argv[]) {
    kavenori::returnLargeBuffersToTheSystem();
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
    // The data folder is opened by the preferences' worker at their first use,
    // which comes after the first frame: the window never waits for the disk.
    const kavenori::LocalStores stores = kavenori::openDesktopStoresOnFirstUse();
    kavenori::applyPosTheme(application);
    kavenori::installIconAccessibility();

    const QString apiBaseUrl = kavenori::waitForTask(kavenori::resolveApiBaseUrl());
    kavenori::KavenoriPosApp root(apiBaseUrl, {stores, &kavenori::requestPersistentStorage, nullptr,
                                               std::make_shared<kavenori::PreviewPrinting>()});
    if (qEnvironmentVariableIsSet(kavenori::firstFrameProbeVariable))
        kavenori::quitAfterFirstFrame(&root);
    else if (qEnvironmentVariableIsSet(kavenori::ableToSellProbeVariable))
        kavenori::quitWhenAbleToSell(&root, root.home().state(),
                                     qEnvironmentVariable(kavenori::ableToSellProbeVariable));
    root.show();
    const int status = QApplication::exec();
    stores.preferences->waitForWrites();
    return status;
}
