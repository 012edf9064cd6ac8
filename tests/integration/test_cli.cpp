// kavenori-pos-cli from sign-in to a second upload, against the reference back
// office, with the platform's real keychain (run inside a keyring session).

#include "backoffice_fixture.h"

#include "core/sqlite_preferences_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kavenori::backoffice::testing::BackOfficeFixture;

namespace {

// What one run of the tool left behind. An exit code of -1 means it did not finish in time, which
// matches none of the codes the cases expect. Of json and list, only the one that fits the top
// level of the output is filled.
struct Run {
    int exitCode = -1;
    QJsonObject json;
    QJsonArray list;
    QString error;
};

} // namespace

// The cases share one back office and one data folder, and Qt Test runs them in the order they are
// declared. The first leaves the folder with a branch and a register but signed out, and later
// cases build on that, so moving or running one alone can change its result.
class TestCli : public QObject {
    Q_OBJECT

    BackOfficeFixture* _office = nullptr;
    // Each run of the tool is a new process, so whatever one command passes to the next goes
    // through this folder or the keychain.
    QTemporaryDir _data;

    // Runs the tool while this process keeps serving the back office.
    Run cli(const QStringList& arguments, const QByteArray& input = {}) {
        QProcess process;
        QStringList all{QStringLiteral("--data-dir"), _data.path(), QStringLiteral("--api"),
                        _office->server.baseUrl(), QStringLiteral("--insecure-http")};
        all += arguments;
        // Waiting on the signal keeps this process's event loop turning, which the back office
        // needs to answer the tool. QProcess::waitForFinished() would block it, and the requests
        // would hang. The spy exists before the start, so the signal cannot be missed.
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(QStringLiteral(POS_CLI), all);
        process.write(input);
        // Ends the tool's standard input, so a command that reads it gets the input and then the
        // end, and does not wait for more.
        process.closeWriteChannel();
        // After 30 s the default Run is returned, and the QProcess destructor kills a tool that
        // still runs.
        if (!finished.wait(30000))
            return {};
        Run run;
        run.exitCode = process.exitCode();
        // Output that is not JSON gives a null document, hence an empty object and an empty array.
        const QJsonDocument output = QJsonDocument::fromJson(process.readAllStandardOutput());
        run.json = output.object();
        run.list = output.array();
        run.error = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private slots:
    // A failure here makes Qt Test skip all the cases, so none of them runs against a back office
    // that did not start.
    void initTestCase() {
        _office = new BackOfficeFixture();
        QVERIFY(_office->started());
    }

    void cleanupTestCase() { delete _office; }

    void fromSignInToASecondUpload() {
        BackOfficeFixture& office = *_office;
        // Read before anything is sold: its stock is the starting point for the sum at the end.
        const QJsonObject product = office.server.product(office.simpleProduct, office.branch);
        const QString sku = product.value(QStringLiteral("sku")).toString();
        const qint64 price = product.value(QStringLiteral("price")).toInteger();

        // The password goes in through standard input as a line, not as an argument.
        QCOMPARE(
            cli({QStringLiteral("login"), office.email}, office.password.toUtf8() + "\n").exitCode,
            0);
        Run status = cli({QStringLiteral("status")});
        QCOMPARE(status.json.value(QStringLiteral("signedIn")).toBool(), true);
        QCOMPARE(status.json.value(QStringLiteral("activated")).toBool(), false);

        Run bootstrap = cli({QStringLiteral("bootstrap")});
        QCOMPARE(bootstrap.exitCode, 0);
        QVERIFY(bootstrap.json.value(QStringLiteral("products")).toInt() >= 2);

        // Two pieces cost 2 * price, but the cash covers only one, so the sale is refused.
        Run refused = cli({QStringLiteral("sell"), sku + QStringLiteral("x2"),
                           QStringLiteral("--cash"), QString::number(price)});
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.error.contains(QStringLiteral("does not add up")),
                 qPrintable(refused.error));
        // Now cash and card each pay one price, which makes up the total. The SKU in lower case
        // must find the product as well.
        QCOMPARE(cli({QStringLiteral("sell"), sku.toLower() + QStringLiteral("x2"),
                      QStringLiteral("--cash"), QString::number(price), QStringLiteral("--card"),
                      QString::number(price)})
                     .exitCode,
                 0);
        // Exactly one operation goes up: the refused sale never entered the outbox.
        QCOMPARE(cli({QStringLiteral("sync")}).json.value(QStringLiteral("removed")).toInt(), 1);

        const QJsonObject sale = cli({QStringLiteral("status")})
                                     .json.value(QStringLiteral("recentSales"))
                                     .toArray()
                                     .first()
                                     .toObject();
        // A return names the line of the sale it takes back, so the line's uuid is read from what
        // status reports.
        const QString saleItem = sale.value(QStringLiteral("lines"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("saleItemUuid"))
                                     .toString();
        // Gives back one of the two pieces sold.
        QCOMPARE(
            cli({QStringLiteral("return"), sale.value(QStringLiteral("uuid")).toString(), saleItem,
                 QStringLiteral("1"), QStringLiteral("--refund"), QStringLiteral("CASH")})
                .exitCode,
            0);
        QCOMPARE(
            cli({QStringLiteral("adjust"), office.simpleProduct, QStringLiteral("3")}).exitCode, 0);
        QCOMPARE(cli({QStringLiteral("session-open"), QStringLiteral("500")}).exitCode, 0);
        QCOMPARE(cli({QStringLiteral("session-close"), QStringLiteral("480")}).exitCode, 0);
        // The session was closed just above, so a second closing has nothing to close and is
        // refused.
        QCOMPARE(cli({QStringLiteral("session-close"), QStringLiteral("1")}).exitCode, 2);
        // The return, the adjustment, the opening and the closing. The refused closing adds
        // nothing.
        QCOMPARE(cli({QStringLiteral("outbox")}).list.size(), 4);

        Run second = cli({QStringLiteral("sync")});
        QCOMPARE(second.json.value(QStringLiteral("removed")).toInt(), 4);
        QCOMPARE(second.json.value(QStringLiteral("pending")).toInt(), 0);
        // Two sold, one returned, three added by the adjustment: a stock of 10 would end at 12.
        // This is read from the back office, so it shows that the uploads took effect there and
        // did not merely leave the outbox.
        QCOMPARE(office.server.stock(office.branch, office.simpleProduct),
                 product.value(QStringLiteral("stockQuantity")).toInteger() - 2 + 1 + 3);

        QCOMPARE(cli({QStringLiteral("logout")}).exitCode, 0);
        QCOMPARE(cli({QStringLiteral("status")}).json.value(QStringLiteral("signedIn")).toBool(),
                 false);
    }

    // The folder still holds the branch and register of the flow above.
    void aNegativeDeltaIsADelta_data() {
        QTest::addColumn<bool>("withVariant");
        QTest::newRow("product") << false;
        QTest::newRow("variant") << true;
    }

    // A delta of -3 begins with a dash like an option, and must still be taken as a value, whether
    // it follows the product or a variant. The adjustment is accepted although the flow above
    // ended signed out.
    void aNegativeDeltaIsADelta() {
        QFETCH(bool, withVariant);
        QStringList arguments{QStringLiteral("adjust"), _office->variableProduct};
        if (withVariant)
            arguments.append(_office->firstVariant);
        arguments.append(QStringLiteral("-3"));
        const Run run = cli(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.error));
        const QJsonObject payload = run.json.value(QStringLiteral("payload")).toObject();
        QCOMPARE(payload.value(QStringLiteral("delta")).toInt(), -3);
        // Without a variant the expected text is empty, which a missing field gives too.
        QCOMPARE(payload.value(QStringLiteral("variantUuid")).toString(),
                 withVariant ? _office->firstVariant : QString());
    }

