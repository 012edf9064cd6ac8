/*
 * Runs the repository against a scripted server to fix how operations are queued, uploaded in
 * batches and then dropped or kept according to the server's verdicts. A typical test seeds the
 * stored outbox, lets sync() send it, and compares the returned count, the requests and what is
 * left in the outbox, the alerts and the recent sales. The fixture takes a function that answers
 * each request; when that function returns nothing, the request stays open until the test releases
 * an answer, which lets other calls run in the middle of an upload. The stored lists are shared
 * between passes, so several tests run sync() more than once on the same fixture.
 */
#include "sync_fixture.h"

#include "core/bad_answer.h"
#include "core/http_error.h"
#include "core/json_read.h"
#include "core/operations.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// No answer means the request stays open and counts in heldCount() until release() is called.
// Tests that expect no request at all use it too, since there is then nothing to answer.
std::optional<ScriptedAnswer> held(const RecordedRequest&) {
    return std::nullopt;
}

// Answers every operation of a request "accepted".
std::optional<ScriptedAnswer> acceptingEverything(const RecordedRequest& request) {
    // The verdicts are built from the uuids in the request itself, so this works for a batch of
    // whatever size and content the repository chooses to send.
    QJsonArray list;
    for (const QJsonValue& operation : request.json().value(QStringLiteral("operations")).toArray())
        list.append(result(operation.toObject().value(QStringLiteral("uuid")).toString(),
                           QStringLiteral("accepted")));
    return results(list);
}

// An operation made about `bytes` larger by a note in its payload.
QJsonObject withNote(QJsonObject operation, qsizetype bytes) {
    // value() hands back a copy, so the changed payload has to be inserted again below. The
    // operation is also taken by value, which leaves the caller's object as it was.
    QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
    // Each 'x' takes one byte in JSON, so the body grows by `bytes` plus a few for the key and its
    // quotes.
    payload.insert(QStringLiteral("note"), QString(bytes, QLatin1Char('x')));
    operation.insert(QStringLiteral("payload"), payload);
    return operation;
}

// A record without a uuid gives an empty string instead of being skipped, so positions and length
// still match the records.
QStringList uuidsOf(const QJsonArray& records) {
    QStringList uuids;
    for (const QJsonValue& record : records)
        uuids.append(record.toObject().value(QStringLiteral("uuid")).toString());
    return uuids;
}

QStringList uuidsSentIn(const RecordedRequest& request) {
    return uuidsOf(request.json().value(QStringLiteral("operations")).toArray());
}

// The prefix is three characters long, and the server function of the ten-thousand test relies on
// that when it reads the number back with mid(3).
QString opUuid(int i) {
    return QStringLiteral("op-%1").arg(i);
}

// The verdict the server gives operation i: a(ccepted), d(uplicate), r(ejected),
// or c (accepted with a stock conflict). Those below `rejectedBelow` are rejected.
QChar verdictOf(int i, const QString& pattern, int rejectedBelow) {
    // The pattern repeats over the operations: with "arcadcr", operation 8 takes the letter at 8 %
    // 7 = 1, which is r. The pattern must not be empty, or the remainder would divide by zero.
    return i < rejectedBelow ? QLatin1Char('r') : pattern.at(i % pattern.size());
}

// Every text is derived from i, so a test can work out the expected records without remembering
// what was answered. A rejection carries a message and no sale; the other verdicts carry a sale
// with one item.
QJsonObject verdictFor(int i, QChar verdict) {
    if (verdict == QLatin1Char('r'))
        return QJsonObject{{QStringLiteral("uuid"), opUuid(i)},
                           {QStringLiteral("status"), QStringLiteral("rejected")},
                           {QStringLiteral("message"), QStringLiteral("refus %1").arg(i)}};
    const QString status =
        verdict == QLatin1Char('d') ? QStringLiteral("duplicate") : QStringLiteral("accepted");
    // Only c sets the conflict flag, so a duplicate here leaves a recent sale but no alert.
    return withSale(result(opUuid(i), status), QStringLiteral("srv-%1").arg(i),
                    QStringLiteral("V-%1").arg(i), 1, verdict == QLatin1Char('c'));
}

// Records with only a uuid, as kept before a pass.
QJsonArray earlierRecords(const QString& prefix, int count) {
    // The stored lists run newest first, so index 0 is the newest of these records and the highest
    // index is the first to be pushed out.
    QJsonArray records;
    for (int i = 0; i < count; ++i)
        records.append(QJsonObject{{QStringLiteral("uuid"), prefix + QString::number(i)}});
    return records;
}

} // namespace

