/*
 * Mirrors the stored outbox in memory, so that duplicates are found and new rows numbered without
 * reading the store. load fills it; after that an edit goes through plan, which changes nothing
 * here, then the store's write, then commit. Since plan leaves _lastRow alone, a plan must be
 * committed before the next is made, or both would hand out the same row numbers.
 */
#include "outbox_rows.h"

#include "json_read.h"

#include <QJsonDocument>

namespace kavenori {

namespace {

QByteArray compact(const QJsonObject& operation) {
    return QJsonDocument(operation).toJson(QJsonDocument::Compact);
}

// The JSON text of any value (a document holds only arrays and objects).
QByteArray compact(const QJsonValue& value) {
    if (value.isObject())
        return compact(value.toObject());
    // Wrapped in a list and cut out again: 5 becomes [5], and dropping the first and last byte
    // leaves 5.
    const QByteArray inList = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return inList.mid(1, inList.size() - 2);
}

} // namespace

QList<OutboxRow> OutboxRows::load(const QList<OutboxRow>& stored) {
    forget();
    QList<OutboxRow> unreadable;
    for (const OutboxRow& row : stored) {
        // Unreadable rows count too: after row 7 and an unreadable row 9, the next number is 10.
        _lastRow = std::max(_lastRow, row.row);
        if (const std::optional<QJsonObject> operation = json::objectIn(row.json))
            append(row.row, *operation);
        else
            unreadable.append(row);
    }
    _loaded = true;
    return unreadable;
}

QList<OutboxRow> OutboxRows::rowsFor(const QJsonArray& values) const {
    QList<OutboxRow> rows;
    rows.reserve(values.size());
    qint64 row = _lastRow;
    for (const QJsonValue& value : values)
        rows.append({++row, compact(value)});
    return rows;
}

OutboxRows::Plan OutboxRows::plan(const OutboxEdit& edit) const {
    Plan plan;
    plan.change.removed = edit.removed;
    QSet<QString> appendedUuids;
    qint64 row = _lastRow;
    for (const QJsonObject& operation : edit.appended) {
        const QString uuid = json::uuidText(operation);
        if (_uuids.contains(uuid) || appendedUuids.contains(uuid))
            continue; // queued already: once is enough
        appendedUuids.insert(uuid);
        // The two lists grow together because commit pairs them by index. With _lastRow at 7,
        // appending A, B and A again gives rows 8 and 9.
        plan.change.added.append({++row, compact(operation)});
        plan.appended.append(operation);
    }
    return plan;
}

void OutboxRows::commit(const Plan& plan) {
    remove(plan.change.removed);
    for (qsizetype i = 0; i < plan.appended.size(); ++i)
        append(plan.change.added.at(i).row, plan.appended.at(i));
}

void OutboxRows::append(qint64 row, const QJsonObject& operation) {
    _current.operations.append(operation);
    _current.rows.append(row);
    _uuids.insert(json::uuidText(operation));
    _lastRow = std::max(_lastRow, row);
}

void OutboxRows::remove(const QList<qint64>& rows) {
    if (rows.isEmpty())
        return;
    const QSet<qint64> gone(rows.cbegin(), rows.cend());
    // The oldest operations go first: taking them from the front moves nothing.
    qsizetype leading = 0;
    // operations shrinks as the loop runs while rows does not, so first() belongs to
    // rows.at(leading). Dropping the uuid lets that operation be queued again.
    while (leading < _current.rows.size() && gone.contains(_current.rows.at(leading))) {
        _uuids.remove(json::uuidText(_current.operations.first()));
        _current.operations.removeFirst();
        ++leading;
    }
    _current.rows.remove(0, leading);
    // Taking 3 and 4 out of rows 3, 4, 5, 6 ends here with leading at 2; taking out 3 and 5 stops
    // at 1, and the rest is rebuilt as 4, 6.
    if (leading == gone.size())
        return;
    OutboxSnapshot kept;
    for (qsizetype i = 0; i < _current.rows.size(); ++i) {
        const QJsonValue operation = _current.operations.at(i);
        if (gone.contains(_current.rows.at(i))) {
            _uuids.remove(json::uuidText(operation));
            continue;
        }
        kept.operations.append(operation);
        kept.rows.append(_current.rows.at(i));
    }
    _current = kept;
}

} // namespace kavenori
