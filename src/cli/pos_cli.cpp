/*
 * Carries out one command given as a list of words and prints its result as JSON. run() checks the
 * arguments and passes them to a coroutine for the command, which works through the shared
 * PosRepository; the plain functions before the class check input and build records, refusing with
 * CliError. Sales, returns, adjustments and cash sessions are put in the local queue, which outbox
 * prints and sync reports on. They need the branch and register that bootstrap caches, and
 * bootstrap in turn needs a signed-in store.
 */
#include "pos_cli.h"

#include "app/cart.h"
#include "app/catalogue.h"
#include "app/queued_operations.h"
#include "app/receipt_content.h"
#include "app/selling_rules.h"
#include "core/branch_choice.h"
#include "core/identifiers.h"
#include "core/json_read.h"
#include "core/operations.h"
#include "core/store_keys.h"
#include "receipt/receipt_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

#include <iostream>

#if defined(Q_OS_UNIX)
#include <termios.h>
#include <unistd.h>
#endif

namespace kavenori {

namespace {

// Plain helpers for the coroutines below (README, notes for maintainers).

QString readPassword() {
#if defined(Q_OS_UNIX)
    termios saved{};
    // Echo can be switched off only on a terminal. Piped input fails this test and is read without
    // a prompt, which lets scripts supply the password.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // The prompt goes to standard error so that standard output holds just the JSON result.
        std::cerr << "Password: " << std::flush;
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &hidden);
    }
#endif
    std::string line;
    std::getline(std::cin, line);
#if defined(Q_OS_UNIX)
    if (terminal) {
        // The terminal's settings outlast the process: without this the shell would go on hiding
        // what is typed. The Enter key was not echoed either, hence the line break after it.
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
#endif
    return QString::fromStdString(line);
}

// The argument at a position, or none when the command is shorter. Built outside
// the coroutine (see the README's notes on coroutines).
std::optional<QString> optionalArgument(const QStringList& command, qsizetype position,
                                        qsizetype whenSize) {
    // The size must be exactly whenSize. For adjust, "adjust P V 3" has 4 words and gives V, while
    // "adjust P 3" has 3 and gives none, because its word at position 2 is the delta.
    if (command.size() != whenSize)
        return std::nullopt;
    return command.at(position);
}

// Reads a decimal number with an optional sign. An empty text, other characters or a value beyond
// 64 bits is refused, with `what` naming the argument in the message. Whether zero or a negative
// number makes sense is left to the caller.
qint64 integerArgument(const QString& text, const QString& what) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw CliError(QStringLiteral("%1 must be a whole number, not \"%2\"").arg(what, text));
    return value;
}

void expectArguments(const QStringList& command, qsizetype least, qsizetype most) {
    // The command's name is the first word and is not counted, so the limits are those of the
    // arguments alone. The list must not be empty, which run() has checked by then.
    const qsizetype given = command.size() - 1;
    if (given < least || given > most)
        throw CliError(QStringLiteral("wrong number of arguments for %1\n%2")
                           .arg(command.first(), PosCli::usage()));
}

// The store of the signed-in user; refuses when there is none.
QString signedInStore(const std::optional<QJsonObject>& identity) {
    const std::optional<QString> store = json::firstStoreUuid(identity);
    if (!store)
        throw CliError(QStringLiteral("not signed in to a store: run login first"));
    return *store;
}

// The branch to bootstrap: the one asked for (which must be listed), else the
// register's own, else the store's default.
QJsonObject branchFor(const QJsonArray& branches, const QString& asked, const QJsonValue& cached) {
    if (branches.isEmpty())
        throw CliError(QStringLiteral("the store has no branch"));
    // A uuid typed by the user is checked against the list here, so that a mistyped one is refused
    // instead of giving way to another branch. The cached uuid below gets no such check, because
    // falling back is what is wanted there.
    if (!asked.isEmpty()) {
        const bool listed =
            std::any_of(branches.begin(), branches.end(),
                        [&asked](const QJsonValue& b) { return json::uuidText(b) == asked; });
        if (!listed)
            throw CliError(QStringLiteral("no branch %1 in this store").arg(asked));
        return branchToLoad(branches, asked);
    }
    return branchToLoad(branches, json::uuidOf(cached));
}

// The two lists a sale operation is made from. saleOf() returns them once the payments are known
// to add up to the cart's total.
struct Sale {
    QJsonArray items;
    QJsonArray payments;
};

