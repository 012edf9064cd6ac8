/*
 * Runs two administrative jobs from the command line: importing a catalogue file and adding a
 * store member. runAdminCommand picks the job by its name and turns a database failure into an
 * exit status. Both jobs follow one path: parse the options, open the database, settle the store
 * (and for an import the branch), then do the work and its audit entry in one transaction. The
 * success line is printed after the commit, so it does not announce work that was undone.
 */
#include "backoffice/command/admin_commands.h"

#include "backoffice/admin/admin_language.h"
#include "backoffice/admin/problem_texts.h"
#include "backoffice/back_office.h"
#include "backoffice/catalogue/catalogue_import.h"
#include "backoffice/catalogue/import_audit.h"
#include "backoffice/command/console.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>

#include <memory>

namespace kavenori::backoffice {

namespace {

// The exit statuses (beside misused).
constexpr int refused = 1; // the data: a problem in the file, a member already there...

// Where a command works. branchId stays empty when the command did not ask scopeOf for a branch,
// so only a caller that asked for one may dereference it.
struct Scope {
    qint64 storeId = 0;
    QString storeName;
    std::optional<qint64> branchId;
    QString branchName;
};

// A non-empty value name is what makes QCommandLineOption expect a value after the option. The
// texts are read as Latin-1, so characters beyond it would come out wrong.
QCommandLineOption valued(const char* name, const char* description, const char* valueName) {
    return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                              QString::fromLatin1(valueName));
}

// The values are looked up by these names elsewhere: openOffice reads db, scopeOf reads store and
// languageOf reads lang, so a renamed option must change there too.
void addCommonOptions(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addOptions({
        valued("db", "SQLite database file, or a PostgreSQL URI (as for the server).",
               "path-or-uri"),
        valued("store", "The store's uuid or name; may be left out when the database has one.",
               "store"),
        valued("lang", "Language of the problems: fr, ar or en (default en).", "code"),
    });
}

// Gives null after a complaint, and the commands then exit as misused. The caller owns the office
// and must keep it alive as long as a transaction is open on its database.
std::unique_ptr<BackOffice> openOffice(const QCommandLineParser& parser) {
    const QString location = parser.value(QStringLiteral("db"));
    if (location.isEmpty()) {
        complain(QStringLiteral("--db is required"));
        return nullptr;
    }
    ServerOptions options;
    options.databasePath = location;
    auto office = std::make_unique<BackOffice>(options);
    QString problem;
    if (!office->database.open(location, &problem)) {
        complain(QStringLiteral("Cannot open the database: %1").arg(problem));
        return nullptr;
    }
    return office;
}

// Picks one row of `rows` (id, uuid, name, and an optional code) named by `wanted` (uuid,
// name or code), or the only one when `wanted` is empty.
std::optional<std::pair<qint64, QString>> pick(BackOffice& office, const QString& what,
                                               const QString& sql, const QVariantList& values,
                                               const QString& wanted) {
    // Matches and the full list are collected in one pass, because the list is needed as help when
    // the choice fails.
    QList<std::pair<qint64, QString>> matches;
    QStringList known;
    Database::Rows row = office.database.run(sql, values);
    while (row.next()) {
        const QString uuid = row.value(1).toString();
        const QString name = row.value(2).toString();
        const QString code = row.value(3).toString();
        known.append(
            QStringLiteral("  %1  %2%3")
                .arg(uuid, name, code.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(code)));
        // Uuid and code compare without regard to case, the name exactly: "par" finds the code PAR
        // but not the name Par. An empty `wanted` matches each row, so the size check below then
        // accepts only a result of one row.
        if (wanted.isEmpty() || uuid.compare(wanted, Qt::CaseInsensitive) == 0 || name == wanted ||
            (!code.isEmpty() && code.compare(wanted, Qt::CaseInsensitive) == 0))
            matches.append({row.value(0).toLongLong(), name});
    }
    if (matches.size() == 1)
        return matches.first();
    // `what` serves both as the noun and as the option's name: with two stores and no --store this
    // prints "More than one: choose the store with --store." followed by the list.
    if (known.isEmpty())
        complain(QStringLiteral("The database has no %1.").arg(what));
    else
        complain(QStringLiteral("%1: %2 the %3 with --%3. The database has:\n%4")
                     .arg(wanted.isEmpty() ? QStringLiteral("More than one") : wanted,
                          wanted.isEmpty() ? QStringLiteral("choose")
                                           : QStringLiteral("no such; choose"),
                          what, known.join(u'\n')));
    return std::nullopt;
}

// The store is settled first because the branch query is limited to its id, so a branch of the
// same name in another store does not get in the way. With `branch` false no branch is looked up.
std::optional<Scope> scopeOf(BackOffice& office, const QCommandLineParser& parser, bool branch) {
    const std::optional<std::pair<qint64, QString>> store =
        pick(office, QStringLiteral("store"),
             QStringLiteral("SELECT id, uuid, name, '' FROM stores ORDER BY id"), {},
             parser.value(QStringLiteral("store")));
    if (!store)
        return std::nullopt;
    Scope scope{store->first, store->second, std::nullopt, {}};
    if (!branch)
        return scope;
    const std::optional<std::pair<qint64, QString>> chosen = pick(
        office, QStringLiteral("branch"),
        QStringLiteral("SELECT id, uuid, name, code FROM branches WHERE store_id = ? ORDER BY id"),
        {scope.storeId}, parser.value(QStringLiteral("branch")));
    if (!chosen)
        return std::nullopt;
    scope.branchId = chosen->first;
    scope.branchName = chosen->second;
    return scope;
}

// English is chosen here when --lang is absent; what admin::languageOf does with an odd code
// matters only for a value that was given.
admin::Language languageOf(const QCommandLineParser& parser) {
    return parser.isSet(QStringLiteral("lang"))
               ? admin::languageOf(parser.value(QStringLiteral("lang")))
               : admin::Language::English;
}

// Reads the file and settles the store and branch before the transaction begins, so a mistake on
// the command line ends as misused without the import having started.
int importCatalogueCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Imports a catalogue file (CSV, as the admin's import) into a store, for one branch's"
        " stock, in one transaction: a file with any problem changes nothing."));
    addCommonOptions(parser);
    parser.addOption(valued("branch",
                            "The branch (uuid, code or name) whose stock the file sets;"
                            " may be left out when the store has one.",
                            "branch"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The CSV file."));
    if (const std::optional<int> done = parseArguments(parser, arguments))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        complain(QStringLiteral("Give one CSV file: import-catalogue FILE.csv --db ..."));
        return misused;
    }
    const QString path = parser.positionalArguments().first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(QStringLiteral("%1: %2").arg(path, file.errorString()));
        return misused;
    }
    // The file is held in memory whole: the import and the audit entry both work on these same
    // bytes.
    const QByteArray content = file.readAll();
    const std::unique_ptr<BackOffice> office = openOffice(parser);
    if (!office)
        return misused;
    const std::optional<Scope> scope = scopeOf(*office, parser, true);
    if (!scope)
        return misused;

    // Declared after the office, so it is destroyed before the database it refers to. An early
    // return or an exception below leaves it without a commit.
    Database::Transaction transaction(office->database);
    const ImportReport report = importCatalogue(office->database, office->feed, office->stock,
                                                {scope->storeId, *scope->branchId}, content);
    const QString name = QFileInfo(path).fileName();
    // An ignored column is a notice and does not stop the import; it is printed even when problems
    // follow.
    for (const QString& column : report.ignoredColumns)
        complain(QStringLiteral("%1: column \"%2\" ignored").arg(name, column));
    // This branch returns before the commit, so lines that had no problem are not kept either. A
    // problem tied to no column shows "-" in its place.
    if (!report.problems.isEmpty()) {
        const admin::Language language = languageOf(parser);
        for (const FieldProblem& problem : report.problems)
            complain(QStringLiteral("%1: line %2, column %3: %4")
                         .arg(name)
                         .arg(problem.line)
                         .arg(problem.column.isEmpty() ? QStringLiteral("-") : problem.column,
                              admin::problemText(language, problem)));
        complain(QStringLiteral("%1: %2 problems; nothing was imported.")
                     .arg(name)
                     .arg(report.problems.size()));
        return refused;
    }
    // Recorded before the commit, so the import and its audit entry are stored together or not at
    // all.
    auditImport(office->audit, scope->storeId, std::nullopt, name, content, report);
    const ImportCounts& counts = report.counts;
    transaction.commit();
    say(QStringLiteral("Imported %1 into %2 (stock of %3): %4 lines, %5 new products, %6 changed,"
                       " %7 unchanged, %8 new variants, %9 changed, %10 stock quantities set.")
            .arg(name, scope->storeName, scope->branchName)
            .arg(counts.lines)
            .arg(counts.productsCreated)
            .arg(counts.productsUpdated)
            .arg(counts.productsUnchanged)
            .arg(counts.variantsCreated)
            .arg(counts.variantsUpdated)
            .arg(counts.stockSet));
    return 0;
}

