/*
 * Reads loosely typed JSON values into optionals or plain fallbacks, keeping no state between
 * calls. textForm decides which kinds have a text; idText and the uuid readers build on it, so a
 * missing step anywhere along the chain ends as none or as the empty text.
 */
#include "json_read.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace kavenori::json {

std::optional<QJsonObject> objectIn(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Valid JSON is not enough: "[1]" parses, yet is refused here.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> text(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

static QString numberText(const QJsonValue& value) {
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    // toInteger hands back its default for a number that is not whole or does not fit, so 2.0
    // becomes "2" while 2.5 goes on to the shortest form that reads back the same.
    const qint64 whole = value.toInteger(notWhole);
    if (whole != notWhole)
        return QString::number(whole);
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

QString idText(const QJsonValue& value) {
    return textForm(value).value_or(QString());
}

qint64 integer(const QJsonValue& value) {
    if (!value.isDouble())
        return 0;
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    // The smallest qint64 equals the marker and falls through, but the lower limit below still
    // returns it.
    if (const qint64 whole = value.toInteger(notWhole); whole != notWhole)
        return whole;
    const double number = std::trunc(value.toDouble());
    // NaN compares false with both limits and would otherwise reach the cast.
    if (std::isnan(number))
        return 0;
    // Just under 2^63, about 9.22e18: larger magnitudes are clamped, because casting a double
    // outside qint64's range is undefined.
    constexpr double limit = 9.2e18;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

QJsonArray list(const QJsonValue& value) {
    return value.isArray() ? value.toArray() : QJsonArray();
}

std::optional<QJsonObject> record(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

bool present(const QJsonValue& value) {
    return !value.isUndefined() && !value.isNull();
}

std::optional<QString> uuidOf(const QJsonValue& record) {
    // A value that is no object converts to an empty one, whose uuid is undefined, so it needs no
    // check of its own.
    const QJsonValue uuid = record.toObject().value(QStringLiteral("uuid"));
    return present(uuid) ? textForm(uuid) : std::nullopt;
}

QString uuidText(const QJsonValue& record) {
    return uuidOf(record).value_or(QString());
}

std::optional<QString> firstStoreUuid(const std::optional<QJsonObject>& identity) {
    if (!identity)
        return std::nullopt;
    // Only the first store counts: when it has no uuid, later ones are not tried.
    const std::optional<QJsonValue> first =
        firstOrNull(list(identity->value(QStringLiteral("stores"))));
    return first ? uuidOf(*first) : std::nullopt;
}

} // namespace kavenori::json
