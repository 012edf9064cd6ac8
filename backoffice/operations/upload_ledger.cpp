/*
 * Records refused operations and the time of each register's last upload. Call note() for each
 * operation with its result: a refusal adds or refreshes a row, another status removes it, and the
 * register's uuid is gathered in a set. Then finish() writes the upload time for the gathered
 * registers, so it comes after the last note(). The times written are all the single one taken
 * when the ledger was built.
 */
#include "backoffice/operations/upload_ledger.h"

#include "backoffice/database/database.h"
#include "backoffice/identifiers.h"

#include <QJsonDocument>

namespace kavenori::backoffice {

namespace {

// A refused operation is kept whole up to this size, else as its envelope's summary.
constexpr qsizetype maxKeptOperationBytes = 64 * 1024;
// The type is text from the upload, of any length, so it is cut to this many characters before it
// is stored in its column.
constexpr qsizetype maxTypeLength = 40;

// A missing text reads as an empty one, never as SQL's null.
QString text(const QJsonObject& object, const QString& name) {
    // The fallback also serves a value of another type: a number under this name reads as empty.
    return object.value(name).toString(QStringLiteral(""));
}

// The size compared is that of the compact UTF-8 JSON. An operation of 70,000 bytes is over the
// 65,536 allowed, so five of its fields are kept with truncatedBytes set to 70000. A field that
// the operation lacks is undefined, and inserting that leaves its key out.
QString keptText(const QJsonObject& operation) {
    const QByteArray whole = QJsonDocument(operation).toJson(QJsonDocument::Compact);
    if (whole.size() <= maxKeptOperationBytes)
        return QString::fromUtf8(whole);
    QJsonObject summary;
    for (const QString& name :
         {QStringLiteral("uuid"), QStringLiteral("type"), QStringLiteral("branchUuid"),
          QStringLiteral("registerUuid"), QStringLiteral("occurredAt")})
        summary.insert(name, operation.value(name));
    summary.insert(QStringLiteral("truncatedBytes"), whole.size());
    return QString::fromUtf8(QJsonDocument(summary).toJson(QJsonDocument::Compact));
}

} // namespace

UploadLedger::UploadLedger(const Database& database, qint64 storeId, qint64 userId)
    : _database(database), _storeId(storeId), _userId(userId), _now(timestampNow()) {}

void UploadLedger::note(const QJsonObject& operation, const QJsonObject& result) {
    const QString registerUuid = text(operation, QStringLiteral("registerUuid"));
    // This comes before the check on the operation's uuid, so a register counts as having uploaded
    // even when its operation can't be recorded. Lower case keeps two spellings of one uuid from
    // becoming two entries.
    if (isUuidText(registerUuid))
        _registers.insert(registerUuid.toLower());
    const QString uuid = text(result, QStringLiteral("uuid"));
    // The uuid is the key of the refusal's row; without a valid one there is nothing to store or
    // remove.
    if (!isUuidText(uuid))
        return;
    if (text(result, QStringLiteral("status")) == u"rejected")
        noteRejection(uuid.toLower(), operation, text(result, QStringLiteral("message")));
    else
        _database.change(
            QStringLiteral("DELETE FROM rejected_operations WHERE store_id = ? AND uuid = ?"),
            {_storeId, uuid.toLower()});
}

void UploadLedger::noteRejection(const QString& uuid, const QJsonObject& operation,
                                 const QString& message) {
    const QString registerUuid = text(operation, QStringLiteral("registerUuid"));
    // The register is looked up within the store. One that is unknown, or that belongs to another
    // store, gives null, and the refusal is kept all the same.
    const std::optional<qint64> registerId =
        isUuidText(registerUuid)
            ? _database.integer(QStringLiteral("SELECT r.id FROM registers r JOIN branches b ON"
                                               " b.id = r.branch_id WHERE r.uuid = ? AND"
                                               " b.store_id = ?"),
                                {registerUuid.toLower(), _storeId})
            : std::nullopt;
    // One row per store and uuid: a third refusal leaves attempts at 3 and first_seen_at as the
    // first one set it, while the other columns take the latest values.
    _database.change(
        QStringLiteral("INSERT INTO rejected_operations (store_id, uuid, type, register_id,"
                       " user_id, message, operation, first_seen_at, last_seen_at, attempts)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1) ON CONFLICT (store_id, uuid) DO"
                       " UPDATE SET type = excluded.type, register_id = excluded.register_id,"
                       " user_id = excluded.user_id, message = excluded.message,"
                       " operation = excluded.operation, last_seen_at = excluded.last_seen_at,"
                       " attempts = rejected_operations.attempts + 1"),
        {_storeId, uuid, text(operation, QStringLiteral("type")).left(maxTypeLength),
         registerId ? QVariant(*registerId) : QVariant(), _userId, message, keptText(operation),
         _now, _now});
}

void UploadLedger::finish() {
    // The store condition keeps an operation that names another store's register from changing
    // that register.
    for (const QString& registerUuid : std::as_const(_registers))
        _database.change(QStringLiteral("UPDATE registers SET last_upload_at = ? WHERE uuid = ?"
                                        " AND branch_id IN (SELECT id FROM branches WHERE"
                                        " store_id = ?)"),
                         {_now, registerUuid, _storeId});
    _registers.clear();
}

} // namespace kavenori::backoffice