int addMemberCommand(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Adds a member to a store: a new account with the first password read from standard"
        " input (one line), or an existing account, which keeps its own password."));
    addCommonOptions(parser);
    parser.addOptions({
        valued("email", "The member's e-mail.", "email"),
        valued("name", "The member's name (for a new account).", "name"),
        valued("role", "settings, catalogue or cashier; none for everything.", "role"),
    });
    if (const std::optional<int> done = parseArguments(parser, arguments))
        return *done;
    const std::unique_ptr<BackOffice> office = openOffice(parser);
    if (!office)
        return misused;
    const std::optional<Scope> scope = scopeOf(*office, parser, false);
    if (!scope)
        return misused;
    // Standard input keeps the password off the command line, where process listings would show
    // it. The read may wait for a person, so it comes before the transaction opens. The line is
    // read for an existing account too, since that case is known only once addMember has answered.
    QTextStream input(stdin);
    const QString password = input.readLine();

    Database::Transaction transaction(office->database);
    const StaffChange change = office->staff.addMember(
        scope->storeId, parser.value(QStringLiteral("email")), parser.value(QStringLiteral("name")),
        password, parser.value(QStringLiteral("role")));
    // change.after is dereferenced below without a check, so this return must stay ahead of that.
    if (change.problem) {
        complain(admin::staffProblemText(languageOf(parser), *change.problem));
        return refused;
    }
    // Part of the same transaction as the new member, so neither is stored without the other.
    office->audit.record({scope->storeId, std::nullopt, QStringLiteral("member.add"),
                          change.after->email, QJsonValue::Null, auditRecordOf(change.after)});
    transaction.commit();
    // A member without a role is shown as "none (everything)", in line with the --role option,
    // where leaving it out gives everything.
    say(QStringLiteral("%1 %2 (%3) to %4 with the role %5.")
            .arg(change.joinedExistingAccount ? QStringLiteral("Added the existing account")
                                              : QStringLiteral("Added"),
                 change.after->name, change.after->email, scope->storeName,
                 change.after->role.value_or(QStringLiteral("none (everything)"))));
    return 0;
}

} // namespace

// An unknown command gives none and prints nothing, which leaves the arguments to the caller.
std::optional<int> runAdminCommand(const QStringList& arguments) {
    // value() gives an empty string when there is no second argument, so a bare call falls through
    // to none.
    const QString command = arguments.value(1);
    // The list handed on starts at the command's name, which takes the place of the program's. The
    // handler sits outside the commands, so their transaction and office are already destroyed
    // when the message is printed. Exceptions other than DatabaseError pass through.
    const auto run = [&](int (*work)(const QStringList&)) {
        try {
            return work(arguments.mid(1));
        } catch (const DatabaseError& failure) {
            complain(
                QStringLiteral("The database refused: %1").arg(QString::fromUtf8(failure.what())));
            return refused;
        }
    };
    if (command == u"import-catalogue")
        return run(importCatalogueCommand);
    if (command == u"add-member")
        return run(addMemberCommand);
    return std::nullopt;
}

} // namespace kavenori::backoffice
