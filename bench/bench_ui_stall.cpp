// How long the till's window stalls at shop scale. The real screen widgets (on the
// offscreen platform) against the reference back office running as a process of its
// own with 100,000 products (KAVENORI_BENCH_PRODUCTS to change), the register's
// preferences in a real SQLite file. A 2 ms timer on the UI thread notes how late each
// tick comes: the longest stall of each situation, and how many stalls passed one
// frame (16 ms), beside the same timer's jitter on an idle window.

#include "bench_util.h"

#include "support/backoffice_process.h"
#include "support/memory_stores.h"
#include "support/operation_fixtures.h"
#include "support/run_until.h"
#include "support/scripted_dialogs.h"
#include "support/stall_meter.h"

#include "core/detached.h"
#include "core/json_read.h"
#include "core/large_buffers.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

const QString email = QStringLiteral("stall@example.dz");
const QString password = QStringLiteral("stall-bench-password");

// With KAVENORI_BENCH_TRACE_STALLS set, every event that keeps the UI thread for
// more than a frame is named, and the UI thread's stack is printed every 8 ms
// while it lasts (addresses: resolve them with addr2line -f -C -e EXECUTABLE, or
// the library named): what to look at when a row is over.
namespace trace {

std::atomic<qint64> eventStartNs{0}; // 0: the UI thread is between events
pthread_t uiThread;
QElapsedTimer clock;

void printStack(int) {
    void* frames[48];
    const int count = backtrace(frames, 48);
    static const char header[] = "  -- UI thread stack:\n";
    [[maybe_unused]] const auto written = write(2, header, sizeof header - 1);
    backtrace_symbols_fd(frames, count, 2);
}

void watch() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        const qint64 start = eventStartNs.load();
        if (start != 0 && clock.nsecsElapsed() - start > 16'000'000)
            pthread_kill(uiThread, SIGUSR2);
    }
}

} // namespace trace

class TracingApplication : public QApplication {
public:
    TracingApplication(int& argc, char** argv) : QApplication(argc, argv) {
        if (!_tracing)
            return;
        trace::uiThread = pthread_self();
        trace::clock.start();
        std::signal(SIGUSR2, trace::printStack);
        std::thread(trace::watch).detach();
    }

    bool notify(QObject* receiver, QEvent* event) override {
        if (!_tracing)
            return QApplication::notify(receiver, event);
        const qint64 outer = trace::eventStartNs.load();
        const qint64 start = trace::clock.nsecsElapsed();
        if (outer == 0)
            trace::eventStartNs = start;
        const int type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        if (outer == 0)
            trace::eventStartNs = 0;
        if (const double ms = double(trace::clock.nsecsElapsed() - start) / 1e6; ms > 16.0)
            std::fprintf(stderr, "    %.1f ms in event %d to %s \"%s\"\n", ms, type,
                         receiver->metaObject()->className(),
                         qUtf8Printable(receiver->objectName()));
        return handled;
    }

private:
    bool _tracing = qEnvironmentVariableIsSet("KAVENORI_BENCH_TRACE_STALLS");
};

// A register with its preferences in a SQLite file of its own.
struct Register {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<PosHome> home;

    // The keyring outlives the register, as the system's does.
    Register(const QString& file, std::shared_ptr<MemorySecureStore> keyring)
        : preferences(
              std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(file))),
          secure(std::move(keyring)) {}

    // The screen as the register opens it.
    void open(const QString& baseUrl) {
        const auto alwaysKept = []() -> QCoro::Task<bool> {
            co_return true;
        };
        home = std::make_unique<PosHome>(
            baseUrl, PosHomeServices{{preferences, secure}, alwaysKept, dialogs, nullptr});
        home->resize(1366, 768);
        home->show();
    }
    PosHomeState& state() { return home->state(); }
    bool selling() { return state().view() == PosView::Selling && !state().signingIn(); }
};

void row(const char* situation, StallMeter& meter, double idleLongest,
         const std::function<void()>& work) {
    if (qEnvironmentVariableIsSet("KAVENORI_BENCH_TRACE_STALLS"))
        std::fprintf(stderr, "== %s\n", situation);
    QElapsedTimer elapsed;
    resetPeakResident(); // the peak printed is this row's own
    const double residentBefore = statusMb("VmRSS");
    meter.start();
    elapsed.start();
    work();
    const double total = double(elapsed.nsecsElapsed()) / 1e6;
    // The screen draws what the work changed, and a late tick is noted, before the
    // meter stops.
    runUntil([] { return false; }, 100);
    meter.stop();
    std::printf("%-58s stall %6.1f ms (%3d >16)  UI busy %6.1f ms (%3d >16)  took %6.0f ms"
                "  idle stall %4.1f ms  resident %4.0f MB before, %4.0f MB after, peak %4.0f MB\n",
                situation, meter.longest(), meter.overFrame(), meter.longestBusy(),
                meter.busyOverFrame(), total, idleLongest, residentBefore, statusMb("VmRSS"),
                statusMb("VmHWM"));
    std::fflush(stdout);
}

