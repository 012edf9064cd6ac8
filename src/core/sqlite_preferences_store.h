#pragma once

#include "preferences_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kavenori {

// Preferences in one SQLite file: a table of key, kind and value, in WAL mode
// with synchronous=FULL, each apply() one transaction, so a value that was
// reported written survives a crash or a power cut and is never half-written.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(const QString& filePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<StoredValue> read(const QString& key) override;
    void apply(const QList<PreferenceChange>& changes) override;
    QStringList keys() override;

private:
    void close();
    void execute(const char* sql);
    [[noreturn]] void fail(const QString& what);
    sqlite3_stmt* prepare(const char* sql);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _keys = nullptr;
    QString _path;
};

} // namespace kavenori
