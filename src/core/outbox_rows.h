#pragma once

#include "preferences_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>

namespace kavenori {

// The outbox as read: its operations, oldest first, and the row of each.
struct OutboxSnapshot {
    QJsonArray operations;
    QList<qint64> rows;
};

// A change of the outbox that goes with a write: operations to append at its
// end (each unless its uuid is queued already) and rows to take out.
struct OutboxEdit {
    QList<QJsonObject> appended;
    QList<qint64> removed;
    bool isEmpty() const { return appended.isEmpty() && removed.isEmpty(); }
};

// The outbox in memory, kept by the preferences' worker thread alone: the same
// operations as the store's rows, decoded once. Appending costs the new row
// only, and taking out the oldest operations (what an upload does) costs only
// the operations taken out.
class OutboxRows {
public:
    // What an edit writes to the store and what it appends here once written.
    struct Plan {
        OutboxChange change;
        QList<QJsonObject> appended;
    };

    bool isLoaded() const { return _loaded; }
    void forget() { *this = OutboxRows(); }
    // Takes the store's rows; gives those that do not hold a JSON object, which
    // are left out.
    QList<OutboxRow> load(const QList<OutboxRow>& stored);
    const OutboxSnapshot& snapshot() const { return _current; }

    // New rows, numbered after the last, for each value as it is (the move of a
    // list kept as one value into rows).
    QList<OutboxRow> rowsFor(const QJsonArray& values) const;
    Plan plan(const OutboxEdit& edit) const;
    // Takes a plan once the store has written it.
    void commit(const Plan& plan);

private:
    void append(qint64 row, const QJsonObject& operation);
    void remove(const QList<qint64>& rows);

    OutboxSnapshot _current;
    QSet<QString> _uuids;
    qint64 _lastRow = 0;
    bool _loaded = false;
};

} // namespace kavenori
