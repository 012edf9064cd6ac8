/*
 * Holds the SQL text of the tables and indexes and runs it in list order. Each table stands after
 * the tables it references and each index after its table, and a new entry should keep to that.
 * Tokens hang from a user through sessions, while sales, stock and cash hang from a store through
 * its branches and registers. Token expiries are integers in milliseconds, but the times of sales
 * and returns are text, which the reports compare as text, so the form in which they are written
 * decides what a day contains.
 */
#include "backoffice/schema.h"

#include "backoffice/database.h"

#include <array>

namespace kavenori::backoffice {

namespace {

// Amounts are whole dinars. A stock row without a variant has variant_id 0. A
// product_changes row without a branch concerns every branch of the store.
constexpr std::array statements{
    u"CREATE TABLE IF NOT EXISTS users ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL, password_hash BLOB NOT NULL, password_salt BLOB NOT NULL,"
    " password_iterations INTEGER NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS stores ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " last_sale_number INTEGER NOT NULL DEFAULT 0)",
    u"CREATE TABLE IF NOT EXISTS memberships ("
    " user_id INTEGER NOT NULL REFERENCES users(id), store_id INTEGER NOT NULL"
    " REFERENCES stores(id), role TEXT NOT NULL, PRIMARY KEY (user_id, store_id))",
    u"CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),"
    " created_at TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)",
    u"CREATE TABLE IF NOT EXISTS refresh_tokens ("
    " digest BLOB PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),"
    " expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
    u"CREATE TABLE IF NOT EXISTS access_tokens ("
    " digest BLOB PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),"
    " expires_at INTEGER NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS branches ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, store_id INTEGER NOT NULL"
    " REFERENCES stores(id), name TEXT NOT NULL, code TEXT NOT NULL COLLATE NOCASE,"
    " address TEXT, is_web_fulfillment INTEGER NOT NULL DEFAULT 0, UNIQUE (store_id, code))",
    u"CREATE TABLE IF NOT EXISTS registers ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, branch_id INTEGER NOT NULL"
    " REFERENCES branches(id), name TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS cashiers ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, branch_id INTEGER NOT NULL"
    " REFERENCES branches(id), name TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS products ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, store_id INTEGER NOT NULL"
    " REFERENCES stores(id), title_fr TEXT NOT NULL, title_ar TEXT NOT NULL,"
    " title_en TEXT NOT NULL, sku TEXT NOT NULL, barcode TEXT NOT NULL,"
    " price INTEGER NOT NULL, product_type TEXT NOT NULL, updated_at TEXT NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0)",
    u"CREATE INDEX IF NOT EXISTS products_by_store ON products (store_id)",
    u"CREATE TABLE IF NOT EXISTS variants ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, product_id INTEGER NOT NULL"
    " REFERENCES products(id), sku TEXT NOT NULL, barcode TEXT NOT NULL, size TEXT NOT NULL,"
    " color TEXT NOT NULL, price INTEGER)",
    u"CREATE INDEX IF NOT EXISTS variants_by_product ON variants (product_id)",
    u"CREATE TABLE IF NOT EXISTS stock ("
    " branch_id INTEGER NOT NULL REFERENCES branches(id), product_id INTEGER NOT NULL"
    " REFERENCES products(id), variant_id INTEGER NOT NULL DEFAULT 0,"
    " quantity INTEGER NOT NULL, PRIMARY KEY (branch_id, product_id, variant_id))",
    u"CREATE INDEX IF NOT EXISTS stock_by_product ON stock (product_id, branch_id)",
    u"CREATE TABLE IF NOT EXISTS product_changes ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, store_id INTEGER NOT NULL REFERENCES stores(id),"
    " product_id INTEGER NOT NULL REFERENCES products(id),"
    " branch_id INTEGER REFERENCES branches(id))",
    u"CREATE INDEX IF NOT EXISTS product_changes_by_store ON product_changes (store_id, seq)",
    u"CREATE TABLE IF NOT EXISTS sales ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, store_id INTEGER NOT NULL"
    " REFERENCES stores(id), branch_id INTEGER NOT NULL REFERENCES branches(id),"
    " register_id INTEGER NOT NULL REFERENCES registers(id), cashier_id INTEGER"
    " REFERENCES cashiers(id), operation_uuid TEXT NOT NULL, sale_number TEXT NOT NULL,"
    " total_amount INTEGER NOT NULL, discount_total INTEGER NOT NULL,"
    " stock_conflict INTEGER NOT NULL, occurred_at TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS sale_items ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, sale_id INTEGER NOT NULL"
    " REFERENCES sales(id), line_uuid TEXT NOT NULL, product_id INTEGER NOT NULL"
    " REFERENCES products(id), variant_id INTEGER REFERENCES variants(id),"
    " quantity INTEGER NOT NULL, unit_price INTEGER NOT NULL)",
    u"CREATE INDEX IF NOT EXISTS sale_items_by_sale ON sale_items (sale_id)",
    u"CREATE TABLE IF NOT EXISTS sale_payments ("
    " id INTEGER PRIMARY KEY, sale_id INTEGER NOT NULL REFERENCES sales(id),"
    " method TEXT NOT NULL, amount INTEGER NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS sale_returns ("
    " id INTEGER PRIMARY KEY, operation_uuid TEXT NOT NULL, sale_item_id INTEGER NOT NULL"
    " REFERENCES sale_items(id), quantity INTEGER NOT NULL, refund_method TEXT NOT NULL,"
    " branch_id INTEGER NOT NULL REFERENCES branches(id), register_id INTEGER NOT NULL"
    " REFERENCES registers(id), occurred_at TEXT NOT NULL)",
    u"CREATE INDEX IF NOT EXISTS sale_returns_by_item ON sale_returns (sale_item_id)",
    u"CREATE TABLE IF NOT EXISTS stock_adjustments ("
    " id INTEGER PRIMARY KEY, operation_uuid TEXT NOT NULL, branch_id INTEGER NOT NULL"
    " REFERENCES branches(id), register_id INTEGER NOT NULL REFERENCES registers(id),"
    " product_id INTEGER NOT NULL REFERENCES products(id), variant_id INTEGER"
    " REFERENCES variants(id), delta INTEGER NOT NULL, occurred_at TEXT NOT NULL)",
    u"CREATE TABLE IF NOT EXISTS cash_sessions ("
    " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, register_id INTEGER NOT NULL"
    " REFERENCES registers(id), opening_cash INTEGER NOT NULL, opened_at TEXT NOT NULL,"
    " open_operation_uuid TEXT NOT NULL, counted_cash INTEGER, closed_at TEXT,"
    " close_operation_uuid TEXT)",
    // Every operation accepted once; a later copy of it is answered from here.
    u"CREATE TABLE IF NOT EXISTS accepted_operations ("
    " uuid TEXT PRIMARY KEY, store_id INTEGER NOT NULL REFERENCES stores(id),"
    " type TEXT NOT NULL, sale_id INTEGER REFERENCES sales(id), accepted_at TEXT NOT NULL)",
};

} // namespace

// Can run again on a database that already has the schema, since IF NOT EXISTS skips what is
// there. It goes by name alone: a new table or index appears at the next run, but a column added
// to a statement reaches only databases that lack the table, and queries naming it would fail on
// the others. In stock, 0 stands for no variant because the column is part of the primary key:
// NULLs count as distinct in a unique key, so they would not hold a product to one row per branch.
// Lines of a sale may keep NULL.
void createSchema(const Database& database) {
    // One transaction surrounds the whole list, so other connections see the tables and indexes
    // appear together at the commit, and SQLite syncs to disk once rather than after each
    // statement.
    Database::Transaction transaction(database);
    // Each entry is a single statement whose neighbouring literals the compiler joins; the u on
    // the first piece makes the whole text UTF-16. The later pieces begin with a space, without
    // which words would run together at the joins. No length is passed, so fromUtf16() reads up to
    // the terminating zero. The array takes its size from the list, so a new statement needs no
    // count changed, only the comma after it: without one it would merge into the next.
    for (const char16_t* statement : statements)
        database.run(QString::fromUtf16(statement));
    transaction.commit();
}

} // namespace kavenori::backoffice
