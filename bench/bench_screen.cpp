// The screen's synchronisation pass with 1,000 operations pending: from the pass
// starting to the screen showing its result (the header's count gone), against
// the repository's upload alone of the same 1,000 operations, taken in turns. Both
// sides sync to disk: the register's preferences and the back office's database are
// SQLite files with their usual settings.

#include "bench_util.h"

#include "support/memory_stores.h"
#include "support/operation_fixtures.h"
#include "support/scripted_dialogs.h"

#include "backoffice/back_office_server.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "ui/header_bar.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

QJsonArray sales(const QString& product, const QString& branch, const QString& register_,
                 int count) {
    QJsonArray outbox;
    for (int i = 0; i < count; ++i)
        outbox.append(cashSale(product, branch, register_));
    return outbox;
}

// True once the header shows no count of waiting operations.
bool nothingWaits(PosHome& home) {
    const auto* chip = home.sellingView()->findChild<QFrame*>(QStringLiteral("pendingChip"));
    return chip && !chip->isVisible();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    applyPosTheme(application);
    QTemporaryDir folder;
    backoffice::BackOfficeServer office;
    auto options =
        backoffice::ServerOptions::inProcess(folder.filePath(QStringLiteral("office.sqlite")));
    options.maxBodyBytes = 64 * 1024 * 1024;
    QString error;
    if (!office.start(options, &error))
        qFatal("back office: %s", qPrintable(error));
    office.seedDemo(QStringLiteral("bench@example.dz"), QStringLiteral("bench-password"));

    const LocalStores stores{std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(
                                 folder.filePath(QStringLiteral("register.sqlite")))),
                             std::make_shared<MemorySecureStore>()};
    auto dialogs = std::make_shared<ScriptedDialogs>();
    dialogs->expect<PinDialogTexts>(QStringLiteral("1234"));
    const auto alwaysKept = []() -> QCoro::Task<bool> {
        co_return true;
    };
    PosHome home(office.baseUrl(), PosHomeServices{stores, alwaysKept, dialogs, nullptr});
    home.resize(1280, 800);
    home.show();
    PosHomeState& state = home.state();
    state.setEmail(QStringLiteral("bench@example.dz"));
    state.setPassword(QStringLiteral("bench-password"));
    waitForTask(state._login());
    const QString branch = state.branch()->value(QStringLiteral("uuid")).toString();
    const QString register_ = state.register_()->value(QStringLiteral("uuid")).toString();
    const QString product = state.products().uuid(0);

    std::vector<double> passes, uploads;
    for (int round = 0; round < 5; ++round) {
        waitForTask(
            stores.preferences->write(keys::outbox, sales(product, branch, register_, 1000)));
        // The pass redraws the screen as it ends: its end is when the header shows the result.
        passes.push_back(medianMs(1, [&] { waitForTask(state._sync()); }));
        if (!nothingWaits(home) || state.pendingCount() != 0)
            qFatal("the pass should leave nothing waiting");

        waitForTask(
            stores.preferences->write(keys::outbox, sales(product, branch, register_, 1000)));
        auto repo = std::make_shared<PosRepository>(office.baseUrl(), stores);
        uploads.push_back(medianMs(1, [&] { waitForTask(repo->sync()); }));
    }
    std::sort(passes.begin(), passes.end());
    std::sort(uploads.begin(), uploads.end());
    report("screen pass, 1,000 pending, to the header's update", passes[2],
           "the repository's upload alone", uploads[2]);
    return 0;
}
