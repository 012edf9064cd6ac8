/*
 * Writes one JSON document as joined pieces of text: an opening object left unclosed, the products
 * of successive pages, then the closing brackets. bootstrapBody only packs the ids into a
 * callback, and the reading is done when that callback runs. A put() that returns false ends the
 * work.
 */
#include "backoffice/pos/bootstrap_body.h"

#include "backoffice/back_office.h"
#include "backoffice/http/body_pipe.h"

#include <QJsonDocument>

#include <utility>

namespace kavenori::backoffice {

namespace {

constexpr int productsPerPage = 500;
// Text gathered before it is handed over: large enough to keep the hand-overs few.
constexpr qsizetype pieceBytes = 64 * 1024;

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// {"data":{<fields>,"products":[ — the products and "]}}" follow.
QByteArray openingText(const QJsonObject& fields) {
    // For {"cursor":"x"} this gives {"data":{"cursor":"x","products":[ and without fields the
    // comma is left out.
    QByteArray text = compact(fields);
    text.chop(1); // its closing brace
    return "{\"data\":" + text + (fields.isEmpty() ? "" : ",") + "\"products\":[";
}

void writeBootstrap(const BackOffice& office, qint64 storeId, qint64 branchId, BodyPipe& body) {
    // Read before the products: a change made meanwhile comes again with the next pull.
    const QString cursor = ChangeFeed::cursorText(office.feed.position(storeId));
    QByteArray piece =
        openingText({{QStringLiteral("branch"), office.branches.record(branchId)},
                     {QStringLiteral("register"), office.branches.registerRecord(branchId)},
                     {QStringLiteral("cashiers"), office.branches.cashierRecords(branchId)},
                     {QStringLiteral("cursor"), cursor}});
    if (!body.put(std::exchange(piece, {})))
        return;
    // Kept across pages, so that a comma also separates the last product of one page from the
    // first of the next.
    bool first = true;
    qint64 after = 0;
    for (;;) {
        const ProductPage page = office.records.current(storeId, branchId, after, productsPerPage);
        // The end is told by lastId, not by an empty product list, so a page without products but
        // with an id still leads to the next.
        if (page.lastId == 0)
            break;
        after = page.lastId;
        for (const QJsonValue& product : page.products) {
            if (!std::exchange(first, false))
                piece += ',';
            piece += compact(product.toObject());
        }
        // Checked once per page; a smaller piece is carried over and grows with the next page.
        if (piece.size() >= pieceBytes && !body.put(std::exchange(piece, {})))
            return;
    }
    body.put(piece + "]}}");
}

} // namespace

StreamedAnswer bootstrapBody(const BackOffice& office, qint64 storeId, qint64 branchId) {
    StreamedAnswer answer;
    // The ids are copied because the callback outlives this call; office is held by reference and
    // must outlive the answer.
    answer.write = [&office, storeId, branchId](BodyPipe& body) {
        writeBootstrap(office, storeId, branchId, body);
    };
    return answer;
}

} // namespace kavenori::backoffice