// The cart of "CODE[xQTY]..." by the register's own rules: each code found as a
// scan finds it, added to the cart unit by unit.
Cart cartOf(const Catalogue& catalogue, const QStringList& codes) {
    // The first group is greedy, so the last x followed by digits starts the quantity: "ax2x3" is
    // 3 of "ax2".
    static const QRegularExpression withQuantity(QStringLiteral("^(.+)x(\\d+)$"));
    Cart cart;
    for (const QString& argument : codes) {
        QString code = argument;
        qint64 quantity = 1;
        // The whole argument is tried as a code first. A product whose code is "box12" is
        // therefore found as such, and not read as 12 of "bo".
        std::optional<Catalogue::Found> found = catalogue.findCode(code);
        if (const QRegularExpressionMatch match = withQuantity.match(argument);
            !found && match.hasMatch()) {
            code = match.captured(1);
            quantity = integerArgument(match.captured(2), QStringLiteral("the quantity"));
            found = catalogue.findCode(code);
        }
        if (!found)
            throw CliError(QStringLiteral("no product or variant with the code %1").arg(code));
        // "x0" fits the pattern, so a zero quantity can get this far.
        if (quantity <= 0)
            throw CliError(QStringLiteral("the quantity of %1 must be at least 1").arg(code));
        // A code that belongs to the product itself leaves the variant open, and such a product
        // cannot be sold without one.
        if (!found->variant && soldByVariant(found->product))
            throw CliError(
                QStringLiteral("%1 is sold by its variants: give a variant's code").arg(code));
        cart.add(found->product, found->variant, quantity);
    }
    // This is where a sell or receipt without codes is refused, since run() does not count the
    // arguments of those two.
    if (cart.isEmpty())
        throw CliError(QStringLiteral("give at least one code"));
    return cart;
}

// The sale of a cart of codes, paid in cash and by card, which must add up to the
// cart's total.
Sale saleOf(const Catalogue& catalogue, const QStringList& codes, qint64 cash, qint64 card) {
    const Cart cart = cartOf(catalogue, codes);
    // The signs are tested as well as the sum, because a sum can hide a negative amount: for a
    // total of 500, cash 700 and card -200 leave nothing owed.
    if (cash < 0 || card < 0 || !PaymentSplit{cart.total(), cash, card}.balanced())
        throw CliError(
            QStringLiteral("the payment (cash %1 + card %2) does not add up to the total %3")
                .arg(cash)
                .arg(card)
                .arg(cart.total()));
    return {saleItems(cart), paymentList(cash, card)};
}

// What status prints beside the identity and the cache.
struct LocalRecords {
    // Printed as a count under "pending"; the lists below are printed in full.
    QJsonArray outbox;
    QJsonArray alerts;
    QJsonArray setAside;
    QJsonArray recent;
    QStringList unreadable;
};

QJsonObject statusRecord(const std::optional<QJsonObject>& identity, const CachedBootstrap& cached,
                         bool activated, const LocalRecords& local) {
    // Stays null when nobody is signed in, so the "identity" key is printed either way. Otherwise
    // three chosen fields are copied and the rest of the identity is kept out of the output.
    QJsonValue who;
    if (identity) {
        who = QJsonObject{{QStringLiteral("uuid"), identity->value(QStringLiteral("uuid"))},
                          {QStringLiteral("name"), identity->value(QStringLiteral("name"))},
                          {QStringLiteral("email"), identity->value(QStringLiteral("email"))}};
    }
    const std::optional<QString> firstStore = json::firstStoreUuid(identity);
    const QJsonValue store = firstStore ? QJsonValue(*firstStore) : QJsonValue();
    return {{QStringLiteral("signedIn"), identity.has_value()},
            {QStringLiteral("identity"), who},
            {QStringLiteral("store"), store},
            {QStringLiteral("branch"), cached.branch},
            {QStringLiteral("register"), cached.register_},
            {QStringLiteral("products"), cached.products.size()},
            {QStringLiteral("activated"), activated},
            {QStringLiteral("pending"), local.outbox.size()},
            {QStringLiteral("cursor"), cached.cursor},
            {QStringLiteral("alerts"), local.alerts},
            {QStringLiteral("setAside"), local.setAside},
            {QStringLiteral("recentSales"), local.recent},
            {QStringLiteral("unreadableCopies"), QJsonArray::fromStringList(local.unreadable)}};
}

