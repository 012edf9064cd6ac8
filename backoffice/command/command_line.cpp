/*
 * Turns the process's arguments into an exit status. Admin commands and backup are tried first;
 * otherwise parse() merges command line, configuration file and defaults into one Launch, or
 * complains and gives none. From that Launch, runBackOffice() either runs the configuration check
 * and stops, or starts the server, seeds demo data if asked, and enters the event loop. Everything
 * needs the QCoreApplication made at the top. Status 2 stands for options parse() refused, 1 for a
 * server that would not start.
 */
#include "backoffice/command/command_line.h"

#include "backoffice/back_office_server.h"
#include "backoffice/command/admin_commands.h"
#include "backoffice/command/backup_command.h"
#include "backoffice/command/config_check.h"
#include "backoffice/command/config_file.h"
#include "backoffice/command/console.h"
#include "backoffice/command/shutdown_signals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace kavenori::backoffice {

namespace {

struct Launch {
    ServerOptions options;
    bool checkOnly = false;
    bool seedDemo = false;
    QString demoEmail, demoPassword;
    int products = 0;
};

// An option's value: from the command line, else from the configuration file, else its default.
class Settings {
public:
    // Keeps a reference to the parser, so a Settings must not outlive it; the file's values are
    // moved in and owned.
    Settings(const QCommandLineParser& parser, ConfigValues file)
        : _parser(parser), _file(std::move(file)) {}
    QString value(const QString& name) const {
        // For an unset option the parser's value is its default, which is used only when the file
        // lacks the key. A key present with nothing after its '=' still counts: "port =" yields an
        // empty text that number() refuses, not 8443.
        return _parser.isSet(name) ? _parser.value(name) : _file.value(name, _parser.value(name));
    }

private:
    const QCommandLineParser& _parser;
    ConfigValues _file;
};

// Reads a setting through the same lookup whatever its source, so defaults and file values are
// range-checked too. Both bounds are allowed: with 0 to 65535, "0" and "65535" pass, while
// "65536", "80a" and an empty text are complained about and give none.
std::optional<int> number(const Settings& settings, const QString& name, int minimum, int maximum) {
    bool ok = false;
    const int value = settings.value(name).toInt(&ok);
    if (!ok || value < minimum || value > maximum) {
        complain(QStringLiteral("--%1 needs a whole number from %2 to %3")
                     .arg(name)
                     .arg(minimum)
                     .arg(maximum));
        return std::nullopt;
    }
    return value;
}

std::optional<Launch> parse(const QCoreApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Kavenori back office: the HTTPS API registers sync with."));
    parser.addHelpOption();
    // Names and descriptions go through fromLatin1, so these literals must stay within Latin-1 or
    // the help text comes out garbled.
    const auto valued = [](const char* name, const char* description, const char* valueName,
                           const char* fallback = "") {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QString::fromLatin1(valueName), QString::fromLatin1(fallback));
    };
    const auto flag = [](const char* name, const char* description) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description));
    };
    parser.addOptions({
        QCommandLineOption(
            {QStringLiteral("database"), QStringLiteral("db")},
            QStringLiteral(
                "SQLite database file (created when missing), or a PostgreSQL URI"
                " postgresql://user@host:port/dbname (password from PGPASSWORD or ~/.pgpass)."),
            QStringLiteral("path-or-uri")),
        valued("config",
               "Configuration file of \"key = value\" lines, keys among database, listen,"
               " port, data-dir, tls-cert and tls-key; the command line wins over it.",
               "path"),
        flag("check-config",
             "Check the configuration, the database (created or upgraded as at a start) and"
             " the certificate, then exit: 0 when the server can start with them."),
        valued("listen",
               "Address to listen on: 127.0.0.1, ::1, 0.0.0.0 (every IPv4), :: (every"
               " address) or one of the machine's.",
               "address", "127.0.0.1"),
        valued("port", "Port to listen on; 0 picks a free one.", "n", "8443"),
        valued("data-dir", "Folder of the generated CA and certificate (default: the --db folder).",
               "path"),
        valued("tls-cert", "PEM certificate (chain) to serve instead of the generated one.",
               "path"),
        valued("tls-key", "PEM private key of --tls-cert.", "path"),
        flag("insecure-http", "Serve plain HTTP (tests only)."),
        valued("access-token-seconds", "Access token lifetime.", "n", "900"),
        valued("password-iterations", "PBKDF2 iterations for new passwords.", "n", "120000"),
        flag("seed-demo", "Create the demo account, store and catalogue unless the e-mail exists."),
        valued("demo-email", "Demo e-mail (or KAVENORI_DEMO_EMAIL).", "email"),
        valued("demo-password", "Demo password (or KAVENORI_DEMO_PASSWORD).", "password"),
        valued("products", "With --seed-demo: add N generated products to the new demo store.", "n",
               "0"),
    });
    // Ends the process itself on --help or an unknown option, so the code below only sees a line
    // that parsed.
    parser.process(app);

    ConfigValues file;
    if (parser.isSet(QStringLiteral("config"))) {
        QString problem;
        // The allowed keys must be spelled like the long option names, because Settings looks up
        // one name in both places. Options left out of this list are refused in the file:
        // "products = 5" there is an unknown key.
        std::optional<ConfigValues> read = readConfigFile(
            parser.value(QStringLiteral("config")),
            {QStringLiteral("database"), QStringLiteral("listen"), QStringLiteral("port"),
             QStringLiteral("data-dir"), QStringLiteral("tls-cert"), QStringLiteral("tls-key")},
            &problem);
        if (!read) {
            complain(problem);
            return std::nullopt;
        }
        file = std::move(*read);
    }
    const Settings settings(parser, std::move(file));

    Launch launch;
    launch.checkOnly = parser.isSet(QStringLiteral("check-config"));
    ServerOptions& options = launch.options;
    options.databasePath = settings.value(QStringLiteral("database"));
    if (options.databasePath.isEmpty()) {
        complain(QStringLiteral("--db is required (or database in the --config file)"));
        return std::nullopt;
    }
    const std::optional<int> port = number(settings, QStringLiteral("port"), 0, 65535);
    const std::optional<int> tokenSeconds =
        number(settings, QStringLiteral("access-token-seconds"), 1, 30 * 24 * 3600);
    const std::optional<int> iterations =
        number(settings, QStringLiteral("password-iterations"), 1, 10000000);
    const std::optional<int> products = number(settings, QStringLiteral("products"), 0, 5000000);
    // Tested only after all four were read, so one run reports each bad number instead of stopping
    // at the first.
    if (!port || !tokenSeconds || !iterations || !products)
        return std::nullopt;
    if (!options.address.setAddress(settings.value(QStringLiteral("listen")))) {
        complain(QStringLiteral("--listen needs an IP address, such as 127.0.0.1 or ::"));
        return std::nullopt;
    }
    // The cast cannot lose anything: number() has already held the port to 65535.
    options.port = quint16(*port);
    options.accessTokenSeconds = *tokenSeconds;
    options.passwordIterations = *iterations;
    options.dataFolder = settings.value(QStringLiteral("data-dir"));
    // A SQLite path gives its own folder, made absolute: "/srv/shop/office.sqlite" gives
    // "/srv/shop". A PostgreSQL URI has no folder, so the current one is used.
    if (options.dataFolder.isEmpty())
        options.dataFolder = options.databasePath.startsWith(u"postgres")
                                 ? QDir::currentPath()
                                 : QFileInfo(options.databasePath).absolutePath();
    // The access log and security events, on standard error.
    options.log = [](const QString& line) {
        // Captures nothing, so the server can go on calling it after parse() has returned. Each
        // line gets a UTC time with milliseconds in front.
        complain(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + line);
    };
    options.tlsCertificatePath = settings.value(QStringLiteral("tls-cert"));
    options.tlsKeyPath = settings.value(QStringLiteral("tls-key"));
    // Unequal emptiness means exactly one of the two was given; both or neither passes.
    if (options.tlsCertificatePath.isEmpty() != options.tlsKeyPath.isEmpty()) {
        complain(QStringLiteral("--tls-cert and --tls-key go together"));
        return std::nullopt;
    }
    options.plainHttp = parser.isSet(QStringLiteral("insecure-http"));

    launch.seedDemo = parser.isSet(QStringLiteral("seed-demo"));
    launch.products = *products;
    // Demo credentials come from the command line or the environment, never from the configuration
    // file, whose allowed keys leave them out.
    launch.demoEmail = parser.value(QStringLiteral("demo-email"));
    if (launch.demoEmail.isEmpty())
        launch.demoEmail = qEnvironmentVariable("KAVENORI_DEMO_EMAIL");
    launch.demoPassword = parser.value(QStringLiteral("demo-password"));
    if (launch.demoPassword.isEmpty())
        launch.demoPassword = qEnvironmentVariable("KAVENORI_DEMO_PASSWORD");
    if (launch.products > 0 && !launch.seedDemo) {
        complain(QStringLiteral("--products goes with --seed-demo"));
        return std::nullopt;
    }
    // An e-mail of spaces alone counts as missing, but the password is taken exactly as typed,
    // spaces included.
    if (launch.seedDemo &&
        (launch.demoEmail.trimmed().isEmpty() || launch.demoPassword.isEmpty())) {
        complain(QStringLiteral("--seed-demo needs an e-mail and a password: --demo-email and"
                                " --demo-password, or KAVENORI_DEMO_EMAIL and"
                                " KAVENORI_DEMO_PASSWORD"));
        return std::nullopt;
    }
    return launch;
}

