// How long the till's window stalls at shop scale. The real screen widgets (on the
// offscreen platform) against the reference back office running as a process of its
// own with 100,000 products (KAVENORI_BENCH_PRODUCTS to change), the register's
// preferences in a real SQLite file. A 2 ms timer on the UI thread notes how late each
// tick comes: the longest stall of each situation, and how many stalls passed one
// frame (16 ms), beside the same timer's jitter on an idle window.
// With KAVENORI_BENCH_ACCESSIBILITY set, the window is on X instead, with Qt's
// accessibility bridge on, and a client in a process of its own asks it for its state
// every 4 ms, as a screen reader would; run it as
//   dbus-run-session -- tests/support/with-xvfb.sh build/release/bench/bench_ui_stall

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
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <pthread.h>
#include <time.h>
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

// CLOCK_MONOTONIC, as the probe's clock.
qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// With KAVENORI_BENCH_ACCESSIBILITY set, an accessibility client in a process of its
// own (accessibility_probe.py) asks the window for its state every 4 ms over AT-SPI,
// as a screen reader would: the longest answer of each row, and how many answers took
// more than a frame. What the UI thread's own timer cannot see: the time Qt's
// accessibility bridge takes to answer.
class AccessibilityProbe {
public:
    void start() {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral(PROBE)};
        // KAVENORI_BENCH_ACCESSIBILITY=listen: the client also listens to the object
        // events, as a screen reader does.
        if (qEnvironmentVariable("KAVENORI_BENCH_ACCESSIBILITY") == u"listen")
            arguments.append(QStringLiteral("--listen"));
        _process.start(QStringLiteral("/usr/bin/python3"), arguments);
        QByteArray said;
        const bool ready = runUntil(
            [&] {
                said += _process.readAllStandardOutput();
                return said.contains("ready\n") || _process.state() == QProcess::NotRunning;
            },
            60000);
        if (!ready || !said.contains("ready\n"))
            qFatal("the accessibility probe found no window");
    }
    void note(const char* situation, qint64 fromNs, qint64 toNs) {
        _rows.push_back({situation, fromNs, toNs});
    }
    // Stops the probe and prints its answers' times, row by row.
    void report() {
        // Waited for with the event loop running: the client's last question is
        // answered, not held until its own timeout by a thread blocked here.
        _process.terminate();
        runUntil([&] { return _process.state() == QProcess::NotRunning; }, 30000);
        std::vector<std::pair<qint64, double>> answers; // sent (ns), took (ms)
        for (const QByteArray& line : _process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                answers.emplace_back(fields[0].toLongLong(), fields[1].toDouble() / 1000.0);
        }
        std::printf("\nseen from an accessibility client asking the window for its state every "
                    "4 ms (%zu answers):\n",
                    answers.size());
        for (const Row& row : _rows) {
            int count = 0, overFrame = 0;
            double longest = 0;
            for (const auto& [sent, took] : answers) {
                if (sent < row.fromNs || sent > row.toNs)
                    continue;
                ++count;
                longest = std::max(longest, took);
                if (took > 16.0)
                    ++overFrame;
            }
            std::printf("%-58s longest answer %6.1f ms (%3d >16 of %5d)\n", row.situation.c_str(),
                        longest, overFrame, count);
        }
    }

private:
    struct Row {
        std::string situation;
        qint64 fromNs, toNs;
    };
    QProcess _process;
    std::vector<Row> _rows;
};

// Measures each situation with the UI thread's timer and, when there is one, the
// accessibility client.
struct Rows {
    StallMeter& meter;
    double idleLongest;
    AccessibilityProbe* probe;