QJsonObject bootstrapSummary(const CachedBootstrap& stored) {
    return {{QStringLiteral("branch"), stored.branch},
            {QStringLiteral("register"), stored.register_},
            {QStringLiteral("products"), stored.products.size()},
            {QStringLiteral("cursor"), stored.cursor}};
}

// Builds the small records that several commands print: a count of 3 named "pending" with
// "signedIn" false gives {"pending": 3, "signedIn": false}. A caller can insert further keys, as
// pullSummary() and sync() do.
QJsonObject countOf(const QString& name, qsizetype count, const QString& other,
                    const QJsonValue& value) {
    return {{name, count}, {other, value}};
}

// The products whose records differ from `before`'s (new ones included), as
// {uuid, sku, titleFr, price}.
QJsonArray changedProducts(const ProductRecords& before, const ProductRecords& after) {
    // The views do not own their bytes, so `before` has to stay alive and unchanged while this map
    // is in use.
    QHash<QString, QByteArrayView> earlier;
    for (qsizetype i = 0; i < before.size(); ++i)
        earlier.insert(before.uuid(i), before.text(i));
    QJsonArray changed;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const auto was = earlier.constFind(after.uuid(i));
        // Records are compared by their text, and one is fetched with at() only when it is new or
        // differs. A product that is in `before` but gone from `after` is not reported.
        if (was != earlier.constEnd() && *was == after.text(i))
            continue;
        const QJsonObject record = after.at(i);
        changed.append(
            QJsonObject{{QStringLiteral("uuid"), record.value(QStringLiteral("uuid"))},
                        {QStringLiteral("sku"), record.value(QStringLiteral("sku"))},
                        {QStringLiteral("titleFr"), record.value(QStringLiteral("titleFr"))},
                        {QStringLiteral("price"), record.value(QStringLiteral("price"))}});
    }
    return changed;
}

// "products" is the size of the whole catalogue after the pull; the records that differ are listed
// under "changed".
QJsonObject pullSummary(const CachedBootstrap& before, const CachedBootstrap& after,
                        const QJsonValue& cursor) {
    QJsonObject summary = countOf(QStringLiteral("products"), after.products.size(),
                                  QStringLiteral("cursor"), cursor);
    summary.insert(QStringLiteral("changed"), changedProducts(before.products, after.products));
    return summary;
}

// run() calls this before the receipt coroutine, so a bad option stops the command before the
// catalogue is read or a file is written. An option left out arrives as 0 or an empty text and
// goes through the same tests.
void checkReceiptOptions(const CliOptions& options) {
    if (!receiptWidthsMm().contains(options.widthMm))
        throw CliError(QStringLiteral("--width must be 58 or 80"));
    if (!QStringList{QStringLiteral("fr"), QStringLiteral("ar"), QStringLiteral("en")}.contains(
            options.language))
        throw CliError(QStringLiteral("--lang must be fr, ar or en"));
    if (options.out.isEmpty())
        throw CliError(QStringLiteral("--out names the PDF file to write"));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier file at this path as it was. The failure is a runtime_error and not a
    // CliError, which makes main() end with 1.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QJsonObject receiptSummary(const QString& path, const ReceiptDocument& document, const Cart& cart) {
    return {{QStringLiteral("file"), path},
            {QStringLiteral("widthMm"), document.page.sizeMm.width()},
            {QStringLiteral("heightMm"), document.page.sizeMm.height()},
            {QStringLiteral("lines"), cart.size()},
            {QStringLiteral("total"), cart.total()}};
}

