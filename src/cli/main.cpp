// kavenori-pos-cli: the register's repository and stores from the command line.

#include "pos_cli.h"

#include "core/api_base_url.h"
#include "core/desktop_stores.h"
#include "core/http_error.h"
#include "core/tls_trust.h"
#include "core/wait_for.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>

using namespace kavenori;

namespace {

// One line for a failure: the server's message when it sent one.
QString describe(const std::exception& failure) {
    if (const auto* http = dynamic_cast<const HttpError*>(&failure)) {
        // A body that is not a JSON object yields an empty message here, and the error's own
        // description is used instead.
        const QString message = QJsonDocument::fromJson(http->body())
                                    .object()
                                    .value(QStringLiteral("message"))
                                    .toString();
        // The status is optional; without one the line carries no HTTP prefix.
        const QString status =
            http->status() ? QStringLiteral("HTTP %1: ").arg(*http->status()) : QString();
        return status + (message.isEmpty() ? http->description() : message);
    }
    return QString::fromUtf8(failure.what());
}

// An option left out counts as 0, so a sale paid in one way needs one option. Text that is not a
// whole number, or does not fit 64 bits, throws CliError. A negative amount passes here and is
// refused by saleOf().
qint64 amountOption(const QCommandLineParser& parser, const QString& name) {
    if (!parser.isSet(name))
        return 0;
    bool ok = false;
    const qint64 amount = parser.value(name).toLongLong(&ok);
    if (!ok)
        throw CliError(QStringLiteral("--%1 must be a whole number of dinars").arg(name));
    return amount;
}

// QCommandLineParser reads "-3" as an option. Here a negative number is an
// argument (a stock delta): the options, with their values, go first and every
// argument after "--", in its order.
QStringList negativeNumbersAsArguments(const QStringList& given,
                                       const QList<QCommandLineOption>& options) {
    // The whole argument must be a minus and digits: -3 is an argument, -3x stays an option.
    static const QRegularExpression negativeNumber(QStringLiteral("^-\\d+$"));
    // The options that take a value, spelled as on the command line, so that the argument after
    // one of them can be kept with it.
    QSet<QString> takingValues;
    for (const QCommandLineOption& option : options) {
        if (option.valueName().isEmpty())
            continue;
        for (const QString& name : option.names())
            takingValues.insert((name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) +
                                name);
    }
    // The parser skips the first string as the program's name, so it has to stay in front.
    QStringList flags{given.value(0)};
    QStringList arguments;
    for (qsizetype i = 1; i < given.size(); ++i) {
        const QString& argument = given.at(i);
        // What follows a "--" already given is taken as it stands, even when it looks like an
        // option.
        if (argument == QStringLiteral("--")) {
            arguments += given.mid(i + 1);
            break;
        }
        if (!argument.startsWith(QLatin1Char('-')) || negativeNumber.match(argument).hasMatch()) {
            arguments.append(argument);
            continue;
        }
        flags.append(argument);
        // The value moves along with its option, even when it starts with a minus. So "adjust P -3
        // --data-dir D" becomes "--data-dir D -- adjust P -3". The form --name=value is not in the
        // set and takes nothing after it.
        if (takingValues.contains(argument) && i + 1 < given.size())
            flags.append(given.at(++i));
    }
    return flags + QStringList{QStringLiteral("--")} + arguments;
}

// Writes to standard error, apart from the JSON that commands print on standard output, and hands
// the status back so that main() can return it directly.
int fail(const QString& message, int status) {
    std::fprintf(stderr, "kavenori-pos-cli: %s\n", qPrintable(message));
    return status;
}

} // namespace

// Sets up the application, trust, base URL and stores in that order, then runs one command to its
// end. The exit status is 0 on success, 2 for a refused command line or request, and 1 for other
// failures.
int main(int argc, char* argv[]) {
    // The receipt command lays text out, which takes a GUI application; it needs no
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kavenori-pos-cli"));

    QCommandLineParser parser;
    parser.setApplicationDescription(PosCli::usage());
    parser.addHelpOption();
    const QList<QCommandLineOption> parserOptions{
        {QStringLiteral("data-dir"),
         QStringLiteral("A data folder of its own (its secrets kept apart)."),
         QStringLiteral("DIR")},
        {QStringLiteral("api"), QStringLiteral("Another back-office base URL (HTTPS)."),
         QStringLiteral("URL")},
        {QStringLiteral("insecure-http"), QStringLiteral("Allow a plain HTTP --api (tests only).")},
        {QStringLiteral("cash"), QStringLiteral("sell: cash paid."), QStringLiteral("N")},
        {QStringLiteral("card"), QStringLiteral("sell: paid by external card."),
         QStringLiteral("N")},
        {QStringLiteral("refund"), QStringLiteral("return: CASH or BANK_CARD."),
         QStringLiteral("METHOD")},
        {QStringLiteral("width"), QStringLiteral("receipt: the paper width, 58 or 80 (mm)."),
         QStringLiteral("MM")},
        {QStringLiteral("lang"), QStringLiteral("receipt: the language, fr, ar or en."),
         QStringLiteral("LANG")},
        {QStringLiteral("out"), QStringLiteral("receipt: the PDF file to write."),
         QStringLiteral("FILE")},
    };
    parser.addOptions(parserOptions);
    // process() ends the program itself on --help or an unknown option, so nothing below runs in
    // those cases.
    parser.process(negativeNumbersAsArguments(QCoreApplication::arguments(), parserOptions));

    try {
        // Comes before the base URL is resolved and the repository is made, so the extra
        // authorities are in place by then. A problem with them ends the program instead of going
        // on without them.
        if (const QByteArray authorities = qgetenv(extraCertificateAuthoritiesVariable);
            !authorities.isEmpty()) {
            if (const auto problem =
                    trustCertificateAuthorities(QString::fromLocal8Bit(authorities)))
                return fail(*problem, 1);
        }
        QString apiBaseUrl = parser.value(QStringLiteral("api"));
        if (apiBaseUrl.isEmpty())
            apiBaseUrl = waitForTask(resolveApiBaseUrl());
        else if (!apiBaseUrl.startsWith(QStringLiteral("https://")) &&
                 !parser.isSet(QStringLiteral("insecure-http")))
            return fail(QStringLiteral("--api must be an https:// URL"), 2);

        // Built before the stores are opened, so a malformed amount stops the program first. A
        // width that is missing or not a number becomes 0, which checkReceiptOptions() tests when
        // a receipt is asked for.
        const CliOptions options{amountOption(parser, QStringLiteral("cash")),
                                 amountOption(parser, QStringLiteral("card")),
                                 parser.value(QStringLiteral("refund")),
                                 parser.value(QStringLiteral("width")).toInt(),
                                 parser.value(QStringLiteral("lang")),
                                 parser.value(QStringLiteral("out"))};
        DesktopStores desktop = openDesktopStores(parser.value(QStringLiteral("data-dir")));
        // Declared before cli, which keeps a reference to it, so that it is destroyed after cli.
        QTextStream out(stdout);
        PosCli cli(apiBaseUrl, desktop.stores, out);
        waitForTask(cli.run(parser.positionalArguments(), options));
        // Waits for the preferences' writes before the process reports success and ends.
        desktop.stores.preferences->waitForWrites();
        return 0;
    } catch (const CliError& refusal) {
        // Placed ahead of the general handler so that a refusal ends with 2 rather than 1.
        return fail(QString::fromUtf8(refusal.what()), 2);
    } catch (const std::exception& failure) {
        return fail(describe(failure), 1);
    }
}