    void measure(const char* situation, const std::function<void()>& work) {
        if (qEnvironmentVariableIsSet("KAVENORI_BENCH_TRACE_STALLS"))
            std::fprintf(stderr, "== %s\n", situation);
        QElapsedTimer elapsed;
        resetPeakResident(); // the peak printed is this row's own
        const double residentBefore = statusMb("VmRSS");
        const qint64 fromNs = monotonicNs();
        meter.start();
        elapsed.start();
        work();
        const double total = double(elapsed.nsecsElapsed()) / 1e6;
        // The screen draws what the work changed, and a late tick is noted, before the
        // meter stops.
        runUntil([] { return false; }, 100);
        meter.stop();
        if (probe) {
            probe->note(situation, fromNs, monotonicNs());
            // The client's questions of this row are answered before the next row's
            // set-up (thousands of sales written at once) holds the thread.
            runUntil([] { return false; }, 50);
        }
        std::printf("%-58s stall %6.1f ms (%3d >16)  UI busy %6.1f ms (%3d >16)  took %6.0f ms"
                    "  idle stall %4.1f ms  resident %4.0f MB before, %4.0f MB after, peak %4.0f "
                    "MB\n",
                    situation, meter.longest(), meter.overFrame(), meter.longestBusy(),
                    meter.busyOverFrame(), total, idleLongest, residentBefore, statusMb("VmRSS"),
                    statusMb("VmHWM"));
        std::fflush(stdout);
    }
};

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
    const bool probing = qEnvironmentVariableIsSet("KAVENORI_BENCH_ACCESSIBILITY");
    if (probing) {
        // A window on the X server of DISPLAY, with Qt's bridge to the desktop's
        // accessibility bus on.
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    TracingApplication application(argc, argv);
    applyPosTheme(application);
    QTemporaryDir folder;
    const int products = benchProductCount();
    std::printf("UI stalls with %d products, back office as its own process\n", products);
    BackOfficeProcess office(QStringLiteral(BACKOFFICE),
                             demoOfficeOptions(folder.path(), products, email, password));
    // Seeding a million products takes the back office minutes of its own.
    if (!office.waitUntilListening(std::max(300000, products / 1000 * 1000)))
        qFatal("the back office did not start");

    StallMeter meter;
    meter.start();
    runUntil([] { return false; }, 1000);
    meter.stop();
    AccessibilityProbe probe;
    Rows rows{meter, meter.longest(), probing ? &probe : nullptr};

    const QString file = folder.filePath(QStringLiteral("preferences.sqlite"));
    const auto keyring = std::make_shared<MemorySecureStore>();
    {
        Register till(file, keyring);
        // From the first frame on, as every row.
        till.open(office.baseUrl());
        if (!QTest::qWaitForWindowExposed(till.home.get()))
            qFatal("the register's window never showed");
        runUntil([&till] { return till.state().view() == PosView::SignIn; });
        if (probing)
            probe.start();
        till.state().setEmail(email);
        till.state().setPassword(password);
        till.dialogs->expect<PinDialogTexts>(QStringLiteral("2580"));
        qint64 switchedNs = 0;
        rows.measure("sign-in, first download", [&till, &switchedNs] {
            detach(till.state()._login(), "the bench's sign-in");
            runUntil([&till] { return till.selling(); });
            switchedNs = monotonicNs();
        });
        if (probing)
            probe.note("the switch to the selling view, 250 ms either side",
                       switchedNs - 250'000'000, switchedNs + 250'000'000);
        rows.measure("the selling view's first second",
                     [] { runUntil([] { return false; }, 1000); });
    }
    Register till(file, keyring);
    // From the first frame on (the first frame has a figure of its own: first_frame.sh).
    till.open(office.baseUrl());
    if (!QTest::qWaitForWindowExposed(till.home.get()))
        qFatal("the register's window never showed");
    rows.measure("start-up with the cache, the back office reachable",
                 [&] { runUntil([&till] { return till.selling() && till.state().online(); }); });
    rows.measure("pass with nothing new", [&] { pass(till); });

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
    rows.measure("pass with 1 changed product near the catalogue's end", [&] { pass(till); });

    office.reprice(thousand, 4343);
    QLineEdit* search = till.home->sellingView()->catalogue()->searchField();
    search->setText(QStringLiteral("mod"));
    rows.measure("pass with 1,000 changed products, text in the search field", [&] { pass(till); });
    search->clear();
    runUntil([] { return false; }, 200);
    rows.measure("first letter typed in the search field", [&] {
        QTest::keyClick(search, Qt::Key_M);
        QCoreApplication::processEvents();
    });
    search->clear();

    for (const int pending : {1000, 5000, 10000}) {
        waitForTask(till.preferences->write(keys::outbox, pendingSales(till, pending)));
        const QByteArray name =
            QStringLiteral("pass uploading %1 pending sales").arg(pending).toUtf8();
        rows.measure(name.constData(), [&] { pass(till); });
        if (till.state().pendingCount() != 0)
            qFatal("the pass left %lld operations",
                   static_cast<long long>(till.state().pendingCount()));
    }

    if (probing)
        probe.report();
    // For scale beside the memory figures (after them: the encoding takes memory too).
    std::printf("catalogue: %.1f MB of JSON\n", double(till.state().products().textBytes()) / 1e6);
    return 0;
}