void seed(BackOfficeServer& server, const Launch& launch) {
    const BackOfficeServer::DemoAccount demo =
        server.seedDemo(launch.demoEmail, launch.demoPassword);
    // An empty password is the sign that the account was there before. Returning here also skips
    // the products, so restarting with --seed-demo --products 500 does not add another 500.
    if (demo.password.isEmpty()) {
        say(QStringLiteral("Demo account %1 already exists; nothing seeded.").arg(demo.email));
        return;
    }
    if (launch.products > 0)
        server.seedProducts(demo.storeUuid, launch.products);
    say(QStringLiteral("Demo account: %1 / %2 (store %3)")
            .arg(demo.email, demo.password, demo.storeUuid));
}

} // namespace

int runBackOffice(int argc, char* argv[], const ExtraRoutes& extraRoutes) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavenori-backoffice"));
    // A status means an admin command took the line and is finished; none means the line is for
    // the code below.
    if (const std::optional<int> status = runAdminCommand(app.arguments()))
        return *status;
    // value(1) is an empty string when there are no arguments, so a bare start falls through.
    // mid(1) drops the program name, leaving the list starting with "backup" as runBackup()
    // expects. This has to come before parse(), which would take backup's options for the
    // server's.
    if (app.arguments().value(1) == u"backup")
        return runBackup(app.arguments().mid(1));
    std::optional<Launch> launch = parse(app);
    if (!launch)
        return 2;
    if (launch->checkOnly)
        return checkConfiguration(launch->options);
    launch->options.extraRoutes = extraRoutes;
    // Installed before the server starts, so a signal during the start or the seeding is kept and
    // ends the event loop as soon as it runs, rather than killing the process midway. A failure
    // here is only reported; the server still runs.
    if (!quitOnTerminationSignals())
        complain(QStringLiteral("SIGINT and SIGTERM will not shut down cleanly"));

    // Declared after app and launch, so it is destroyed before both when exec() returns.
    BackOfficeServer server;
    QString error;
    if (!server.start(launch->options, &error)) {
        complain(error);
        return 1;
    }
    // Seeding works through the started server, and finishes before the event loop begins.
    if (launch->seedDemo)
        seed(server, *launch);
    if (!server.caCertificatePath().isEmpty())
        say(QStringLiteral("CA certificate: %1").arg(server.caCertificatePath()));
    say(QStringLiteral("Listening on %1").arg(server.baseUrl()));
    return app.exec();
}

} // namespace kavenori::backoffice
