/*
 * Parks an uploaded file as a database row under a new token, so that a later request can fetch
 * it. The age limit is applied twice: keep() deletes old rows before it inserts, and find()
 * applies the same cutoff, so a row that is too old but not yet swept is not returned. find()
 * leaves the row in place, and drop() removes it early.
 */
#include "backoffice/admin/pending_imports.h"

#include "backoffice/auth/tokens.h"
#include "backoffice/database/database.h"
#include "backoffice/wall_clock.h"

namespace kavenori::backoffice::admin {

namespace {

constexpr qint64 keptForMs = 3600 * 1000;

} // namespace

QString PendingImports::keep(qint64 userId, qint64 storeId, const PendingImport& file) const {
    const QString token = QString::fromLatin1(newToken());
    Database::Transaction transaction(_database);
    // The sweep has no user or store condition, so each upload clears out everybody's old rows.
    _database.change(QStringLiteral("DELETE FROM pending_imports WHERE created_at < ?"),
                     {nowMs() - keptForMs});
    _database.change(QStringLiteral("INSERT INTO pending_imports (token, user_id, store_id,"
                                    " branch_id, file_name, created_at, content) VALUES"
                                    " (?, ?, ?, ?, ?, ?, ?)"),
                     {token, userId, storeId, file.branchId, file.fileName, nowMs(), file.content});
    transaction.commit();
    return token;
}

std::optional<PendingImport> PendingImports::find(const QString& token, qint64 userId,
                                                  qint64 storeId) const {
    // A wrong token, another user or store, and an expired row give the same nullopt.
    Database::Rows row = _database.run(
        QStringLiteral("SELECT branch_id, file_name, content FROM pending_imports WHERE token = ?"
                       " AND user_id = ? AND store_id = ? AND created_at >= ?"),
        {token, userId, storeId, nowMs() - keptForMs});
    if (!row.next())
        return std::nullopt;
    return PendingImport{row.value(0).toLongLong(), row.value(1).toString(),
                         row.value(2).toByteArray()};
}

void PendingImports::drop(const QString& token) const {
    Database::Transaction transaction(_database);
    _database.change(QStringLiteral("DELETE FROM pending_imports WHERE token = ?"), {token});
    transaction.commit();
}

} // namespace kavenori::backoffice::admin
