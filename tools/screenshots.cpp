// Draws the register's views in French, Arabic and English from seeded in-memory
// stores and writes them as PNG files: kavenori-screenshots OUTPUT_FOLDER

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"

#include "ui/kavenori_pos_app.h"
#include "ui/pos_home.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// Lets queued work (store reads, layout) settle before a picture is taken.
void settle(TestStores& stores) {
    for (int round = 0; round < 5; ++round) {
        stores.stores.preferences->waitForWrites();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void seedSellingRegister(TestStores& stores, const QString& language) {
    stores.seedText(QStringLiteral("pos_locale"), language.toUtf8());
    stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
    stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
    stores.seedBoolean(QStringLiteral("pos_activated"), true);
    stores.seedJson(QStringLiteral("pos_catalogue"), smallCatalogue());
    stores.seedJson(QStringLiteral("pos_branch"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                {QStringLiteral("name"), QStringLiteral("Alger Centre")}});
    stores.seedJson(QStringLiteral("pos_register"),
                    QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                                {QStringLiteral("name"), QStringLiteral("Caisse 1")}});
}

bool shoot(const QString& folder, const QString& name, const QString& language,
           void (*seed)(TestStores&, const QString&), QSize size) {
    TestStores stores;
    seed(stores, language);
    KavenoriPosApp root(QStringLiteral("https://localhost:8443/api/v1"),
                        {stores.stores, []() -> QCoro::Task<bool> {
                             co_return true;
                         }});
    root.resize(size);
    root.show();
    settle(stores);
    const QString path =
        QDir(folder).filePath(name + QLatin1Char('-') + language + QStringLiteral(".png"));
    if (!root.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

void seedNothing(TestStores& stores, const QString& language) {
    stores.seedText(QStringLiteral("pos_locale"), language.toUtf8());
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(folder);
    applyPosTheme(application);
    installIconAccessibility();
    bool ok = true;
    for (const QString& language :
         {QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")}) {
        ok &= shoot(folder, QStringLiteral("selling"), language, seedSellingRegister, {1280, 800});
        ok &= shoot(folder, QStringLiteral("selling-narrow"), language, seedSellingRegister,
                    {900, 1000});
        ok &= shoot(folder, QStringLiteral("sign-in"), language, seedNothing, {1280, 800});
    }
    return ok ? 0 : 1;
}