// The class has no fields, and a test that needs a repository builds its own fixture, so no stored
// state passes from one test or data row to the next.
class TestOutboxAndUpload : public QObject {
    Q_OBJECT

private slots:
    void identifiersAreRandomVersion4() {
        // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
        // variant. Upper-case digits do not match.
        const QRegularExpression form(QStringLiteral(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString uuid = PosRepository::_uuidV4();
            QVERIFY2(form.match(uuid).hasMatch(), qPrintable(uuid));
            seen.insert(uuid);
        }
        // A set drops repeats, so a size of 200 means that 200 draws gave 200 different
        // identifiers. With 122 random bits a chance collision is out of the question.
        QCOMPARE(seen.size(), 200);
    }

    void enqueueFilesUnderTheFirstStoreAndIgnoresAQueuedUuid() {
        SyncFixture fixture(held);
        // Queued without a store, so enqueue must fill in the identity's first store, s-1. The
        // next operation names s-own and must keep it.
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("op-1"))));
        waitForTask(fixture.repo->enqueue(
            queued(QStringLiteral("op-2"), QStringLiteral("sale"), 1, QStringLiteral("s-own"))));
        // The same uuid comes back with another type. The entry already queued wins: the outbox
        // keeps two operations and op-1 is still a sale, where a replacement would show as a
        // return.
        waitForTask(
            fixture.repo->enqueue(queued(QStringLiteral("op-1"), QStringLiteral("return"))));
        const QJsonArray outbox = fixture.outbox();
        QCOMPARE(uuidsOf(outbox), (QStringList{QStringLiteral("op-1"), QStringLiteral("op-2")}));
        QCOMPARE(outbox[0].toObject().value(QStringLiteral("storeUuid")),
                 QJsonValue(QStringLiteral("s-1")));
        QCOMPARE(outbox[0].toObject().value(QStringLiteral("type")),
                 QJsonValue(QStringLiteral("sale")));
        QCOMPARE(outbox[1].toObject().value(QStringLiteral("storeUuid")),
                 QJsonValue(QStringLiteral("s-own")));
    }

    void withoutIdentityAnOperationHasNoStore() {
        SyncFixture fixture(held, false);
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("op-1"))));
        // The key must be missing altogether; a null stored under it would fail this check.
        QVERIFY(!fixture.outbox()[0].toObject().contains(QStringLiteral("storeUuid")));
    }

    void operationsHaveTheirEnvelopeAndPayload() {
        SyncFixture fixture(held);
        // Taken before the sale is built, with a millisecond of slack, as the lower bound for the
        // time stamped on it.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const QJsonArray cash{QJsonObject{{QStringLiteral("method"), QStringLiteral("CASH")},
                                          {QStringLiteral("amount"), 600}}};
        const QJsonObject sale = waitForTask(fixture.repo->saleOperation(
            QStringLiteral("b-1"), QJsonArray{queued(QStringLiteral("x"))}, cash,
            QStringLiteral("r-1")));
        QCOMPARE(sale.value(QStringLiteral("storeUuid")), QJsonValue(QStringLiteral("s-1")));
        QCOMPARE(sale.value(QStringLiteral("type")), QJsonValue(QStringLiteral("sale")));
        QCOMPARE(sale.value(QStringLiteral("branchUuid")), QJsonValue(QStringLiteral("b-1")));
        QCOMPARE(sale.value(QStringLiteral("registerUuid")), QJsonValue(QStringLiteral("r-1")));
        // isNull() is false for a missing key, which reads as undefined, so this asks for a
        // cashierUuid that is present and null.
        QVERIFY(sale.value(QStringLiteral("cashierUuid")).isNull());
        QCOMPARE(sale.value(QStringLiteral("payload")).toObject().value(QStringLiteral("payments")),
                 QJsonValue(cash));
        QCOMPARE(
            sale.value(QStringLiteral("payload")).toObject().value(QStringLiteral("discountTotal")),
            QJsonValue(0));
        const QString occurredAt = sale.value(QStringLiteral("occurredAt")).toString();
        // The stamp has exactly three decimals and no zone suffix. Without a suffix, fromString
        // reads it as local time, which makes the comparison with currentDateTime() below a fair
        // one.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                     .match(occurredAt)
                     .hasMatch(),
                 qPrintable(occurredAt));
        QVERIFY(QDateTime::fromString(occurredAt, Qt::ISODateWithMs) >= before);
        QVERIFY(fixture.outbox().isEmpty()); // built, not queued

        // Unlike saleOperation above, which only returns the object, the enqueue calls from here
        // on build an operation and put it in the outbox, in call order.
        waitForTask(fixture.repo->enqueueReturn(QStringLiteral("b-1"), QStringLiteral("r-1"),
                                                QStringLiteral("sale-9"), QString(), 2,
                                                QStringLiteral("BANK_CARD")));
        // No variant is given. The whole payload is compared below, so variantUuid must be left
        // out and not written as null; the sign of the delta is kept as well.
        waitForTask(fixture.repo->enqueueStockAdjustment(
            QStringLiteral("b-1"), QStringLiteral("r-1"), QStringLiteral("p-1"), std::nullopt, -3));
        waitForTask(
            fixture.repo->enqueueStockAdjustment(QStringLiteral("b-1"), QStringLiteral("r-1"),
                                                 QStringLiteral("p-1"), QStringLiteral("v-1"), 5));
        const QJsonArray outbox = fixture.outbox();
        QCOMPARE(outbox.size(), 3);
        // Comparing whole objects also catches a member too many, which checks on single keys
        // would miss.
        QCOMPARE(outbox[0].toObject().value(QStringLiteral("payload")).toObject(),
                 (QJsonObject{{QStringLiteral("saleUuid"), QStringLiteral("sale-9")},
                              {QStringLiteral("refundMethod"), QStringLiteral("BANK_CARD")},
                              {QStringLiteral("items"),
                               QJsonArray{QJsonObject{{QStringLiteral("saleItemUuid"), QString()},
                                                      {QStringLiteral("quantity"), 2}}}}}));
        QCOMPARE(outbox[1].toObject().value(QStringLiteral("payload")).toObject(),
                 (QJsonObject{{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                              {QStringLiteral("delta"), -3}}));
        QCOMPARE(outbox[2]
                     .toObject()
                     .value(QStringLiteral("payload"))
                     .toObject()
                     .value(QStringLiteral("variantUuid")),
                 QJsonValue(QStringLiteral("v-1")));
        QCOMPARE(outbox[1].toObject().value(QStringLiteral("type")),
                 QJsonValue(QStringLiteral("stock_adjustment")));
    }

    void anEmptyOutboxSendsNothing() {
        SyncFixture fixture(held);
        // The result of sync() is the number of operations the pass finished, so a pass with
        // nothing to do gives 0.
        QCOMPARE(waitForTask(fixture.repo->sync()), 0);
        QVERIFY(fixture.server.requests().isEmpty());
    }

    void operationsGoStoreByStoreInFirstAppearanceOrder() {
        SyncFixture fixture(acceptingEverything);
        // Seeding the storage directly bypasses enqueue, so "b" has no store when the upload
        // begins. The pass itself has to file it under the identity's store, where it joins "d".
        fixture.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{
                queued(QStringLiteral("a"), QStringLiteral("sale"), 1, QStringLiteral("s-2")),
                queued(QStringLiteral("b")),
                queued(QStringLiteral("c"), QStringLiteral("sale"), 1, QStringLiteral("s-2")),
                queued(QStringLiteral("d"), QStringLiteral("sale"), 1, QStringLiteral("s-1"))});
        QCOMPARE(waitForTask(fixture.repo->sync()), 4);
        const QList<RecordedRequest>& sent = fixture.server.requests();
        QCOMPARE(sent.size(), 2);
        // s-2 goes first because "a", the first operation, belongs to it, although s-1 is the
        // identity's own store. Within a store the outbox order holds: a before c, b before d.
        QCOMPARE(sent[0].query.queryItemValue(QStringLiteral("storeUuid")), QStringLiteral("s-2"));
        QCOMPARE(uuidsOf(sent[0].json().value(QStringLiteral("operations")).toArray()),
                 (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        QCOMPARE(sent[1].query.queryItemValue(QStringLiteral("storeUuid")), QStringLiteral("s-1"));
        QCOMPARE(uuidsOf(sent[1].json().value(QStringLiteral("operations")).toArray()),
                 (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
        QVERIFY(fixture.outbox().isEmpty());
    }

    void verdictsBecomeAlertsAndRecentSales() {
        // Four verdicts for five operations, one for each way out: a plain sale, a sale with a
        // stock conflict, a rejection, a status that settles nothing, and one operation with no
        // verdict.
        SyncFixture fixture([](const RecordedRequest&) {
            return std::optional(
                results({withSale(result(QStringLiteral("sale-ok"), QStringLiteral("accepted")),
                                  QStringLiteral("srv-1"), QStringLiteral("V-1"), 3),
                         withSale(result(QStringLiteral("sale-short"), QStringLiteral("accepted")),
                                  QStringLiteral("srv-2"), QStringLiteral("V-2"), 1, true),
                         QJsonObject{{QStringLiteral("uuid"), QStringLiteral("return-bad")},
                                     {QStringLiteral("status"), QStringLiteral("rejected")},
                                     {QStringLiteral("message"),
                                      QStringLiteral("Quantité déjà retournée.")}},
                         result(QStringLiteral("odd"), QStringLiteral("queued"))}));
        });
        fixture.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{queued(QStringLiteral("sale-ok"), QStringLiteral("sale"), 3),
                       queued(QStringLiteral("sale-short")),
                       queued(QStringLiteral("return-bad"), QStringLiteral("return")),
                       queued(QStringLiteral("odd")), queued(QStringLiteral("unanswered"))});
        // Only the two accepted sales count as finished. The rejected return, the "queued" one and
        // the unanswered one stay in the outbox in their old order.
        QCOMPARE(waitForTask(fixture.repo->sync()), 2);
        QCOMPARE(uuidsOf(fixture.outbox()),
                 (QStringList{QStringLiteral("return-bad"), QStringLiteral("odd"),
                              QStringLiteral("unanswered")}));

        const QJsonArray alerts = waitForTask(fixture.repo->syncAlerts());
        QCOMPARE(alerts.size(), 2); // newest first
        // The rejection comes after the conflict in the answer, so it heads the list. A default
        // QJsonValue is null: saleNumber must be written as null when the verdict has no sale, not
        // left out.
        QCOMPARE(
            alerts[0].toObject(),
            (QJsonObject{{QStringLiteral("uuid"), QStringLiteral("return-bad")},
                         {QStringLiteral("status"), QStringLiteral("rejected")},
                         {QStringLiteral("message"), QStringLiteral("Quantité déjà retournée.")},
                         {QStringLiteral("saleNumber"), QJsonValue()}}));
        // An accepted sale raises an alert because of its stock conflict. It has no message, but
        // its number is taken from the server's sale.
        QCOMPARE(alerts[1].toObject(),
                 (QJsonObject{{QStringLiteral("uuid"), QStringLiteral("sale-short")},
                              {QStringLiteral("status"), QStringLiteral("accepted")},
                              {QStringLiteral("message"), QJsonValue()},
                              {QStringLiteral("saleNumber"), QStringLiteral("V-2")}}));

        const QJsonArray recent = waitForTask(fixture.repo->recentSales());
        // Recent sales go by the server's uuid, srv-1, and not by the uuid of the operation,
        // sale-ok. The later verdict comes first, so index 1 below is the sale with three lines.
        QCOMPARE(uuidsOf(recent), (QStringList{QStringLiteral("srv-2"), QStringLiteral("srv-1")}));
        const QJsonObject first = recent[1].toObject();
        QCOMPARE(first.value(QStringLiteral("occurredAt")),
                 QJsonValue(QStringLiteral("2026-12-15T09:05:03.007")));
        const QJsonArray lines = first.value(QStringLiteral("lines")).toArray();
        QCOMPARE(lines.size(), 3);
        // Lines and server items are paired by position, counted from 0: the third line gets the
        // third item, srv-1-item-2. A later return needs that identifier to name what it takes
        // back.
        QCOMPARE(lines[2].toObject().value(QStringLiteral("saleItemUuid")),
                 QJsonValue(QStringLiteral("srv-1-item-2")));
        QCOMPARE(lines[0].toObject().value(QStringLiteral("productUuid")),
                 QJsonValue(QStringLiteral("p-1")));
        QVERIFY(PosRepository::resultHasStockConflict(
            withSale(result(QStringLiteral("x"), QStringLiteral("accepted")), QStringLiteral("s"),
                     QStringLiteral("n"), 1, true)));
        // A result to which no sale was added must read as having no conflict, so the check has to
        // cope with the missing part.
        QVERIFY(!PosRepository::resultHasStockConflict(
            result(QStringLiteral("x"), QStringLiteral("accepted"))));
    }

    void repeatedVerdictsKeepOneRecordEach() {
        // Counts the requests and makes each answer differ. The first answers r and s1, the second
        // r and s2, and both sales carry the same server uuid, srv.
        int pass = 0;
        SyncFixture fixture([&pass](const RecordedRequest&) {
            ++pass;
            return std::optional(results(
                {QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r")},
                             {QStringLiteral("status"), QStringLiteral("rejected")},
                             {QStringLiteral("message"), QStringLiteral("refus %1").arg(pass)}},
                 withSale(result(QStringLiteral("s%1").arg(pass), QStringLiteral("duplicate")),
                          QStringLiteral("srv"), QStringLiteral("V-9"), 2)}));
        });
        // The second sale has three lines; the server's sale only two items.
        fixture.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{queued(QStringLiteral("r"), QStringLiteral("return")),
                       queued(QStringLiteral("s1"), QStringLiteral("sale"), 2),
                       queued(QStringLiteral("s2"), QStringLiteral("sale"), 3)});
        // The first pass finishes s1 and leaves r, which is rejected, and s2, which got no
        // verdict. The second pass sends those two, rejects r again and finishes s2 as a
        // duplicate.
        waitForTask(fixture.repo->sync());
        waitForTask(fixture.repo->sync());
        const QJsonArray alerts = waitForTask(fixture.repo->syncAlerts());
        QCOMPARE(alerts.size(), 1);
        // Two rejections of the same operation leave one alert with the newest message; "refus 1"
        // is gone.
        QCOMPARE(alerts[0].toObject().value(QStringLiteral("message")),
                 QJsonValue(QStringLiteral("refus 2")));
        const QJsonArray recent = waitForTask(fixture.repo->recentSales());
        QCOMPARE(recent.size(), 1); // the duplicate replaced the record of the same sale
        // Three lines show that the record now comes from s2, as s1 had only two. The line count
        // follows the operation, and the third line, with no server item to pair with, has a null
        // saleItemUuid.
        const QJsonArray lines = recent[0].toObject().value(QStringLiteral("lines")).toArray();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[2].toObject().value(QStringLiteral("saleItemUuid")).isNull());
        QCOMPARE(uuidsOf(fixture.outbox()), QStringList{QStringLiteral("r")});
    }

    void alertsAndRecentSalesAgeOut() {
        QJsonArray outbox;
        QJsonArray answer;
        // Operations 0 to 40 are sales with a conflict, giving 41 recent sales and 41 alerts.
        // Operations 41 to 50 are rejected, giving 10 more alerts. Both lists end up one over
        // their limits of 40 and 50.
        for (int i = 0; i < 51; ++i) {
            outbox.append(queued(QStringLiteral("op-%1").arg(i)));
            answer.append(
                i < 41
                    ? withSale(result(QStringLiteral("op-%1").arg(i), QStringLiteral("accepted")),
                               QStringLiteral("srv-%1").arg(i), QStringLiteral("V"), 1, true)
                    : QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-%1").arg(i)},
                                  {QStringLiteral("status"), QStringLiteral("rejected")}});
        }
        // The same full list of verdicts answers whatever is sent, which is right only while all
        // 51 operations fit into one batch.
        SyncFixture fixture([&](const RecordedRequest&) { return std::optional(results(answer)); });
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);
        waitForTask(fixture.repo->sync());
        const QJsonArray alerts = waitForTask(fixture.repo->syncAlerts());
        // 51 alerts are cut to 50 by dropping the oldest, op-0, so the list runs from op-50 down
        // to op-1.
        QCOMPARE(alerts.size(), 50);
        QCOMPARE(alerts.first().toObject().value(QStringLiteral("uuid")),
                 QJsonValue(QStringLiteral("op-50")));
        QCOMPARE(alerts.last().toObject().value(QStringLiteral("uuid")),
                 QJsonValue(QStringLiteral("op-1")));
        const QJsonArray recent = waitForTask(fixture.repo->recentSales());
        // 41 sales are cut to 40 in the same way: srv-40 leads and srv-0 has fallen off the end.
        QCOMPARE(recent.size(), 40);
        QCOMPARE(recent.first().toObject().value(QStringLiteral("uuid")),
                 QJsonValue(QStringLiteral("srv-40")));
    }

    void aFailedBatchKeepsWhatTheBatchesBeforeItRecorded_data() {
        // The answer for the second store is kept as raw bytes, so a row can hold a body that
        // lacks the expected structure.
        QTest::addColumn<QByteArray>("secondAnswer");
        QTest::addColumn<int>("secondStatus");
        QTest::addColumn<QStringList>("alerts");
        const QStringList firstOnly{QStringLiteral("a")};
        QTest::newRow("second store's request fails")
            << QByteArray(R"({"message":"panne"})") << 500 << firstOnly;
        // The status is 200, so the failure has to come from reading the body. An object in place
        // of the list must stop the pass and not pass for an empty list of verdicts.
        QTest::newRow("results is not a list")
            << QByteArray(R"({"data":{"results":{"uuid":"b"}}})") << 200 << firstOnly;
        QTest::newRow("no data at all") << QByteArray(R"({"ok":true})") << 200 << firstOnly;
        // The answer's alerts are kept before the pass fails on the sale it cannot place.
        QTest::newRow("a sale for an operation never sent")
            << QJsonDocument(
                   QJsonObject{{QStringLiteral("data"),
                                QJsonObject{{QStringLiteral("results"),
                                             QJsonArray{QJsonObject{{QStringLiteral("uuid"),
                                                                     QStringLiteral("b")},
                                                                    {QStringLiteral("status"),
                                                                     QStringLiteral("rejected")}},
                                                        withSale(result(QStringLiteral("ghost"),
                                                                        QStringLiteral("accepted")),
                                                                 QStringLiteral("g"),
                                                                 QStringLiteral("V-0"), 1)}}}}})
                   .toJson()
            << 200 << QStringList{QStringLiteral("b"), QStringLiteral("a")};
    }

    void aFailedBatchKeepsWhatTheBatchesBeforeItRecorded() {
        QFETCH(QByteArray, secondAnswer);
        QFETCH(int, secondStatus);
        QFETCH(QStringList, alerts);
        SyncFixture fixture([&](const RecordedRequest& request) {
            // Answers are chosen by store and not by request count. "a" has no store of its own
            // and goes out under s-1; its conflict makes it leave both an alert and a recent sale.
            if (request.query.queryItemValue(QStringLiteral("storeUuid")) == QStringLiteral("s-1"))
                return std::optional(
                    results({withSale(result(QStringLiteral("a"), QStringLiteral("accepted")),
                                      QStringLiteral("srv-a"), QStringLiteral("V-1"), 1, true)}));
            return std::optional(ScriptedAnswer{secondStatus, secondAnswer});
        });
        const QJsonObject second =
            queued(QStringLiteral("b"), QStringLiteral("sale"), 1, QStringLiteral("s-2"));
        fixture.stores.seedJson(QStringLiteral("pos_outbox"),
                                QJsonArray{queued(QStringLiteral("a")), second});
        // The rows fail for different reasons, an HTTP status or an unusable answer, so only the
        // common base class is asked for.
        QVERIFY_THROWS_EXCEPTION(std::exception, waitForTask(fixture.repo->sync()));
        // "a" is gone because its batch was finished before the failure. "b" stays in each row,
        // also in the last one, where its verdict is a rejection.
        QCOMPARE(fixture.outbox(), QJsonArray{second});
        // Read from the storage and not through the repository, so what the first batch achieved
        // must have been written before the second one failed.
        QCOMPARE(uuidsOf(fixture.stores.storedJson(QStringLiteral("pos_sync_alerts")).toArray()),
                 alerts);
        // In the last row the sale "g" belongs to an operation that was not sent, and nothing of
        // it may be recorded.
        QCOMPARE(uuidsOf(fixture.stores.storedJson(QStringLiteral("pos_recent_sales")).toArray()),
                 QStringList{QStringLiteral("srv-a")});
    }

    void aLargeOutboxGoesInOrderedBoundedBatches() {
        SyncFixture fixture(acceptingEverything);
        QJsonArray outbox;
        // The small operations run into the limit on the number of operations per batch, while the
        // large ones after them press on the limit in bytes.
        for (int i = 0; i < 450; ++i)
            outbox.append(queued(QStringLiteral("small-%1").arg(i)));
        for (int i = 0; i < 3; ++i)
            outbox.append(withNote(queued(QStringLiteral("large-%1").arg(i)), 400 * 1024));
        // A single operation of 1.5 MiB, put between others to see that it neither blocks what
        // follows nor changes the order.
        outbox.append(withNote(queued(QStringLiteral("huge")), 1536 * 1024));
        outbox.append(queued(QStringLiteral("last")));
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);

        // All 455 operations finish in one pass: 450 small, 3 large, the huge one and the last.
        QCOMPARE(waitForTask(fixture.repo->sync()), outbox.size());
        QStringList sent;
        for (const RecordedRequest& request : fixture.server.requests()) {
            const QJsonArray operations =
                request.json().value(QStringLiteral("operations")).toArray();
            QVERIFY(operations.size() <= PosRepository::uploadBatchOperations);
            // The size is that of the whole request body, envelope included. One operation cannot
            // be split, so a batch of just one may exceed the byte limit.
            QVERIFY2(request.body.size() <= PosRepository::uploadBatchBytes ||
                         operations.size() == 1,
                     qPrintable(QStringLiteral("%1 operations in %2 bytes")
                                    .arg(operations.size())
                                    .arg(request.body.size())));
            sent += uuidsOf(operations);
        }
        QCOMPARE(sent, uuidsOf(outbox)); // each once, in outbox order
        // An upper bound on the requests keeps the batches reasonably full; sending the operations
        // one by one would satisfy all the checks above.
        QVERIFY(fixture.server.requests().size() < 10);
        QVERIFY(fixture.outbox().isEmpty());
    }

    void aPassStoppedBetweenBatchesLosesAndRepeatsNothing() {
        int answered = 0;
        SyncFixture fixture([&answered](const RecordedRequest& request) {
            // Only the second request fails. The count goes on across passes, so the second sync()
            // meets a server that accepts everything.
            if (++answered == 2)
                return std::optional(ScriptedAnswer::json(503, {}));
            return acceptingEverything(request);
        });
        QJsonArray outbox;
        for (int i = 0; i < 450; ++i)
            outbox.append(queued(QStringLiteral("op-%1").arg(i)));
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);

        QVERIFY_THROWS_EXCEPTION(HttpError, waitForTask(fixture.repo->sync()));
        const QStringList all = uuidsOf(outbox);
        const qsizetype first = PosRepository::uploadBatchOperations;
        // With 200 operations in a batch, the 250 from op-200 on are left. The batch that failed
        // is still there as a whole.
        QCOMPARE(uuidsOf(fixture.outbox()), all.mid(first)); // the first batch is kept done
        QCOMPARE(waitForTask(fixture.repo->sync()), all.size() - first);
        QStringList resent;
        // Skips the two requests of the first pass, the accepted one and the failed one. What
        // remains is what the second pass sent.
        for (const RecordedRequest& request : fixture.server.requests().mid(2))
            resent += uuidsOf(request.json().value(QStringLiteral("operations")).toArray());
        QCOMPARE(resent, all.mid(first)); // nothing done is sent again
        QVERIFY(fixture.outbox().isEmpty());
    }

    void tenThousandPendingLeaveExactlyTheRightRecords_data() {
        // Each row is a repeating pattern of verdict letters, plus a number below which operations
        // are rejected whatever the pattern says.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("rejectedBelow");
        // 10000 new sales push out all the earlier ones, while the 50 earlier alerts stay
        // untouched.
        QTest::newRow("all accepted") << QStringLiteral("a") << 0;
        // Of every seven operations two are rejected and stay queued, two are accepted with a
        // conflict, and three finish without an alert.
        QTest::newRow("verdicts interleaved") << QStringLiteral("arcadcr") << 0;
        // Even numbers are conflicts and odd ones duplicates: nothing stays queued, all become
        // sales, and only the even ones raise alerts.
        QTest::newRow("conflicts and duplicates") << QStringLiteral("cd") << 0;
        // Ten sales at the very end: the earlier records fill the rest.
        QTest::newRow("rejections, then a few sales") << QStringLiteral("a") << 9990;
    }

    void tenThousandPendingLeaveExactlyTheRightRecords() {
        QFETCH(QString, pattern);
        QFETCH(int, rejectedBelow);
        constexpr int pending = 10000;
        SyncFixture fixture([&](const RecordedRequest& request) {
            QJsonArray list;
            for (const QString& uuid : uuidsSentIn(request)) {
                // Reads the number back from the uuid: "op-1234" without its first three
                // characters is 1234. The verdict depends on nothing else, so it does not matter
                // how the operations are split into batches.
                const int i = uuid.mid(3).toInt();
                list.append(verdictFor(i, verdictOf(i, pattern, rejectedBelow)));
            }
            return std::optional(results(list));
        });
        QJsonArray outbox;
        for (int i = 0; i < pending; ++i)
            outbox.append(queued(opUuid(i)));
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);
        // Both lists start exactly at their limits, 40 sales and 50 alerts, so each new record has
        // to push out an old one.
        const QJsonArray earlierSales = earlierRecords(QStringLiteral("old-sale-"), 40);
        const QJsonArray earlierAlerts = earlierRecords(QStringLiteral("old-alert-"), 50);
        fixture.stores.seedJson(QStringLiteral("pos_recent_sales"), earlierSales);
        fixture.stores.seedJson(QStringLiteral("pos_sync_alerts"), earlierAlerts);

        // What the pass must leave: the newest records first, then the earlier ones.
        QStringList recent;
        QStringList alerts;
        QStringList left;
        int done = 0;
        // Going from the newest operation down, append gives the newest-first order of the two
        // record lists. The outbox runs oldest first, hence the prepend for what is left.
        for (int i = pending - 1; i >= 0; --i) {
            const QChar verdict = verdictOf(i, pattern, rejectedBelow);
            // Accepted, duplicate and conflicting operations all leave a sale; only a rejection
            // does not.
            if (verdict != QLatin1Char('r'))
                recent.append(QStringLiteral("srv-%1").arg(i));
            if (verdict == QLatin1Char('r') || verdict == QLatin1Char('c'))
                alerts.append(opUuid(i));
            if (verdict == QLatin1Char('r'))
                left.prepend(opUuid(i));
            else
                ++done;
        }
        // In the last row only operations 9990 to 9999 are sales, so 10 new ones stand before the
        // first 30 earlier ones. The alerts there are the 50 newest rejections, op-9989 down to
        // op-9940.
        recent = (recent + uuidsOf(earlierSales)).mid(0, 40);
        alerts = (alerts + uuidsOf(earlierAlerts)).mid(0, 50);

        QCOMPARE(waitForTask(fixture.repo->sync()), done);
        // 10000 operations at 200 each make exactly 50 requests. Rejected operations stay in the
        // outbox but must not be picked up again within the same pass, which would add requests.
        QCOMPARE(fixture.server.requests().size(), pending / PosRepository::uploadBatchOperations);
        QCOMPARE(uuidsOf(fixture.stores.storedJson(QStringLiteral("pos_recent_sales")).toArray()),
                 recent);
        QCOMPARE(uuidsOf(fixture.stores.storedJson(QStringLiteral("pos_sync_alerts")).toArray()),
                 alerts);
        QCOMPARE(uuidsOf(fixture.outbox()), left);
        // The repository's own view of the queue must agree with the fixture's, so that neither
        // lags behind after so many batches.
        QCOMPARE(uuidsOf(waitForTask(fixture.repo->pendingOperations())), left);
    }

    void theOrderHoldsAcrossSalesMadeDuringAPass() {
        SyncFixture fixture(held);
        QJsonArray outbox;
        for (int i = 0; i < 450; ++i)
            outbox.append(queued(opUuid(i)));
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);
        // The task is kept and not waited for: the pass goes on in the event loop while the test
        // makes sales and lets the answers through one at a time.
        auto uploading = fixture.repo->sync();
        // Three batches: sales are made while the second and the third are out,
        // and the third fails.
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // The newest request is the one being held. acceptingEverything always returns an answer,
        // so taking the value out of the optional is valid.
        fixture.server.release(*acceptingEverything(fixture.server.requests().last()));
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // enqueue must finish while a request is open. If it waited for the upload, this line
        // would not return, because the answer is only released further down.
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("new-1"))));
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("new-2"))));
        fixture.server.release(*acceptingEverything(fixture.server.requests().last()));
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // Queued while the last batch is out, which is then refused. The failure may neither lose
        // this sale nor put the refused operations behind it.
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("new-3"))));
        fixture.server.release(ScriptedAnswer::json(503, {}));
        // A task can be moved but not copied, so it is handed over here and `uploading` must not
        // be used again.
        QVERIFY_THROWS_EXCEPTION(HttpError, waitForTask(std::move(uploading)));

        // Two batches of 200 were accepted, so op-400 to op-449 are left. The three sales follow
        // them in the order they were made.
        QStringList expected = uuidsOf(outbox).mid(400);
        expected << QStringLiteral("new-1") << QStringLiteral("new-2") << QStringLiteral("new-3");
        QCOMPARE(uuidsOf(fixture.outbox()), expected);
        QCOMPARE(
            uuidsOf(waitForTask(fixture.stores.reopenedPreferences()->readOutbox()).operations),
            expected); // as the next start finds it

        // The 53 remaining operations fit into one batch, so a single request shows the whole
        // order as the server gets it.
        auto again = fixture.repo->sync();
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        QCOMPARE(uuidsSentIn(fixture.server.requests().last()), expected);
        fixture.server.release(*acceptingEverything(fixture.server.requests().last()));
        QCOMPARE(waitForTask(std::move(again)), expected.size());
        QVERIFY(fixture.outbox().isEmpty());
    }

    void missingMembersAreNullAndIdentifiersText() {
        // Made with no items; the list is filled by hand below with one item whose uuid is a
        // number and one that has no uuid.
        QJsonObject sale = withSale(result(QStringLiteral("s1"), QStringLiteral("accepted")),
                                    QStringLiteral("srv"), QStringLiteral("V-3"), 0);
        QJsonObject saleRecord = sale.value(QStringLiteral("sale")).toObject();
        saleRecord.insert(QStringLiteral("items"),
                          QJsonArray{QJsonObject{{QStringLiteral("uuid"), 7}}, QJsonObject()});
        // `saleRecord` is a copy, so it has to be put back before the server function, which
        // refers to `sale`, is called.
        sale.insert(QStringLiteral("sale"), saleRecord);
        SyncFixture fixture([&sale](const RecordedRequest&) {
            // The first verdict names no operation at all. It still leaves an alert, with a null
            // uuid, and does not stop the sale after it from being recorded.
            return std::optional(
                results({QJsonObject{{QStringLiteral("status"), QStringLiteral("rejected")},
                                     {QStringLiteral("message"), QStringLiteral("sans uuid")}},
                         sale}));
        });
        fixture.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{queued(QStringLiteral("s1"), QStringLiteral("sale"), 3)});
        waitForTask(fixture.repo->sync());

        QCOMPARE(fixture.stores.storedJson(QStringLiteral("pos_sync_alerts")).toArray().first(),
                 QJsonValue(QJsonObject{{QStringLiteral("uuid"), QJsonValue()},
                                        {QStringLiteral("status"), QStringLiteral("rejected")},
                                        {QStringLiteral("message"), QStringLiteral("sans uuid")},
                                        {QStringLiteral("saleNumber"), QJsonValue()}}));
        const QJsonArray lines = fixture.stores.storedJson(QStringLiteral("pos_recent_sales"))
                                     .toArray()
                                     .first()
                                     .toObject()
                                     .value(QStringLiteral("lines"))
                                     .toArray();
        QCOMPARE(lines.size(), 3);
        // The number 7 is kept as the text "7", so identifiers can be compared as strings wherever
        // they are read later.
        QCOMPARE(lines[0].toObject().value(QStringLiteral("saleItemUuid")),
                 QJsonValue(QStringLiteral("7")));
        // An item without a uuid and a missing item give the same result: the key is there and its
        // value is null.
        for (const int line : {1, 2}) {
            QVERIFY(lines[line].toObject().contains(QStringLiteral("saleItemUuid")));
            QVERIFY(lines[line].toObject().value(QStringLiteral("saleItemUuid")).isNull());
        }

        // An operation of a register whose branch record has no uuid, and whose
        // register's uuid is a number.
        const QJsonObject operation =
            baseOperation(QStringLiteral("session_open"), {},
                          QJsonObject{{QStringLiteral("name"), QStringLiteral("Alger")}},
                          QJsonObject{{QStringLiteral("uuid"), 42}});
        // The branch is given but has no uuid, so the key is written with null instead of being
        // left out. The numeric uuid of the register becomes the text "42".
        QVERIFY(operation.contains(QStringLiteral("branchUuid")));
        QVERIFY(operation.value(QStringLiteral("branchUuid")).isNull());
        QCOMPARE(operation.value(QStringLiteral("registerUuid")), QJsonValue(QStringLiteral("42")));
        // With no register at all the member is null as well, and present, since isNull() is false
        // for a missing key.
        QVERIFY(baseOperation(QStringLiteral("session_open"), {}, std::nullopt, std::nullopt)
                    .value(QStringLiteral("registerUuid"))
                    .isNull());
    }

    void anOperationAppendedDuringTheUploadStays() {
        SyncFixture fixture(held);
        fixture.stores.seedJson(QStringLiteral("pos_outbox"),
                                QJsonArray{queued(QStringLiteral("sent"))});
        auto uploading = fixture.repo->sync();
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // Added after the batch was taken from the outbox. If the pass wrote back the list it had
        // started from, minus what was accepted, this operation would be lost.
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("during"))));
        fixture.server.release(
            results({result(QStringLiteral("sent"), QStringLiteral("accepted"))}));
        // Counts only the operation that was sent; the one added meanwhile waits for another pass.
        QCOMPARE(waitForTask(std::move(uploading)), 1);
        QCOMPARE(uuidsOf(fixture.outbox()), QStringList{QStringLiteral("during")});
    }

    void uploadsNeverOverlapAndPiledUpRequestsShareOneFollowUp() {
        SyncFixture fixture(held);
        fixture.stores.seedJson(QStringLiteral("pos_outbox"),
                                QJsonArray{queued(QStringLiteral("one"))});
        auto first = fixture.repo->sync();
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        // Gives the follow-up something to send. The request already out was made without it.
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("two"))));
        auto second = fixture.repo->sync();
        auto third = fixture.repo->sync();
        // Neither of the two later calls may open a request while the first is unanswered, or the
        // same operation could be sent twice at once.
        QCOMPARE(fixture.server.requests().size(), 1); // held off while the first runs
        fixture.server.release(
            results({result(QStringLiteral("one"), QStringLiteral("accepted"))}));
        QCOMPARE(waitForTask(std::move(first)), 1);
        // The follow-up starts by itself once the first pass ends, with no further call to sync().
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        QCOMPARE(uuidsOf(fixture.server.requests()
                             .last()
                             .json()
                             .value(QStringLiteral("operations"))
                             .toArray()),
                 QStringList{QStringLiteral("two")});
        // A duplicate means the server already has the operation, so it counts as finished just
        // like an accepted one.
        fixture.server.release(
            results({result(QStringLiteral("two"), QStringLiteral("duplicate"))}));
        QCOMPARE(waitForTask(std::move(second)), 1);
        QCOMPARE(waitForTask(std::move(third)), 1); // the same follow-up served both
        // Three calls to sync() made two requests. Had each waiting call run a pass of its own,
        // the third would also have given 0 and not 1, with nothing left to send.
        QCOMPARE(fixture.server.requests().size(), 2);
        QVERIFY(fixture.outbox().isEmpty());
    }

    void aSyncAfterAnInstantOneStillGetsItsFollowUp() {
        // A pass that ends without ever waiting must not leave the repository believing that one
        // is still running, or that a follow-up is already arranged. The upload after it shows
        // whether the bookkeeping is right.
        SyncFixture fixture(held);
        QVERIFY(waitForTask(fixture.repo->pendingOperations()).isEmpty()); // now in memory
        QCOMPARE(waitForTask(fixture.repo->sync()), 0); // empty outbox: finished at once
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("one"))));
        auto first = fixture.repo->sync();
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        waitForTask(fixture.repo->enqueue(queued(QStringLiteral("two"))));
        // Called while the first upload is open, so it has to lead to a new pass. Joining the
        // running one would leave "two" unsent.
        auto second = fixture.repo->sync();
        fixture.server.release(
            results({result(QStringLiteral("one"), QStringLiteral("accepted"))}));
        QCOMPARE(waitForTask(std::move(first)), 1);
        // The operation queued during the first upload goes at once, not at the next tick.
        QTRY_COMPARE(fixture.server.heldCount(), 1);
        QCOMPARE(uuidsOf(fixture.server.requests()
                             .last()
                             .json()
                             .value(QStringLiteral("operations"))
                             .toArray()),
                 QStringList{QStringLiteral("two")});
        fixture.server.release(
            results({result(QStringLiteral("two"), QStringLiteral("accepted"))}));
        // The second call reports the count of its own follow-up, the single operation "two".
        QCOMPARE(waitForTask(std::move(second)), 1);
        QVERIFY(fixture.outbox().isEmpty());
    }

    // A rejected operation set aside leaves the outbox, is never sent again, and is
    // kept with its alert, when and by whom.
    void aRejectedOperationSetAsideIsKeptAndNoLongerSent() {
        int requests = 0;
        SyncFixture fixture([&requests](const RecordedRequest& request) {
            ++requests;
            QJsonArray list;
            // "later" gets a status that neither finishes nor rejects it, so it stays queued. The
            // second pass then has something to send, which makes the absence of the return there
            // meaningful.
            for (const QString& uuid : uuidsSentIn(request))
                list.append(
                    uuid == QStringLiteral("return-bad")
                        ? QJsonObject{{QStringLiteral("uuid"), uuid},
                                      {QStringLiteral("status"), QStringLiteral("rejected")},
                                      {QStringLiteral("message"),
                                       QStringLiteral("déjà entièrement retourné")}}
                        : result(uuid, QStringLiteral("queued")));
            return std::optional(results(list));
        });
        fixture.stores.seedJson(
            QStringLiteral("pos_outbox"),
            QJsonArray{queued(QStringLiteral("return-bad"), QStringLiteral("return")),
                       queued(QStringLiteral("later"))});
        // This pass has to come first: it stores the rejection alert without which setAside would
        // turn the operation down.
        waitForTask(fixture.repo->sync());
        // The memberships are in the record on purpose. Only uuid, name and email may end up in
        // setAsideBy.
        const QJsonObject member{{QStringLiteral("uuid"), QStringLiteral("u-1")},
                                 {QStringLiteral("name"), QStringLiteral("Nadia")},
                                 {QStringLiteral("email"), QStringLiteral("nadia@example.dz")},
                                 {QStringLiteral("storeMemberships"), QJsonArray{}}};
        QVERIFY(waitForTask(fixture.repo->setAside(QStringLiteral("return-bad"), member)));

        QCOMPARE(uuidsOf(fixture.outbox()), QStringList{QStringLiteral("later")});
        const QJsonArray kept =
            fixture.stores.storedJson(QStringLiteral("pos_set_aside_operations")).toArray();
        QCOMPARE(kept.size(), 1);
        const QJsonObject record = kept.first().toObject();
        // The operation is kept whole and unchanged, equal to what was seeded, so nothing of it is
        // lost when it leaves the outbox.
        QCOMPARE(record.value(QStringLiteral("operation")).toObject(),
                 queued(QStringLiteral("return-bad"), QStringLiteral("return")));
        // The alert goes along with the operation, so the server's reason for the rejection stays
        // with it even when the list of alerts drops older entries.
        QCOMPARE(record.value(QStringLiteral("alert")).toObject().value(QStringLiteral("message")),
                 QJsonValue(QStringLiteral("déjà entièrement retourné")));
        QCOMPARE(record.value(QStringLiteral("setAsideBy")).toObject(),
                 (QJsonObject{{QStringLiteral("uuid"), QStringLiteral("u-1")},
                              {QStringLiteral("name"), QStringLiteral("Nadia")},
                              {QStringLiteral("email"), QStringLiteral("nadia@example.dz")}}));
        // The exact time cannot be known here, so only its form is checked: an unreadable or
        // missing text gives an invalid date.
        QVERIFY(QDateTime::fromString(record.value(QStringLiteral("setAsideAt")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
        QCOMPARE(waitForTask(fixture.repo->setAsideOperations()), kept);

        waitForTask(fixture.repo->sync());
        // One request for each of the two passes, the second holding only what is still queued.
        QCOMPARE(requests, 2);
        QCOMPARE(uuidsSentIn(fixture.server.requests().last()),
                 QStringList{QStringLiteral("later")});
    }

    void onlyARejectedOperationStillQueuedIsSetAside_data() {
        // Setting aside needs two things: the operation is in the outbox, and its alert says
        // rejected. Each row lacks at least one of them.
        QTest::addColumn<QString>("uuid");
        QTest::newRow("unknown") << QStringLiteral("nowhere");
        QTest::newRow("queued, never rejected") << QStringLiteral("waiting");
        QTest::newRow("a stock conflict: accepted, no longer queued") << QStringLiteral("conflict");
        QTest::newRow("rejected, then taken by a later pass") << QStringLiteral("gone");
    }

    void onlyARejectedOperationStillQueuedIsSetAside() {
        QFETCH(QString, uuid);
        SyncFixture fixture(held);
        // "waiting" is queued but has no alert. "conflict" is queued and has an alert, so only the
        // alert's accepted status can keep it from being set aside.
        const QJsonArray outbox{queued(QStringLiteral("waiting")),
                                queued(QStringLiteral("conflict"))};
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);
        fixture.stores.seedJson(
            QStringLiteral("pos_sync_alerts"),
            QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("conflict")},
                                   {QStringLiteral("status"), QStringLiteral("accepted")},
                                   {QStringLiteral("saleNumber"), QStringLiteral("V-1")}},
                       QJsonObject{{QStringLiteral("uuid"), QStringLiteral("gone")},
                                   {QStringLiteral("status"), QStringLiteral("rejected")}}});
        // A refusal is reported as false and not as an exception. The two checks after it make
        // sure that nothing was moved: the outbox is as before and no record was kept.
        QVERIFY(!waitForTask(fixture.repo->setAside(uuid, {})));
        QCOMPARE(waitForTask(fixture.repo->pendingOperations()), outbox);
        QVERIFY(waitForTask(fixture.repo->setAsideOperations()).isEmpty());
    }

    // Set-asides started together each read the list the one before wrote.
    void setAsidesStartedTogetherAreAllKept() {
        SyncFixture fixture(held);
        QJsonArray outbox;
        QJsonArray alerts;
        for (int i = 0; i < 5; ++i) {
            outbox.append(queued(opUuid(i)));
            alerts.append(QJsonObject{{QStringLiteral("uuid"), opUuid(i)},
                                      {QStringLiteral("status"), QStringLiteral("rejected")}});
        }
        fixture.stores.seedJson(QStringLiteral("pos_outbox"), outbox);
        fixture.stores.seedJson(QStringLiteral("pos_sync_alerts"), alerts);
        // All five are started before the first is waited for, since a QCoro task begins to run
        // when it is called. If two of them read the kept list before either wrote it, the later
        // write would wipe out the earlier record.
        std::vector<QCoro::Task<bool>> running;
        for (int i = 0; i < 5; ++i)
            running.push_back(fixture.repo->setAside(opUuid(i), {}));
        // Waiting takes the task over, so each element is moved from and the vector is not used
        // again afterwards.
        for (QCoro::Task<bool>& task : running)
            QVERIFY(waitForTask(std::move(task)));
        QVERIFY(fixture.outbox().isEmpty());
        QStringList kept;
        for (const QJsonValue& record : waitForTask(fixture.repo->setAsideOperations()))
            kept.append(json::uuidText(record.toObject().value(QStringLiteral("operation"))));
        // Order is checked as well as completeness: the records stand in the order in which the
        // calls were made.
        QCOMPARE(kept, (QStringList{opUuid(0), opUuid(1), opUuid(2), opUuid(3), opUuid(4)}));
    }

    void withoutStoreNothingIsSent() {
        // Without an identity there is no first store to fall back on, and the seeded operation
        // names none, so there is no store to send it to.
        SyncFixture fixture(held, false);
        fixture.stores.seedJson(QStringLiteral("pos_outbox"),
                                QJsonArray{queued(QStringLiteral("a"))});
        // The pass ends normally with 0. Having no store is a state to wait out, not an error to
        // throw.
        QCOMPARE(waitForTask(fixture.repo->sync()), 0);
        QVERIFY(fixture.server.requests().isEmpty());
    }
};

// Runs the tests under a QCoreApplication: the awaited tasks get their event loop, and no display
// is needed.
QTEST_GUILESS_MAIN(TestOutboxAndUpload)
#include "test_outbox_and_upload.moc"
