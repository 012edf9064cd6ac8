/*
 * Turns the outbox, the alerts and the operations set aside into one list of entries to display.
 * Rejection alerts are first keyed by uuid and joined to their outbox operation; the other alerts
 * become entries of their own, and records set aside carry their alert with them. whatIs and
 * whenMade describe an operation the same way in the outbox and once set aside.
 */
#include "outbox_listing.h"

#include "alert_messages.h"
#include "screen_texts.h"
#include "texts.h"

#include "core/json_read.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

namespace kavenori {

namespace {

const QString rejected = QStringLiteral("rejected");
const QString separator = QStringLiteral("  ·  ");

// A number read left to right in a right-to-left line too.
QString isolated(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069); // left-to-right isolate ... pop isolate
}

qint64 integerOf(const QJsonObject& record, const QString& name) {
    return json::integer(record.value(name));
}

// The sum of a sale's payments: what the customer paid.
qint64 paidFor(const QJsonObject& payload) {
    // Amounts of 1000 and 320 give 1320; a sale without payments gives 0.
    qint64 paid = 0;
    for (const QJsonValue& payment : json::list(payload.value(QStringLiteral("payments"))))
        paid += integerOf(payment.toObject(), QStringLiteral("amount"));
    return paid;
}

qint64 returnedUnits(const QJsonObject& payload) {
    // Quantities are summed over the items, so items of 1 and 2 units read as ×3.
    qint64 units = 0;
    for (const QJsonValue& item : json::list(payload.value(QStringLiteral("items"))))
        units += integerOf(item.toObject(), QStringLiteral("quantity"));
    return units;
}

// "Vente · 1 320 DA", "Retour · ×2", "Ajustement de stock · +3": the kind of
// operation and its main figure; an unknown kind shows as it is named.
QString whatIs(const QString& language, const QJsonObject& operation) {
    // A missing type becomes an empty string, matches no case below and is returned as it is.
    const QString type = json::text(operation.value(QStringLiteral("type"))).value_or(QString());
    const QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
    if (type == QStringLiteral("sale"))
        return textFor(language, texts::sale) + separator + formatMoney(language, paidFor(payload));
    if (type == QStringLiteral("return"))
        return textFor(language, texts::returnOperation) + separator +
               isolated(QStringLiteral("×%1").arg(returnedUnits(payload)));
    if (type == QStringLiteral("stock_adjustment")) {
        // QString::number writes a minus itself but no plus: 3 reads "+3", -2 reads "-2" and 0
        // reads "0". The isolate keeps the sign before the digits in a right-to-left line.
        const qint64 delta = integerOf(payload, QStringLiteral("delta"));
        return textFor(language, texts::stockAdjustment) + separator +
               isolated((delta > 0 ? QStringLiteral("+") : QString()) + QString::number(delta));
    }
    if (type == QStringLiteral("session_open"))
        return textFor(language, texts::openCashSessionTitle) + separator +
               formatMoney(language, integerOf(payload, QStringLiteral("openingCash")));
    if (type == QStringLiteral("session_close"))
        return textFor(language, texts::closeCashSessionTitle) + separator +
               formatMoney(language, integerOf(payload, QStringLiteral("countedCash")));
    return type;
}

// The moment an operation was made, "15/12/2026 09:05"; empty when unreadable.
QString whenMade(const QJsonObject& operation) {
    const QString stamp =
        json::text(operation.value(QStringLiteral("occurredAt"))).value_or(QString());
    // A missing stamp is an empty string by now, which does not parse, so it ends like a malformed
    // one.
    const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!moment.isValid())
        return QString();
    return isolated(moment.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// Splits the alerts in two: one with another status, or with none, is listed as a stock conflict.
bool isRejection(const QJsonObject& alert) {
    return alert.value(QStringLiteral("status")) == QJsonValue(rejected);
}

// The rejection alerts by the uuid of their operation.
QHash<QString, QJsonObject> rejectionsOf(const QJsonArray& alerts) {
    QHash<QString, QJsonObject> found;
    for (const QJsonValue& value : alerts) {
        const QJsonObject alert = value.toObject();
        // When two rejections name the same operation, the first is kept; insert alone would let
        // the later one replace it.
        if (isRejection(alert) && !found.contains(json::uuidText(alert)))
            found.insert(json::uuidText(alert), alert);
    }
    return found;
}

void appendOutbox(OutboxListing& listing, const QString& language, const QJsonArray& outbox,
                  const QJsonArray& alerts, bool mayEdit) {
    // Built once, so that each operation needs a lookup rather than a walk through the alerts. A
    // rejection whose operation is not in the outbox adds no entry here.
    const QHash<QString, QJsonObject> rejections = rejectionsOf(alerts);
    for (const QJsonValue& value : outbox) {
        const QJsonObject operation = value.toObject();
        const QString uuid = json::uuidText(operation);
        const auto rejection = rejections.constFind(uuid);
        const bool wasRejected = rejection != rejections.cend();
        // The iterator is read only when a rejection was found, since the end must not be
        // dereferenced. The last value, whether the operation can be set aside, needs both a
        // rejection and mayEdit.
        listing.entries.append(
            {uuid, whatIs(language, operation), whenMade(operation),
             textFor(language, wasRejected ? texts::rejectedByBackOffice : texts::waitingToBeSent),
             wasRejected ? alertMessage(language, *rejection) : QString(), wasRejected && mayEdit});
    }
}

void appendStockConflicts(OutboxListing& listing, const QString& language,
                          const QJsonArray& alerts) {
    for (const QJsonValue& value : alerts) {
        const QJsonObject alert = value.toObject();
        if (isRejection(alert))
            continue; // shown with its operation, in the outbox or set aside
        // A conflict is labelled as a sale, with its number when there is one; its time stays
        // empty.
        QString what = textFor(language, texts::sale);
        const QJsonValue number = alert.value(QStringLiteral("saleNumber"));
        if (json::present(number))
            what += separator + json::textForm(number).value_or(QString());
        listing.entries.append({json::uuidText(alert), what, QString(),
                                textFor(language, texts::stockConflict),
                                alertMessage(language, alert), false});
    }
}

void appendSetAside(OutboxListing& listing, const QString& language, const QJsonArray& setAside) {
    for (const QJsonValue& value : setAside) {
        // The operation is nested with its alert beside it, so no lookup among the alerts is
        // needed.
        const QJsonObject kept = value.toObject();
        const QJsonObject operation = kept.value(QStringLiteral("operation")).toObject();
        listing.entries.append(
            {json::uuidText(operation), whatIs(language, operation), whenMade(operation),
             textFor(language, texts::setAsideState),
             alertMessage(language, kept.value(QStringLiteral("alert")).toObject()), false});
    }
}

} // namespace

OutboxListing outboxListing(const QString& language, const QJsonArray& outbox,
                            const QJsonArray& alerts, const QJsonArray& setAside, bool mayEdit) {
    OutboxListing listing{textFor(language, texts::operationsAndAlerts),
                          textFor(language, texts::nothingPendingNoAlerts),
                          textFor(language, texts::setAside),
                          textFor(language, texts::closeWindow),
                          {}};
    // The order of these calls is the order of the entries in the list.
    appendOutbox(listing, language, outbox, alerts, mayEdit);
    appendStockConflicts(listing, language, alerts);
    appendSetAside(listing, language, setAside);
    return listing;
}

} // namespace kavenori
