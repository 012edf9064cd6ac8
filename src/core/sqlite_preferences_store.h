#pragma once

#include "preferences_store.h"
#include "sqlite_record_lists.h"
#include "sqlite_statements.h"

#include <memory>

namespace kavenori {

// Preferences in one SQLite file: a table of key, kind and value, the lists of
// records in chunks (SqliteRecordLists) and a table of the outbox's rows, in WAL mode with
// synchronous=FULL, each apply() one transaction, so a change that was reported written survives a
// crash or a power cut and is never half-written.
class SqlitePreferencesStore final : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(const QString& filePath);
    ~SqlitePreferencesStore() override;
    SqlitePreferencesStore(const SqlitePreferencesStore&) = delete;
    SqlitePreferencesStore& operator=(const SqlitePreferencesStore&) = delete;

    std::optional<StoredValue> read(const QString& key) override;
    using PreferencesStore::apply;
    void apply(const QList<PreferenceChange>& changes, const OutboxChange& outbox) override;
    QStringList keys() override;
    QList<OutboxRow> outboxRows() override;

private:
    void close();
    SqliteFile file() const { return SqliteFile(_db, _path); }
    void upsert(const QString& key, const StoredValue& value);
    void removeValue(const QString& key);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _keys = nullptr;
    sqlite3_stmt* _outboxRows = nullptr;
    sqlite3_stmt* _outboxInsert = nullptr;
    sqlite3_stmt* _outboxDelete = nullptr;
    QString _path;
    std::unique_ptr<SqliteRecordLists> _lists;
};

} // namespace kavenori
