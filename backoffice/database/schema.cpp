#include "backoffice/database/schema.h"

#include "backoffice/catalogue/product_keys.h"
#include "backoffice/database/database.h"

#include <array>
#include <functional>
#include <vector>

namespace kavenori::backoffice {

namespace {

// The layout a new database starts from; the upgrades below take it to the current one.
constexpr int firstLayout = 2;

// Amounts are whole dinars. A stock row without a variant has variant_id 0. A
// product_changes row without a branch concerns every branch of the store; its seq
// counts the store's changes (stores.last_change is the last one handed out).
// {id}, {int}, {blob} and {strict} stand for each engine's words; SQLite's STRICT
// tables refuse a value of the wrong type, so a number that is not a whole one is
// never stored.
constexpr std::array statements{
    u"CREATE TABLE schema_version (version {int} NOT NULL){strict}",
    u"CREATE TABLE users ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, password_hash {blob} NOT NULL, password_salt {blob} NOT NULL,"
    " password_iterations {int} NOT NULL){strict}",
    u"CREATE TABLE stores ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " last_sale_number {int} NOT NULL DEFAULT 0, last_change {int} NOT NULL DEFAULT 0){strict}",
    // A member without a role may do everything, like a register's menu allows.
    u"CREATE TABLE memberships ("
    " user_id {int} NOT NULL REFERENCES users(id), store_id {int} NOT NULL"
    " REFERENCES stores(id), role TEXT, PRIMARY KEY (user_id, store_id)){strict}",
    u"CREATE TABLE sessions ("
    " id {id}, user_id {int} NOT NULL REFERENCES users(id),"
    " created_at TEXT NOT NULL, revoked {int} NOT NULL DEFAULT 0){strict}",
    // A refresh token is exchanged once (used_at, in ms, and the digest of the token given
    // in exchange); a token replaced by a replay within the grace period is superseded.
    u"CREATE TABLE refresh_tokens ("
    " digest {blob} PRIMARY KEY, session_id {int} NOT NULL REFERENCES sessions(id),"
    " expires_at {int} NOT NULL, access_digest {blob} NOT NULL, used_at {int},"
    " successor {blob}, superseded {int} NOT NULL DEFAULT 0){strict}",
    u"CREATE INDEX refresh_tokens_by_session ON refresh_tokens (session_id)",
    u"CREATE TABLE access_tokens ("
    " digest {blob} PRIMARY KEY, session_id {int} NOT NULL REFERENCES sessions(id),"
    " expires_at {int} NOT NULL){strict}",
    u"CREATE INDEX access_tokens_by_session ON access_tokens (session_id)",
    // Refused sign-ins per account (scope "account", key the e-mail) and per client
    // address (scope "address"); times in ms.
    u"CREATE TABLE sign_in_failures ("
    " scope TEXT NOT NULL, key TEXT NOT NULL, failures {int} NOT NULL,"
    " last_failure_at {int} NOT NULL, blocked_until {int} NOT NULL,"
    " PRIMARY KEY (scope, key)){strict}",
    // Accounts that signed in from an address: they stay welcome there while the address
    // is refused for others' failures.
    u"CREATE TABLE trusted_sign_ins ("
    " address TEXT NOT NULL, email TEXT NOT NULL, signed_in_at {int} NOT NULL,"
    " PRIMARY KEY (address, email)){strict}",
    // code_key is the code folded to one case: codes are unique in a store whatever the case.
    u"CREATE TABLE branches ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, store_id {int} NOT NULL REFERENCES stores(id),"
    " name TEXT NOT NULL, code TEXT NOT NULL, code_key TEXT NOT NULL, address TEXT,"
    " is_web_fulfillment {int} NOT NULL DEFAULT 0, UNIQUE (store_id, code_key)){strict}",
    u"CREATE TABLE registers ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, branch_id {int} NOT NULL"
    " REFERENCES branches(id), name TEXT NOT NULL){strict}",
    u"CREATE TABLE cashiers ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, branch_id {int} NOT NULL"
    " REFERENCES branches(id), name TEXT NOT NULL){strict}",
    u"CREATE TABLE products ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, store_id {int} NOT NULL"
    " REFERENCES stores(id), title_fr TEXT NOT NULL, title_ar TEXT NOT NULL,"
    " title_en TEXT NOT NULL, sku TEXT NOT NULL, barcode TEXT NOT NULL,"
    " price {int} NOT NULL, product_type TEXT NOT NULL, updated_at TEXT NOT NULL,"
    " deleted {int} NOT NULL DEFAULT 0){strict}",
    u"CREATE INDEX products_by_store ON products (store_id)",
    u"CREATE TABLE variants ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, product_id {int} NOT NULL"
    " REFERENCES products(id), sku TEXT NOT NULL, barcode TEXT NOT NULL, size TEXT NOT NULL,"
    " color TEXT NOT NULL, price {int}){strict}",
    u"CREATE INDEX variants_by_product ON variants (product_id)",
    u"CREATE TABLE stock ("
    " branch_id {int} NOT NULL REFERENCES branches(id), product_id {int} NOT NULL"
    " REFERENCES products(id), variant_id {int} NOT NULL DEFAULT 0,"
    " quantity {int} NOT NULL, PRIMARY KEY (branch_id, product_id, variant_id)){strict}",
    u"CREATE INDEX stock_by_product ON stock (product_id, branch_id)",
    u"CREATE TABLE product_changes ("
    " store_id {int} NOT NULL REFERENCES stores(id), seq {int} NOT NULL,"
    " product_id {int} NOT NULL REFERENCES products(id),"
    " branch_id {int} REFERENCES branches(id), PRIMARY KEY (store_id, seq)){strict}",
    u"CREATE TABLE sales ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, store_id {int} NOT NULL"
    " REFERENCES stores(id), branch_id {int} NOT NULL REFERENCES branches(id),"
    " register_id {int} NOT NULL REFERENCES registers(id), cashier_id {int}"
    " REFERENCES cashiers(id), operation_uuid TEXT NOT NULL, sale_number TEXT NOT NULL,"
    " total_amount {int} NOT NULL, discount_total {int} NOT NULL,"
    " stock_conflict {int} NOT NULL, occurred_at TEXT NOT NULL){strict}",
    u"CREATE TABLE sale_items ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, sale_id {int} NOT NULL"
    " REFERENCES sales(id), line_uuid TEXT NOT NULL, product_id {int} NOT NULL"
    " REFERENCES products(id), variant_id {int} REFERENCES variants(id),"
    " quantity {int} NOT NULL, unit_price {int} NOT NULL){strict}",
    u"CREATE INDEX sale_items_by_sale ON sale_items (sale_id)",
    u"CREATE TABLE sale_payments ("
    " id {id}, sale_id {int} NOT NULL REFERENCES sales(id),"
    " method TEXT NOT NULL, amount {int} NOT NULL){strict}",
    u"CREATE TABLE sale_returns ("
    " id {id}, operation_uuid TEXT NOT NULL, sale_item_id {int} NOT NULL"
    " REFERENCES sale_items(id), quantity {int} NOT NULL, refund_method TEXT NOT NULL,"
    " branch_id {int} NOT NULL REFERENCES branches(id), register_id {int} NOT NULL"
    " REFERENCES registers(id), occurred_at TEXT NOT NULL){strict}",
    u"CREATE INDEX sale_returns_by_item ON sale_returns (sale_item_id)",
    u"CREATE TABLE stock_adjustments ("
    " id {id}, operation_uuid TEXT NOT NULL, branch_id {int} NOT NULL"
    " REFERENCES branches(id), register_id {int} NOT NULL REFERENCES registers(id),"
    " product_id {int} NOT NULL REFERENCES products(id), variant_id {int}"
    " REFERENCES variants(id), delta {int} NOT NULL, occurred_at TEXT NOT NULL){strict}",
    // A session closed by the register's next opening has closed_at and no
    // close_operation_uuid (nor counted_cash) until its own close comes, if it does.
    u"CREATE TABLE cash_sessions ("
    " id {id}, uuid TEXT NOT NULL UNIQUE, register_id {int} NOT NULL"
    " REFERENCES registers(id), opening_cash {int} NOT NULL, opened_at TEXT NOT NULL,"
    " open_operation_uuid TEXT NOT NULL, counted_cash {int}, closed_at TEXT,"
    " close_operation_uuid TEXT){strict}",
    // Every operation accepted once; a later copy of it is answered from here.
    // clock_suspect marks an occurredAt far from the server's clock when it came.
    u"CREATE TABLE accepted_operations ("
    " uuid TEXT PRIMARY KEY, store_id {int} NOT NULL REFERENCES stores(id),"
    " type TEXT NOT NULL, sale_id {int} REFERENCES sales(id), accepted_at TEXT NOT NULL,"
    " occurred_at TEXT NOT NULL, clock_suspect {int} NOT NULL DEFAULT 0){strict}",
};

// What takes a database from one layout to the next: statements, then code that fills
// what they added. Each runs once, in the transaction that records its layout. Add to
// the end only: a database records the last one it took.
struct Upgrade {
    std::vector<const char16_t*> statements;
    std::function<void(const Database&)> fill;
};

const std::vector<Upgrade>& upgrades() {
    static const std::vector<Upgrade> list{
        // 3: the web admin. Products get their folded search text (titles, codes and their
        // variants' codes), and products and variants their codes folded for look-ups; members sign
        // in to the admin with sessions
        // of their own; every change made there is audited; an import waits for its
        // confirmation in pending_imports; stock set from the admin, and operations refused
        // to registers, are kept; each register's last upload is noted.
        {{u"ALTER TABLE products ADD COLUMN search_text TEXT NOT NULL DEFAULT ''",
          u"ALTER TABLE products ADD COLUMN sku_key TEXT NOT NULL DEFAULT ''",
          u"ALTER TABLE products ADD COLUMN barcode_key TEXT NOT NULL DEFAULT ''",
          u"ALTER TABLE variants ADD COLUMN sku_key TEXT NOT NULL DEFAULT ''",
          u"ALTER TABLE variants ADD COLUMN barcode_key TEXT NOT NULL DEFAULT ''",
          u"CREATE INDEX products_by_sku ON products (store_id, sku_key)",
          u"CREATE INDEX products_by_barcode ON products (store_id, barcode_key)",
          u"CREATE INDEX variants_by_sku ON variants (sku_key)",
          u"CREATE INDEX variants_by_barcode ON variants (barcode_key)",
          u"CREATE TABLE admin_sessions ("
          " digest {blob} PRIMARY KEY, user_id {int} NOT NULL REFERENCES users(id),"
          " store_id {int} REFERENCES stores(id), csrf_token TEXT NOT NULL,"
          " created_at {int} NOT NULL, last_seen_at {int} NOT NULL){strict}",
          u"CREATE INDEX admin_sessions_by_user ON admin_sessions (user_id)",
          u"CREATE TABLE audit_log ("
          " id {id}, store_id {int} REFERENCES stores(id), user_id {int} REFERENCES users(id),"
          " at TEXT NOT NULL, action TEXT NOT NULL, subject TEXT NOT NULL,"
          " before_value TEXT, after_value TEXT){strict}",
          u"CREATE INDEX audit_log_by_store ON audit_log (store_id, id)",
          u"CREATE TABLE pending_imports ("
          " token TEXT PRIMARY KEY, user_id {int} NOT NULL REFERENCES users(id),"
          " store_id {int} NOT NULL REFERENCES stores(id), branch_id {int} NOT NULL"
          " REFERENCES branches(id), file_name TEXT NOT NULL, created_at {int} NOT NULL,"
          " content {blob} NOT NULL){strict}",
          u"CREATE TABLE office_stock_changes ("
          " id {id}, branch_id {int} NOT NULL REFERENCES branches(id), product_id {int}"
          " NOT NULL REFERENCES products(id), variant_id {int} REFERENCES variants(id),"
          " delta {int} NOT NULL, quantity_after {int} NOT NULL, reason TEXT NOT NULL,"
          " user_id {int} REFERENCES users(id), at TEXT NOT NULL){strict}",
          u"CREATE INDEX office_stock_changes_by_branch ON office_stock_changes (branch_id, id)",
          u"CREATE TABLE rejected_operations ("
          " store_id {int} NOT NULL REFERENCES stores(id), uuid TEXT NOT NULL,"
          " type TEXT NOT NULL, register_id {int} REFERENCES registers(id),"
          " user_id {int} REFERENCES users(id), message TEXT NOT NULL,"
          " operation TEXT NOT NULL, first_seen_at TEXT NOT NULL, last_seen_at TEXT NOT NULL,"
          " attempts {int} NOT NULL, PRIMARY KEY (store_id, uuid)){strict}",
          u"CREATE INDEX rejected_operations_by_store ON rejected_operations"
          " (store_id, last_seen_at)",
          u"ALTER TABLE registers ADD COLUMN last_upload_at TEXT",
          u"CREATE INDEX sales_by_day ON sales (store_id, occurred_at)",
          u"CREATE INDEX sale_payments_by_sale ON sale_payments (sale_id)",
          u"CREATE INDEX cash_sessions_by_register ON cash_sessions (register_id, opened_at)",
          u"CREATE INDEX stock_adjustments_by_branch ON stock_adjustments (branch_id, "
          u"occurred_at)"},
         &fillProductKeys},
    };
    return list;
}

int currentLayout() {
    return firstLayout + int(upgrades().size());
}

QString forEngine(const char16_t* statement, Engine engine) {
    const bool sqlite = engine == Engine::Sqlite;
    return QString::fromUtf16(statement)
        .replace(QStringLiteral("{id}"),
                 sqlite ? QStringLiteral("INTEGER PRIMARY KEY")
                        : QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"))
        .replace(QStringLiteral("{int}"),
                 sqlite ? QStringLiteral("INTEGER") : QStringLiteral("BIGINT"))
        .replace(QStringLiteral("{blob}"),
                 sqlite ? QStringLiteral("BLOB") : QStringLiteral("BYTEA"))
        .replace(QStringLiteral("{strict}"), sqlite ? QStringLiteral(" STRICT") : QString());
}

bool tableExists(const Database& database, const QString& table) {
    const QString sql =
        database.engine() == Engine::Sqlite
            ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?")
            : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                             " WHERE table_schema = current_schema() AND table_name = ?");
    return database.integer(sql, {table}).value_or(0) > 0;
}

} // namespace

