// How long the till's window stalls at shop scale. The real screen widgets (on the
// offscreen platform) against the reference back office running as a process of its
// own with 100,000 products (KAVENORI_BENCH_PRODUCTS to change), the register's
// preferences in a real SQLite file. A 2 ms timer on the UI thread notes how late each
// tick comes: the longest stall of each situation, and how many stalls passed one
// frame (16 ms), beside the same timer's jitter on an idle window.

#include "bench_util.h"

#include "support/memory_stores.h"
#include "support/operation_fixtures.h"
#include "support/scripted_dialogs.h"

#include "core/detached.h"
#include "core/json_read.h"
#include "core/sqlite_preferences_store.h"
#include "core/store_keys.h"
#include "core/wait_for.h"
#include "ui/catalogue_panel.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/selling_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kavenori;
using namespace kavenori::bench;
using namespace kavenori::testing;

namespace {

const QString email = QStringLiteral("stall@example.dz");
const QString password = QStringLiteral("stall-bench-password");

// Notes how late a 2 ms timer on the UI thread comes while it runs.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(2);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const double late = double(_clock.nsecsElapsed()) / 1e6 - 2.0;
            _longest = std::max(_longest, late);
            if (late > 16.0)
                ++_overFrame;
            _clock.restart();
        });
    }
    void start() {
        _longest = 0;
        _overFrame = 0;
        _clock.start();
        _timer.start();
    }
    void stop() { _timer.stop(); }
    double longest() const { return _longest; }
    int overFrame() const { return _overFrame; }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    double _longest = 0;
    int _overFrame = 0;
};

// Runs the event loop until the condition holds; false after the time limit.
bool until(const std::function<bool()>& condition, int limitMs = 300000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The back office as a process of its own.
class Office {
public:
    Office(const QString& folder, int products) {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(QStringLiteral(BACKOFFICE),
                       {QStringLiteral("--db"), folder + QStringLiteral("/office.sqlite"),
                        QStringLiteral("--insecure-http"), QStringLiteral("--test-hooks"),
                        QStringLiteral("--seed-demo"), QStringLiteral("--demo-email"), email,
                        QStringLiteral("--demo-password"), password, QStringLiteral("--products"),
                        QString::number(products), QStringLiteral("--port"), QStringLiteral("0")});
        until([this] {
            _output += _process.readAllStandardOutput();
            return _output.contains("Listening on ") && _output.endsWith('\n');
        });
        const qsizetype at = _output.indexOf("Listening on ") + 13;
        _baseUrl = QString::fromUtf8(_output.mid(at, _output.indexOf('\n', at) - at));
    }
    ~Office() {
        _process.terminate();
        _process.waitForFinished(10000);
    }
    const QString& baseUrl() const { return _baseUrl; }

    // Changes the price of these products, as the back office's own screens would.
    void reprice(const QStringList& uuids, qint64 price) {
        QNetworkRequest request(QUrl(_baseUrl + QStringLiteral("/test/reprice")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const QJsonObject body{{QStringLiteral("uuids"), QJsonArray::fromStringList(uuids)},
                               {QStringLiteral("price"), price}};
        QNetworkReply* reply = _network.post(request, QJsonDocument(body).toJson());
        until([reply] { return reply->isFinished(); });
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            qFatal("reprice: %s", reply->readAll().constData());
        reply->deleteLater();
    }

private:
    QProcess _process;
    QByteArray _output;
    QString _baseUrl;
    QNetworkAccessManager _network;
};

// A register with its preferences in a SQLite file of its own.
struct Register {
    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<PosHome> home;

    explicit Register(const QString& file)
        : preferences(
              std::make_shared<Preferences>(std::make_unique<SqlitePreferencesStore>(file))) {}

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
    QElapsedTimer elapsed;
    meter.start();
    elapsed.start();
    work();
    const double total = double(elapsed.nsecsElapsed()) / 1e6;
    meter.stop();
    std::printf("%-62s longest stall %8.1f ms  stalls >16 ms %4d  (took %8.0f ms)   idle jitter "
                "%5.1f ms\n",
                situation, meter.longest(), meter.overFrame(), total, idleLongest);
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyPosTheme(application);
    QTemporaryDir folder;
    const int products = benchProductCount();
    std::printf("UI stalls with %d products, back office as its own process\n", products);
    Office office(folder.path(), products);

    StallMeter meter;
    meter.start();
    until([] { return false; }, 1000);
    meter.stop();
    const double idle = meter.longest();

    const QString file = folder.filePath(QStringLiteral("preferences.sqlite"));
    {
        Register till(file);
        till.open(office.baseUrl());
        until([&till] { return till.state().view() == PosView::SignIn; });
        till.state().setEmail(email);
        till.state().setPassword(password);
        till.dialogs->expect<PinDialogTexts>(QStringLiteral("2580"));
        row("sign-in, first download", meter, idle, [&till] {
            detach(till.state()._login(), "the bench's sign-in");
            until([&till] { return till.selling(); });
        });
    }
    Register till(file);
    row("start-up with the cache, the back office reachable", meter, idle, [&] {
        till.open(office.baseUrl());
        until([&till] { return till.selling() && till.state().online(); });
    });
    row("pass with nothing new", meter, idle, [&] { pass(till); });

    const QJsonArray catalogue = till.state().products();
    office.reprice({json::uuidText(catalogue.at(catalogue.size() - 3))}, 4242);
    row("pass with 1 changed product near the catalogue's end", meter, idle, [&] { pass(till); });

    QStringList thousand;
    for (int i = 0; i < 1000 && i < catalogue.size(); ++i)
        thousand.append(
            json::uuidText(catalogue.at(catalogue.size() - 1 - i * 7 % catalogue.size())));
    office.reprice(thousand, 4343);
    QLineEdit* search = till.home->sellingView()->catalogue()->searchField();
    search->setText(QStringLiteral("mod"));
    row("pass with 1,000 changed products, text in the search field", meter, idle,
        [&] { pass(till); });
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

    until([] { return false; }, 200);
    row("first letter typed in the search field", meter, idle, [&] {
        QTest::keyClick(search, Qt::Key_M);
        QCoreApplication::processEvents();
    });
    return 0;
}
