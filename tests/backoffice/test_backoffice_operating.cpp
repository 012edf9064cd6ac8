// Operating the shipped back office as a process: its configuration file and the check of
// it, the health route monitoring asks, and the backup taken while the server runs.

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How a finished run ended. The program's own statuses expected below are 0, 1 and 2, so the -1 of
// a process that did not exit normally matches none of them.
struct Outcome {
    int status = -1;
    QString output; // standard output and error
};

// For commands that end by themselves, such as a configuration check or a backup. It blocks until
// the process is done, so whatever the caller set up beforehand stays as it was for the whole run.
// A server that keeps running goes through ServingOffice instead.
Outcome runOffice(const QStringList& arguments) {
    QProcess process;
    // One stream for both channels, so a test can look for a message without knowing which channel
    // it was written to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(BACKOFFICE_PROGRAM), arguments);
    if (!process.waitForFinished(60000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Returns void because QVERIFY needs to return without a value; when the file cannot be opened,
// only this helper is left and the caller goes on. The QFile closes on return, so the content is
// on disk before a process is started to read it.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A serving kavenori-backoffice; its base URL once it listens, empty when it stopped first.
class ServingOffice {
public:
    // Starts the process and returns at once; baseUrl() does the waiting. Errors go to the test's
    // own error channel, which leaves standard output alone for baseUrl() to read.
    explicit ServingOffice(const QStringList& arguments) {
        _process.setProgram(QStringLiteral(BACKOFFICE_PROGRAM));
        _process.setArguments(arguments);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
    }
    // Asks the process to stop and kills it only after ten seconds. The tests declare their
    // QTemporaryDir before the office, so the process is stopped before its folder is removed.
    ~ServingOffice() {
        _process.terminate();
        if (!_process.waitForFinished(10000))
            _process.kill();
    }
    QString baseUrl() {
        const QRegularExpression listening(QStringLiteral("Listening on (\\S+)/api/v1"));
        QSignalSpy output(&_process, &QProcess::readyReadStandardOutput);
        for (int wait = 0; wait < 60; ++wait) {
            // Read before the state is checked, so a line printed just before the process stopped
            // is still seen. The output is gathered because one line can arrive in several pieces.
            _output += _process.readAllStandardOutput();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(_output));
            if (match.hasMatch())
                return match.captured(1);
            if (_process.state() == QProcess::NotRunning)
                return {};
            // Runs the event loop, without which neither the output nor the state of the process
            // would move on. It ends at new output or after a second, so a silent stop is noticed
            // as well; 60 rounds make a minute at most.
            output.wait(1000);
        }
        return {};
    }

private:
    QProcess _process;
    // Kept as bytes and decoded as a whole each time, so a character split between two reads still
    // comes out right.
    QByteArray _output;
};

// A status of 0 means that no HTTP answer came, as when the connection was refused.
struct Reply {
    int status = 0;
    QByteArray body;
};

// A GET without any sign-in, made blocking. The wait is skipped when the reply has already
// finished, because its signal would not come again and the full 30 seconds would pass.
Reply get(const QString& url) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(url)));
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(30000);
    Reply answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll()};
    // Deleted while its manager still exists; the status and the body have been copied out by
    // then.
    delete reply;
    return answer;
}

// Arguments shared by the tests that serve: plain HTTP, so get() needs no certificate, and a low
// iteration count, so passwords cost little time.
QStringList cheapServer() {
    return {QStringLiteral("--insecure-http"), QStringLiteral("--password-iterations"),
            QStringLiteral("1000")};
}

} // namespace

