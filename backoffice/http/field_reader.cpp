#include "backoffice/http/field_reader.h"

#include "backoffice/amounts.h"
#include "backoffice/http/display_text.h"
#include "backoffice/identifiers.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace kavenori::backoffice {

namespace {

bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() || value == QJsonValue(QString());
}

// yyyy-MM-ddTHH:mm:ss.zzz, a real date and time of day.
bool isRegisterTimestamp(const QString& text) {
    if (text.size() != 23 || text[10] != u'T')
        return false;
    for (const qsizetype digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21, 22})
        if (text[digit] < u'0' || text[digit] > u'9')
            return false;
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid() &&
           QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss.zzz")).isValid();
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

bool FieldReader::absent(const QString& name) const {
    return isAbsent(_object.value(name));
}

QString FieldReader::displayText(const QString& name, qsizetype maxLength) {
    const QJsonValue value = _object.value(name);
    const QString text = value.toString().trimmed();
    if (!value.isString() || text.isEmpty()) {
        fail(QStringLiteral("« %1 » doit être un texte non vide.").arg(name));
        return {};
    }
    if (const std::optional<QString> problem = displayTextProblem(text, maxLength)) {
        fail(QStringLiteral("« %1 » : %2").arg(name, *problem));
        return {};
    }
    return text;
}

std::optional<QString> FieldReader::optionalDisplayText(const QString& name, qsizetype maxLength) {
    const QJsonValue value = _object.value(name);
    if (isAbsent(value) || (value.isString() && value.toString().trimmed().isEmpty()))
        return std::nullopt;
    return displayText(name, maxLength);
}

QString FieldReader::uuid(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isString() || !isUuidText(value.toString())) {
        fail(QStringLiteral("« %1 » doit être un identifiant UUID.").arg(name));
        return {};
    }
    return value.toString();
}

std::optional<QString> FieldReader::optionalUuid(const QString& name) {
    if (absent(name))
        return std::nullopt;
    return uuid(name);
}

QString FieldReader::timestamp(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isString() || !isRegisterTimestamp(value.toString())) {
        fail(QStringLiteral("« %1 » doit être une date et heure locales de la forme"
                            " 2024-05-01T09:05:03.007.")
                 .arg(name));
        return {};
    }
    return value.toString();
}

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
    const QJsonValue value = _object.value(name);
    if (value.isUndefined() || value.isNull())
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
    if (_problem.isEmpty())
        _problem = _where + message;
}

std::optional<qint64> FieldReader::wholeNumber(const QString& name) {
    const QJsonValue value = _object.value(name);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number) {
        fail(QStringLiteral("« %1 » doit être un nombre entier.").arg(name));
        return std::nullopt;
    }
    if (std::abs(number) > double(largestAmount)) {
        fail(QStringLiteral("« %1 » est hors limites (%2 au plus).").arg(name).arg(largestAmount));
        return std::nullopt;
    }
    return value.toInteger();
}

} // namespace kavenori::backoffice