void pass(Register& till) {
    waitForTask(till.state()._sync());
}

QJsonArray pendingSales(Register& till, int count) {
    const QString product = json::uuidText(till.state().products().at(1));
    const QString branch = json::uuidText(QJsonValue(*till.state().branch()));
    const QString register_ = json::uuidText(QJsonValue(*till.state().register_()));
    QJsonArray outbox;
    for (int i = 0; i < count; ++i)
        outbox.append(cashSale(product, branch, register_));
    return outbox;
}

} // namespace

int main(int argc, char* argv[]) {
    returnLargeBuffersToTheSystem(); // as the register does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TracingApplication application(argc, argv);
    applyPosTheme(application);
    QTemporaryDir folder;
    const int products = benchProductCount();
    std::printf("UI stalls with %d products, back office as its own process\n", products);
    BackOfficeProcess office(QStringLiteral(BACKOFFICE),
                             demoOfficeOptions(folder.path(), products, email, password));
    if (!office.waitUntilListening())
        qFatal("the back office did not start");

    StallMeter meter;
    meter.start();
    runUntil([] { return false; }, 1000);
    meter.stop();
    const double idle = meter.longest();

    const QString file = folder.filePath(QStringLiteral("preferences.sqlite"));
    const auto keyring = std::make_shared<MemorySecureStore>();
    {
        Register till(file, keyring);
        // From the first frame on, as every row.
        till.open(office.baseUrl());
        if (!QTest::qWaitForWindowExposed(till.home.get()))
            qFatal("the register's window never showed");
        runUntil([&till] { return till.state().view() == PosView::SignIn; });
        till.state().setEmail(email);
        till.state().setPassword(password);
        till.dialogs->expect<PinDialogTexts>(QStringLiteral("2580"));
        row("sign-in, first download", meter, idle, [&till] {
            detach(till.state()._login(), "the bench's sign-in");
            runUntil([&till] { return till.selling(); });
        });
    }
    Register till(file, keyring);
    // From the first frame on (the first frame has a figure of its own: first_frame.sh).
    till.open(office.baseUrl());
    if (!QTest::qWaitForWindowExposed(till.home.get()))
        qFatal("the register's window never showed");
    row("start-up with the cache, the back office reachable", meter, idle,
        [&] { runUntil([&till] { return till.selling() && till.state().online(); }); });
    row("pass with nothing new", meter, idle, [&] { pass(till); });

    // Products near the end, and a thousand spread over the catalogue (the bench
    // keeps their uuids, not a copy of the catalogue).
    QString nearTheEnd;
    QStringList thousand;
    {
        const ProductRecords& catalogue = till.state().products();
        nearTheEnd = catalogue.uuid(catalogue.size() - 3);
        for (int i = 0; i < 1000 && i < catalogue.size(); ++i)
            thousand.append(catalogue.uuid(catalogue.size() - 1 - i * 7 % catalogue.size()));
    }
    office.reprice({nearTheEnd}, 4242);
    row("pass with 1 changed product near the catalogue's end", meter, idle, [&] { pass(till); });

    office.reprice(thousand, 4343);
    QLineEdit* search = till.home->sellingView()->catalogue()->searchField();
    search->setText(QStringLiteral("mod"));
    row("pass with 1,000 changed products, text in the search field", meter, idle,
        [&] { pass(till); });
    search->clear();
    runUntil([] { return false; }, 200);
    row("first letter typed in the search field", meter, idle, [&] {
        QTest::keyClick(search, Qt::Key_M);
        QCoreApplication::processEvents();
    });
    search->clear();

    for (const int pending : {1000, 5000, 10000}) {
        waitForTask(till.preferences->write(keys::outbox, pendingSales(till, pending)));
        const QByteArray name =
            QStringLiteral("pass uploading %1 pending sales").arg(pending).toUtf8();
        row(name.constData(), meter, idle, [&] { pass(till); });
        if (till.state().pendingCount() != 0)
            qFatal("the pass left %lld operations",
                   static_cast<long long>(till.state().pendingCount()));
    }

    // For scale beside the memory figures (after them: the encoding takes memory too).
    std::printf("catalogue: %.1f MB of JSON\n",
                double(till.state().products().jsonText().size()) / 1e6);
    return 0;
}