// Drives the built program from outside, through its arguments, configuration file, output, exit
// status, HTTP answers and database file. Each run gets a temporary folder of its own, and the
// servers take port 0, so runs do not get in each other's way. The tables expect status 2 where
// the arguments or settings themselves are refused and 1 where they are well formed but a file
// they name cannot be used.
class TestBackofficeOperating : public QObject {
    Q_OBJECT

private slots:
    // Each row is a whole configuration file, the exit status it leads to and a part of the
    // output. Rows that only add a mistake start from good, so nothing else in them can be the
    // cause.
    void checkConfig_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // DIR stands for a fresh folder of the test's own.
        const QByteArray good = "# the shop's server\n"
                                "database = DIR/office.sqlite\n"
                                "listen = 0.0.0.0\n"
                                "port = 9443\n"
                                "data-dir = DIR\n";
        QTest::newRow("good, with its generated certificate")
            << good << 0 << QStringLiteral("Listens on 0.0.0.0 port 9443");
        QTest::newRow("unknown key") << QByteArray(good + "databse = DIR/x.sqlite\n") << 2
                                     << QStringLiteral("line 6: unknown key \"databse\"");
        QTest::newRow("a key twice") << QByteArray(good + "port = 8443\n") << 2
                                     << QStringLiteral("line 6: \"port\" is set twice");
        QTest::newRow("not key = value")
            << QByteArray(good + "port 8443\n") << 2 << QStringLiteral("expected key = value");
        // The value comes from the file, yet the message names the command-line option. The rows
        // for listen and for the missing database expect the same.
        QTest::newRow("port out of range") << QByteArray("database = DIR/office.sqlite\n"
                                                         "port = 70000\n")
                                           << 2 << QStringLiteral("--port needs");
        QTest::newRow("listen on a name") << QByteArray("database = DIR/office.sqlite\n"
                                                        "listen = localhost\n")
                                          << 2 << QStringLiteral("--listen needs an IP address");
        QTest::newRow("no database")
            << QByteArray("port = 8443\n") << 2 << QStringLiteral("--db is required");
        // The setting itself is in order, but the folder does not exist and is not created for it,
        // so the status is 1 and not 2.
        QTest::newRow("database folder missing")
            << QByteArray("database = DIR/missing/office.sqlite\n") << 1
            << QStringLiteral("Database: ");
        QTest::newRow("certificate missing") << QByteArray("database = DIR/office.sqlite\n"
                                                           "tls-cert = DIR/missing.pem\n"
                                                           "tls-key = DIR/missing.key\n")
                                             << 1 << QStringLiteral("TLS: ");
        QTest::newRow("certificate without its key")
            << QByteArray("database = DIR/office.sqlite\n"
                          "tls-cert = DIR/office.pem\n")
            << 2 << QStringLiteral("--tls-cert and --tls-key go together");
    }
    void checkConfig() {
        QFETCH(QByteArray, config);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("backoffice.conf"));
        // Replaces each DIR in the row. The match is case-sensitive, so the key data-dir keeps its
        // name. The path goes in as encoded file name bytes, since the row is a byte array.
        writeFile(path, config.replace("DIR", QFile::encodeName(folder.path())));
        const Outcome outcome =
            runOffice({QStringLiteral("--config"), path, QStringLiteral("--check-config")});
        // Compared before the status, so a failure prints what the program said.
        QVERIFY2(outcome.output.contains(said), qPrintable(outcome.output));
        QCOMPARE(outcome.status, status);
    }

    void configFileServesAndTheCommandLineWins() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("backoffice.conf"));
        // The database in the file lies in a folder that does not exist, so the server could not
        // start if the file won over --db. The listen address is given in the file alone, so
        // finding it in the URL shows that the file was read as well.
        writeFile(path,
                  "database = " + QFile::encodeName(folder.filePath(QStringLiteral("none/x"))) +
                      "\nport = 0\nlisten = 127.0.0.1\n");
        ServingOffice office(QStringList{QStringLiteral("--config"), path, QStringLiteral("--db"),
                                         folder.filePath(QStringLiteral("office.sqlite"))} +
                             cheapServer());
        const QString base = office.baseUrl();
        // Fails too when the server stopped first, as the URL is then empty.
        QVERIFY(base.startsWith(u"http://127.0.0.1:"));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("office.sqlite"))));
    }

    // Without a sign-in, and nothing in the answer but the word.
    void healthAnswersWithoutSigningIn() {
        QTemporaryDir folder;
        ServingOffice office(QStringList{QStringLiteral("--db"),
                                         folder.filePath(QStringLiteral("office.sqlite")),
                                         QStringLiteral("--port"), QStringLiteral("0")} +
                             cheapServer());
        const QString base = office.baseUrl();
        QVERIFY(!base.isEmpty());
        // Built on the bare base URL, outside /api/v1.
        const Reply health = get(base + QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        // The whole body is compared, so one more field, such as a version or a path, would fail
        // here.
        QCOMPARE(health.body, QByteArrayLiteral(R"({"status":"ok"})"));
        // The counterpart: the same server without a token refuses an ordinary route, so the 200
        // above belongs to the health route and not to a server that asks nobody to sign in.
        QCOMPARE(get(base + QStringLiteral("/api/v1/pos/branches")).status, 401);
    }

    // The copy is one snapshot: a write still in its transaction is not in it, and taking
    // the copy does not wait for that transaction.
    void backupWhileTheServerRunsAndAWriteIsOpen() {
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("office.sqlite"));
        const QString copy = folder.filePath(QStringLiteral("copy.sqlite"));
        ServingOffice office(
            QStringList{QStringLiteral("--db"), database, QStringLiteral("--port"),
                        QStringLiteral("0"), QStringLiteral("--seed-demo"),
                        QStringLiteral("--demo-email"), QStringLiteral("demo@example.dz"),
                        QStringLiteral("--demo-password"), QStringLiteral("caisse-demo")} +
            cheapServer());
        // Nothing may touch the file before the server listens: the writer below needs the stores
        // table, and the copy is expected to hold the demo user and products.
        QVERIFY(!office.baseUrl().isEmpty());
        {
            // The connection and its query live in this block because both must be gone before
            // removeDatabase(), which otherwise warns that the connection is still in use.
            QSqlDatabase writer =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(database);
            QVERIFY(writer.open());
            QSqlQuery write(writer);
            // The server has the same file open; with a timeout, a lock it holds for a moment is
            // waited out for up to five seconds instead of failing the statement at once.
            QVERIFY(write.exec(QStringLiteral("PRAGMA busy_timeout = 5000")));
            // Takes the write lock now and not at the first change, so from here to the COMMIT
            // another process cannot write to the database.
            QVERIFY(write.exec(QStringLiteral("BEGIN IMMEDIATE")));
            QVERIFY(write.exec(QStringLiteral("UPDATE stores SET name = 'pending'")));

            // runOffice() returns only when the backup has ended, so the whole copy is made
            // between the UPDATE and the COMMIT. A backup that needed the write lock could not
            // succeed here.
            const Outcome first =
                runOffice({QStringLiteral("backup"), QStringLiteral("--db"), database, copy});
            QVERIFY2(first.status == 0, qPrintable(first.output));
            QVERIFY(write.exec(QStringLiteral("COMMIT")));
            // Lets go of the statement before the connection is closed.
            write = QSqlQuery();
            writer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        // Readable and writable by the owner alone, as the copy holds all of the shop's data. Qt
        // reports these rights twice, for the owner and for the current user, who is the owner
        // here.
        QCOMPARE(QFile::permissions(copy),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        {
            QSqlDatabase copied =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
            copied.setDatabaseName(copy);
            QVERIFY(copied.open());
            QSqlQuery read(copied);
            // Three values in one row: the demo user's email shows that the data came across, the
            // count of 'pending' that the open transaction did not, and the last that the products
            // are there.
            QVERIFY(
                read.exec(QStringLiteral("SELECT (SELECT email FROM users),"
                                         " (SELECT count(*) FROM stores WHERE name = 'pending'),"
                                         " (SELECT count(*) FROM products)")));
            QVERIFY(read.next());
            QCOMPARE(read.value(0).toString(), QStringLiteral("demo@example.dz"));
            // The rename has been committed in the database by now, but the copy was taken before
            // that, so no store in it bears the new name.
            QCOMPARE(read.value(1).toInt(), 0);
            QVERIFY(read.value(2).toInt() > 0);
            read = QSqlQuery();
            copied.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        // The name with .part must not remain once the copy stands under its own.
        QVERIFY(!QFile::exists(copy + QStringLiteral(".part")));
    }

    // Each row holds the arguments between "backup" and the target file, which backupRefuses()
    // adds at the end.
    void backupRefuses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("PostgreSQL")
            << QStringList{QStringLiteral("--db"), QStringLiteral("postgresql://office@db/shop")}
            << 2 << QStringLiteral("pg_dump");
        // DIR also stands in the expected message, so the test has to replace it in both places.
        QTest::newRow("missing database")
            << QStringList{QStringLiteral("--db"), QStringLiteral("DIR/none.sqlite")} << 1
            << QStringLiteral("Backup of DIR/none.sqlite failed");
        // Without arguments only the target is left on the command line, and it must not be taken
        // for the database.
        QTest::newRow("no database")
            << QStringList{} << 2 << QStringLiteral("--db or --config is required");
    }
    void backupRefuses() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir folder;
        arguments.replaceInStrings(QStringLiteral("DIR"), folder.path());
        const Outcome outcome =
            runOffice(QStringList{QStringLiteral("backup")} + arguments +
                      QStringList{folder.filePath(QStringLiteral("copy.sqlite"))});
        QVERIFY2(outcome.output.contains(said.replace(QStringLiteral("DIR"), folder.path())),
                 qPrintable(outcome.output));
        QCOMPARE(outcome.status, status);
        // A refused backup leaves nothing behind, neither a finished copy nor a part of one that
        // could be mistaken for a backup.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("copy.sqlite"))));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("copy.sqlite.part"))));
    }
};

QTEST_GUILESS_MAIN(TestBackofficeOperating)
#include "test_backoffice_operating.moc"