void createSchema(const Database& database, std::optional<int> upToLayout) {
    Database::Transaction transaction(database);
    // Back offices starting together on one PostgreSQL database create the tables once.
    if (database.engine() == Engine::Postgres)
        database.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(740517)"));
    qint64 layout = firstLayout;
    if (tableExists(database, QStringLiteral("schema_version"))) {
        layout =
            database.integer(QStringLiteral("SELECT MAX(version) FROM schema_version")).value_or(0);
        if (layout < firstLayout || layout > currentLayout())
            throw DatabaseError(QStringLiteral("The database has layout %1; this back office"
                                               " reads layouts %2 to %3.")
                                    .arg(layout)
                                    .arg(firstLayout)
                                    .arg(currentLayout())
                                    .toStdString());
    } else {
        if (tableExists(database, QStringLiteral("users")))
            throw DatabaseError("The database was written by the first release of the back"
                                " office, whose tables this one does not read: keep it aside and"
                                " start on a new database.");
        for (const char16_t* statement : statements)
            database.execute(forEngine(statement, database.engine()));
        database.change(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"),
                        {firstLayout});
    }
    for (; layout < upToLayout.value_or(currentLayout()); ++layout) {
        const Upgrade& upgrade = upgrades()[size_t(layout - firstLayout)];
        for (const char16_t* statement : upgrade.statements)
            database.execute(forEngine(statement, database.engine()));
        if (upgrade.fill)
            upgrade.fill(database);
        database.change(QStringLiteral("UPDATE schema_version SET version = ?"), {layout + 1});
    }
    transaction.commit();
}

} // namespace kavenori::backoffice
