#include "backoffice/field_reader.h"

#include <cmath>

namespace kavenori::backoffice {

namespace {

// Beyond this a double no longer holds every whole number exactly.
constexpr double largestExactWhole = 9007199254740992.0;

// An explicit null counts as a missing field.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// "a ou b", or "l'une de ces valeurs : a, b, c".
QString alternatives(const QStringList& choices) {
    if (choices.size() == 2)
        return choices.join(QStringLiteral(" ou "));
    return QStringLiteral("l'une de ces valeurs : ") + choices.join(QStringLiteral(", "));
}

} // namespace

FieldReader::FieldReader(const QJsonObject& object, const QString& where)
    : _object(object), _where(where) {}

QString FieldReader::text(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isString() || value.toString().trimmed().isEmpty()) {
        fail(QStringLiteral("« %1 » doit être un texte non vide.").arg(name));
        return {};
    }
    // Trimming serves only the test for emptiness; the text is returned with its outer spaces.
    return value.toString();
}

std::optional<QString> FieldReader::optionalText(const QString& name) {
    const QJsonValue value = _object.value(name);
    // An empty string also counts as not given. A string of spaces does not: it goes on to text,
    // which records a problem.
    if (absent(value) || value == QJsonValue(QString()))
        return std::nullopt;
    return text(name);
}

// The match is exact, including case.
QString FieldReader::choice(const QString& name, const QStringList& choices) {
    const QJsonValue value = _object.value(name);
    if (!value.isString() || !choices.contains(value.toString())) {
        fail(QStringLiteral("« %1 » doit valoir %2.").arg(name, alternatives(choices)));
        return {};
    }
    return value.toString();
}

qint64 FieldReader::integer(const QString& name, qint64 minimum) {
    const std::optional<qint64> number = wholeNumber(name);
    if (number && *number < minimum) {
        fail(QStringLiteral("« %1 » doit être au moins %2.").arg(name).arg(minimum));
        // Both failures, a number too small and a value that is not whole, give back the minimum,
        // so the result is never below it.
        return minimum;
    }
    return number.value_or(minimum);
}

qint64 FieldReader::nonZeroInteger(const QString& name) {
    const std::optional<qint64> number = wholeNumber(name);
    if (number && *number == 0)
        fail(QStringLiteral("« %1 » ne peut pas être zéro.").arg(name));
    return number.value_or(0);
}

qint64 FieldReader::integerOr(const QString& name, qint64 minimum, qint64 fallback) {
    // The fallback is returned as it is, without comparing it to the minimum.
    if (absent(_object.value(name)))
        return fallback;
    return integer(name, minimum);
}

QJsonArray FieldReader::array(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isArray()) {
        fail(QStringLiteral("« %1 » doit être une liste.").arg(name));
        return {};
    }
    return value.toArray();
}

QJsonObject FieldReader::object(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isObject()) {
        fail(QStringLiteral("« %1 » doit être un objet.").arg(name));
        return {};
    }
    return value.toObject();
}

void FieldReader::fail(const QString& message) {
    // Only the first problem is kept; later ones are dropped.
    if (_problem.isEmpty())
        _problem = _where + message;
}

std::optional<qint64> FieldReader::wholeNumber(const QString& name) {
    const QJsonValue value = _object.value(name);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || std::abs(number) > largestExactWhole) {
        fail(QStringLiteral("« %1 » doit être un nombre entier.").arg(name));
        return std::nullopt;
    }
    return value.toInteger();
}

} // namespace kavenori::backoffice