    void unreadableValuesAreSetAsideOnceAndListed() {
        {
            // The block closes the store before the tool opens the same file.
            kavenori::SqlitePreferencesStore store(
                QDir(_data.path()).filePath(QStringLiteral("preferences.sqlite")));
            // A JSON array cut off in the middle. It replaces whatever outbox the earlier cases
            // left.
            store.apply(
                {{QStringLiteral("pos_outbox"), kavenori::StoredValue::ofText("[{\"uuid\":")}});
        }
        // The second run meets what the first one left, and must not add another copy.
        for (int run = 0; run < 2; ++run) {
            const Run status = cli({QStringLiteral("status")});
            QCOMPARE(status.exitCode, 0);
            const QJsonArray copies =
                status.json.value(QStringLiteral("unreadableCopies")).toArray();
            QCOMPARE(copies.size(), 1); // set aside once, however often the outbox is read
            QVERIFY(copies.first().toString().startsWith(QStringLiteral("pos_outbox_unreadable_")));
        }
    }

    // What the screen set aside shows in status and leaves in one file.
    void theOperationsSetAsideAreListedAndExported() {
        // One entry in full: the operation, the answer it got, when it was set aside and by whom.
        // The accented message also checks that text passes through the store and the tool's
        // output unchanged.
        const QJsonArray kept{QJsonObject{
            {QStringLiteral("operation"),
             QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                         {QStringLiteral("type"), QStringLiteral("return")}}},
            {QStringLiteral("alert"),
             QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")},
                         {QStringLiteral("status"), QStringLiteral("rejected")},
                         {QStringLiteral("message"), QStringLiteral("déjà entièrement retourné")}}},
            {QStringLiteral("setAsideAt"), QStringLiteral("2026-12-16T10:00:00.000")},
            {QStringLiteral("setAsideBy"),
             QJsonObject{{QStringLiteral("uuid"), QStringLiteral("u-1")}}}}};
        {
            kavenori::SqlitePreferencesStore store(
                QDir(_data.path()).filePath(QStringLiteral("preferences.sqlite")));
            store.apply({{QStringLiteral("pos_set_aside_operations"),
                          kavenori::StoredValue::ofText(
                              QJsonDocument(kept).toJson(QJsonDocument::Compact))}});
        }
        // Compares the whole array, so a field dropped or renamed on the way fails the case.
        QCOMPARE(cli({QStringLiteral("status")}).json.value(QStringLiteral("setAside")).toArray(),
                 kept);

        const QString path = QDir(_data.path()).filePath(QStringLiteral("set-aside.json"));
        const Run exported = cli({QStringLiteral("export-set-aside"), path});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.error));
        QCOMPARE(exported.json.value(QStringLiteral("exported")).toInt(), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        // The file wraps the same entries in an object that also tells the register and the time
        // of the export.
        QCOMPARE(document.value(QStringLiteral("operations")).toArray(), kept);
        QVERIFY(document.contains(QStringLiteral("register")));
        QVERIFY(document.value(QStringLiteral("exportedAt")).isString());
        // Still kept after the export: nothing leaves by itself.
        QCOMPARE(cli({QStringLiteral("status")}).json.value(QStringLiteral("setAside")).toArray(),
                 kept);
    }

    void refusalsAreOneLineAndNonZero_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("fly")} << 2;
        QTest::newRow("missing argument") << QStringList{QStringLiteral("login")} << 2;
        QTest::newRow("not a number")
            << QStringList{QStringLiteral("session-open"), QStringLiteral("lots")} << 2;
        // Counts on the logout at the end of the first flow: with a token still kept, the command
        // could succeed.
        QTest::newRow("signed out: no branches") << QStringList{QStringLiteral("branches")} << 2;
        QTest::newRow("export without a file")
            << QStringList{QStringLiteral("export-set-aside")} << 2;
    }

    void refusalsAreOneLineAndNonZero() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const Run run = cli(arguments);
        QCOMPARE(run.exitCode, exitCode);
        // The message goes to standard error and begins with the tool's name.
        QVERIFY(run.error.startsWith(QStringLiteral("kavenori-pos-cli: ")));
    }

    // Passes the same options as cli() except --insecure-http, and status, which succeeds
    // elsewhere, must now exit with 2.
    void aPlainHttpAddressNeedsTheTestFlag() {
        QProcess process;
        process.start(QStringLiteral(POS_CLI),
                      {QStringLiteral("--data-dir"), _data.path(), QStringLiteral("--api"),
                       _office->server.baseUrl(), QStringLiteral("status")});
        // Blocking is fine here, unlike in cli(): the refusal needs no answer from the back
        // office.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
