#include "alert_messages.h"

#include "screen_texts.h"
#include "texts.h"

#include "core/json_read.h"

namespace kavenori {

namespace {

// A text member for a message: its text form, empty when absent.
QString textOrEmpty(const QJsonObject& record, const QString& name) {
    const QJsonValue value = record.value(name);
    return json::present(value) ? json::textForm(value).value_or(QString()) : QString();
}

// A server's text set inside one of the register's own, in a view whose
// direction is not its own, is isolated: it keeps its own direction, and its full
// stop its own end, inside the mirrored line.
QString inOwnDirection(const QString& text, bool rightToLeftView) {
    if (text.isEmpty() || text.isRightToLeft() == rightToLeftView)
        return text;
    return QChar(0x2068) + text + QChar(0x2069); // first strong isolate ... pop isolate
}

} // namespace

QString alertMessage(const QString& language, const QJsonObject& alert) {
    if (alert.value(QStringLiteral("status")) == QJsonValue(QStringLiteral("rejected"))) {
        return textFor(language, texts::operationNeedsReview) +
               inOwnDirection(textOrEmpty(alert, QStringLiteral("message")),
                              isRightToLeft(language));
    }
    if (!json::present(alert.value(QStringLiteral("saleNumber"))))
        return textFor(language, texts::stockConflictForUnknownSale);
    return textFor(language, texts::stockConflictForSale)
        .arg(textOrEmpty(alert, QStringLiteral("saleNumber")));
}

} // namespace kavenori