// The operations set aside as one file: when, from which register, and each with
// its alert.
QByteArray setAsideExport(const QJsonValue& register_, const QJsonArray& setAside) {
    const QJsonObject document{
        {QStringLiteral("exportedAt"), localTimestamp(QDateTime::currentDateTime())},
        {QStringLiteral("register"), register_},
        {QStringLiteral("operations"), setAside}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The test and the message both read refundMethods, so a change to that list needs no change here.
void checkRefundMethod(const QString& refund) {
    if (!refundMethods.contains(refund))
        throw CliError(QStringLiteral("--refund must be %1").arg(refundMethods.join(u'|')));
}

QString unconfirmedLine(const QString& saleUuid, const QString& saleItemUuid) {
    // Both uuids go in through one arg() call, so a percent sign inside the first cannot be taken
    // for the place of the second.
    return QStringLiteral(
               "no line %1 in a confirmed sale %2: only the recent sales the back office "
               "confirmed can be returned (see status; sync first)")
        .arg(saleItemUuid, saleUuid);
}

} // namespace

// The stores are passed to the repository and also kept here, for the preferences that some
// commands read directly. The repository is shared because the functions that queue operations
// take the pointer. `out` is held by reference and must outlive this object.
PosCli::PosCli(QString apiBaseUrl, LocalStores stores, QTextStream& out)
    : _stores(stores), _repo(std::make_shared<PosRepository>(std::move(apiBaseUrl), stores)),
      _out(out) {}

// Serves as the parser's description and as the end of several error messages, so a command added
// to run() needs its line here.
QString PosCli::usage() {
    return QStringLiteral(
        "usage: kavenori-pos-cli [--data-dir DIR] [--api URL] COMMAND [ARGUMENTS]\n"
        "  login EMAIL                 (password on standard input)\n"
        "  logout | status | branches | pull | sync | outbox\n"
        "  export-set-aside FILE       (the operations set aside, with their alerts)\n"
        "  bootstrap [BRANCH_UUID]\n"
        "  sell CODE[xQTY]... --cash N --card N\n"
        "  receipt CODE[xQTY]... --width 58|80 --lang fr|ar|en --out FILE\n"
        "  return SALE_UUID SALE_ITEM_UUID QTY --refund CASH|BANK_CARD\n"
        "  adjust PRODUCT_UUID [VARIANT_UUID] DELTA\n"
        "  session-open CASH | session-close CASH");
}

// Expects an array or an object; another kind of value would be printed as an empty object. The
// flush hands the text on at once instead of leaving it in the stream's buffer.
void PosCli::print(const QJsonValue& value) {
    const QJsonDocument document =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    _out << document.toJson(QJsonDocument::Indented);
    _out.flush();
}

// The parameters here and in the command coroutines are taken by value: a coroutine keeps its own
// copies across a suspension, where a reference could outlive what it refers to. The number of
// arguments is checked before a command's first co_await, so a call of the wrong shape changes
// nothing.
QCoro::Task<> PosCli::run(QStringList command, CliOptions options) {
    if (command.isEmpty())
        throw CliError(usage());
    const QString name = command.first();
    if (name == QStringLiteral("login")) {
        expectArguments(command, 1, 1);
        co_await login(command.at(1));
    } else if (name == QStringLiteral("logout")) {
        expectArguments(command, 0, 0);
        co_await _repo->logout();
        // Counted after the logout, so the number shows what is still queued once signed out.
        print(countOf(QStringLiteral("pending"), (co_await _repo->pendingOperations()).size(),
                      QStringLiteral("signedIn"), false));
    } else if (name == QStringLiteral("status")) {
        expectArguments(command, 0, 0);
        co_await status();
    } else if (name == QStringLiteral("branches")) {
        expectArguments(command, 0, 0);
        const QString store = signedInStore(co_await _repo->restore());
        print(co_await _repo->branches(store));
    } else if (name == QStringLiteral("bootstrap")) {
        expectArguments(command, 0, 1);
        // value(1) gives an empty text when no branch is named, which branchFor() takes as none
        // asked for.
        co_await bootstrap(command.value(1));
    } else if (name == QStringLiteral("pull")) {
        expectArguments(command, 0, 0);
        co_await pull();
    } else if (name == QStringLiteral("sync")) {
        expectArguments(command, 0, 0);
        co_await sync();
    } else if (name == QStringLiteral("outbox")) {
        expectArguments(command, 0, 0);
        print(co_await _repo->pendingOperations());
    } else if (name == QStringLiteral("export-set-aside")) {
        expectArguments(command, 1, 1);
        co_await exportSetAside(command.at(1));
    } else if (name == QStringLiteral("sell")) {
        co_await sell(command.mid(1), options.cash, options.card);
    } else if (name == QStringLiteral("receipt")) {
        checkReceiptOptions(options);
        co_await receipt(command.mid(1), options);
    } else if (name == QStringLiteral("return")) {
        expectArguments(command, 3, 3);
        checkRefundMethod(options.refund);
        co_await returnLine(command.at(1), command.at(2),
                            integerArgument(command.at(3), QStringLiteral("the quantity")),
                            options.refund);
    } else if (name == QStringLiteral("adjust")) {
        expectArguments(command, 2, 3);
        // The delta is the last word with or without a variant. A negative one gets here because
        // main() moved it behind the options.
        co_await adjust(command.at(1), optionalArgument(command, 2, 4),
                        integerArgument(command.last(), QStringLiteral("the delta")));
    } else if (name == QStringLiteral("session-open")) {
        expectArguments(command, 1, 1);
        co_await openSession(integerArgument(command.at(1), QStringLiteral("the opening cash")));
    } else if (name == QStringLiteral("session-close")) {
        expectArguments(command, 1, 1);
        co_await closeSession(integerArgument(command.at(1), QStringLiteral("the counted cash")));
    } else {
        throw CliError(QStringLiteral("unknown command %1\n%2").arg(name, usage()));
    }
}

QCoro::Task<> PosCli::login(QString email) {
    // The password comes from standard input because command-line arguments can show up in the
    // process list and the shell's history.
    const QJsonObject user = co_await _repo->login(email.trimmed(), readPassword());
    print(user);
}

QCoro::Task<> PosCli::status() {
    const std::optional<QJsonObject> identity = co_await _repo->restore();
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    const bool activated = co_await _repo->activated();
    // Gathered by separate awaits, one list at a time, and handed over together so that
    // statusRecord() can stay a plain function.
    LocalRecords local;
    local.outbox = co_await _repo->pendingOperations();
    local.alerts = co_await _repo->syncAlerts();
    local.setAside = co_await _repo->setAsideOperations();
    local.recent = co_await _repo->recentSales();
    // Values that could not be decoded, kept aside where nothing else reads them.
    local.unreadable = co_await _stores.preferences->setAsideKeys();
    print(statusRecord(identity, cached, activated, local));
}

QCoro::Task<> PosCli::exportSetAside(QString path) {
    const QJsonArray setAside = co_await _repo->setAsideOperations();
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    // The operations are read and not removed, so an export can be repeated. The summary is
    // printed after the file has been committed; a failed write throws before it.
    writeFile(path, setAsideExport(cached.register_, setAside));
    print(countOf(QStringLiteral("exported"), setAside.size(), QStringLiteral("file"), path));
}

QCoro::Task<> PosCli::bootstrap(QString branchUuid) {
    const QString storeUuid = signedInStore(co_await _repo->restore());
    const QJsonArray branches = co_await _repo->branches(storeUuid);
    // Read before the bootstrap for the branch this register already has, which is the choice when
    // none is asked for.
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    const QJsonObject branch = branchFor(branches, branchUuid, cached.branch);
    const CachedBootstrap stored = co_await _repo->bootstrap(storeUuid, json::uuidText(branch));
    print(bootstrapSummary(stored));
}

QCoro::Task<> PosCli::pull() {
    // Kept from before the pull, because the list of changed products comes from comparing the
    // cached records on both sides of it.
    const CachedBootstrap before = co_await _repo->cachedBootstrap();
    co_await _repo->pullChanges();
    const CachedBootstrap after = co_await _repo->cachedBootstrap();
    const QJsonValue cursor = co_await _stores.preferences->read(keys::cursor);
    print(pullSummary(before, after, cursor));
}

QCoro::Task<> PosCli::sync() {
    const int removed = co_await _repo->sync();
    // Read after the sync, so the report shows the operations still waiting and the alerts as they
    // stand now.
    const QJsonArray outbox = co_await _repo->pendingOperations();
    const QJsonArray alerts = co_await _repo->syncAlerts();
    QJsonObject report =
        countOf(QStringLiteral("removed"), removed, QStringLiteral("alerts"), alerts);
    report.insert(QStringLiteral("pending"), outbox.size());
    print(report);
}

// The shared precondition of selling, returning, adjusting and both session commands: a register
// without a cached branch and register record is refused before anything is queued. The records
// are returned by value, so the caller holds its own copies.
QCoro::Task<std::pair<QJsonObject, QJsonObject>> PosCli::branchAndRegister() {
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    const std::optional<QJsonObject> branch = json::record(cached.branch);
    const std::optional<QJsonObject> register_ = json::record(cached.register_);
    if (!branch || !register_)
        throw CliError(QStringLiteral("this register has no branch yet: run bootstrap first"));
    co_return std::pair(*branch, *register_);
}

QCoro::Task<> PosCli::sell(QStringList codes, qint64 cash, qint64 card) {
    const auto [branch, register_] = co_await branchAndRegister();
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    // saleOf() throws for an unknown code or a payment that does not add up, so a refused sale is
    // not queued. The temporary catalogue lasts until the call ends, and the sale holds its own
    // JSON.
    const Sale sale = saleOf(Catalogue(cached.products), codes, cash, card);
    const QJsonObject operation = co_await _repo->saleOperation(
        json::uuidText(branch), sale.items, sale.payments, json::uuidText(register_));
    co_await _repo->enqueue(operation);
    print(operation);
}

// Lays out the cart as a PDF without making or queuing a sale, so no payment is needed. Unlike
// sell(), it does not require a branch: a missing one is passed on to receiptContent() as none.
QCoro::Task<> PosCli::receipt(QStringList codes, CliOptions options) {
    const CachedBootstrap cached = co_await _repo->cachedBootstrap();
    const Cart cart = cartOf(Catalogue(cached.products), codes);
    const ReceiptDocument document =
        makeReceiptDocument(receiptContent(cart, options.language, json::record(cached.branch),
                                           QDateTime::currentDateTime(), options.widthMm));
    writeFile(options.out, document.pdf);
    print(receiptSummary(options.out, document, cart));
}

QCoro::Task<> PosCli::returnLine(QString saleUuid, QString saleItemUuid, qint64 quantity,
                                 QString refundMethod) {
    // Tested first, before the cache and the recent sales are read. run() has checked that this is
    // a number, not that it is positive.
    if (quantity <= 0)
        throw CliError(QStringLiteral("the quantity must be at least 1"));
    const auto [branch, register_] = co_await branchAndRegister();
    // As on the screen: only a line of a sale the back office confirmed.
    const std::optional<ConfirmedLine> line =
        findConfirmedLine(co_await _repo->recentSales(), saleUuid, saleItemUuid);
    if (!line)
        throw CliError(unconfirmedLine(saleUuid, saleItemUuid));
    co_await queueReturn(_repo, branch, register_, *line, quantity, refundMethod);
    // Takes the last pending operation for the one just queued, which holds as long as new
    // operations go to the end of the queue.
    print((co_await _repo->pendingOperations()).last());
}

QCoro::Task<> PosCli::adjust(QString productUuid, std::optional<QString> variantUuid,
                             qint64 delta) {
    const auto [branch, register_] = co_await branchAndRegister();
    // Awaited in a declaration, never in a condition (README, notes on coroutines).
    const bool queued =
        co_await queueStockAdjustment(_repo, branch, register_, productUuid, variantUuid, delta);
    // Without this stop nothing would have been queued, and the operation printed below would be
    // an older one.
    if (!queued)
        throw CliError(QStringLiteral("the delta must not be 0"));
    print((co_await _repo->pendingOperations()).last());
}

QCoro::Task<> PosCli::openSession(qint64 openingCash) {
    // Zero is accepted, for a drawer that starts empty.
    if (openingCash < 0)
        throw CliError(QStringLiteral("the opening cash must not be negative"));
    const auto [branch, register_] = co_await branchAndRegister();
    const QString session = co_await openCashSession(_repo, branch, register_, openingCash);
    print(countOf(QStringLiteral("pending"), (co_await _repo->pendingOperations()).size(),
                  QStringLiteral("sessionUuid"), session));
}

QCoro::Task<> PosCli::closeSession(qint64 countedCash) {
    if (countedCash < 0)
        throw CliError(QStringLiteral("the counted cash must not be negative"));
    const auto [branch, register_] = co_await branchAndRegister();
    // The session's uuid is read from the preferences, so closing takes just the counted cash as
    // its argument. Without an open session the command stops before anything is queued.
    const std::optional<QString> session = co_await openCashSessionUuid(_stores.preferences);
    if (!session)
        throw CliError(QStringLiteral("no open session"));
    co_await closeCashSession(_repo, branch, register_, *session, countedCash);
    print(countOf(QStringLiteral("pending"), (co_await _repo->pendingOperations()).size(),
                  QStringLiteral("sessionUuid"), *session));
}

} // namespace kavenori
