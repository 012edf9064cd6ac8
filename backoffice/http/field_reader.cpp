#include "backoffice/http/field_reader.h"

#include "backoffice/amounts.h"
#include "backoffice/http/display_text.h"
#include "backoffice/http/reply_language.h"
#include "backoffice/identifiers.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace kavenori::backoffice {

namespace {

// A missing name reads as undefined. An empty string counts as absent as well, but one made of
// spaces does not.
bool isAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull() || value == QJsonValue(QString());
}

// yyyy-MM-ddTHH:mm:ss with 0 to 9 fractional digits, a real date and time of day; none
// when it is not one.
std::optional<QString> registerTimestamp(const QString& text) {
    constexpr qsizetype secondsEnd = 19;
    if (text.size() < secondsEnd || text[10] != u'T')
        return std::nullopt;
    // Compares with ASCII digits, so digits of other scripts are refused. The separators between
    // them are checked by the date and time formats below.
    for (const qsizetype digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (text[digit] < u'0' || text[digit] > u'9')
            return std::nullopt;
    // Empty when the text stops at the seconds. The fraction is later padded or cut to three
    // digits, not rounded: none gives .000, .7 gives .700 and .1239 gives .123.
    const QString fraction = text.mid(secondsEnd + 1);
    const bool fractionWellFormed =
        text.size() == secondsEnd ||
        (text[secondsEnd] == u'.' && !fraction.isEmpty() && fraction.size() <= 9 &&
         std::all_of(fraction.begin(), fraction.end(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }));
    // Digits in the right places are not enough: 2023-02-29 or 24:00:00 fails here.
    if (!fractionWellFormed ||
        !QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).isValid() ||
        !QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss")).isValid())
        return std::nullopt;
    // Kept to the millisecond, so that every stored time sorts as text.
    return text.left(secondsEnd) + u'.' + (fraction + QStringLiteral("000")).left(3);
}

// "a ou b", or "l'une de ces valeurs : a, b, c".
QString alternatives(const QStringList& choices) {
    if (choices.size() == 2)
        return choices.join(say(u" ou ", u" أو ", u" or "));
    return say(u"l'une de ces valeurs : ", u"إحدى هذه القيم: ", u"one of: ") +
           choices.join(QStringLiteral(", "));
}

} // namespace

FieldReader::FieldReader(const QJsonObject& object, const QString& where)
    : _object(object), _where(where) {}

bool FieldReader::absent(const QString& name) const {
    return isAbsent(_object.value(name));
}

// The length limit applies to the trimmed text, which is also what is returned.
QString FieldReader::displayText(const QString& name, qsizetype maxLength) {
    const QJsonValue value = _object.value(name);
    const QString text = value.toString().trimmed();
    if (!value.isString() || text.isEmpty()) {
        fail(say(u"« %1 » doit être un texte non vide.", u"« %1 » يجب أن يكون نصًا غير فارغ.",
                 u"“%1” must be a non-empty text.")
                 .arg(name));
        return {};
    }
    if (const std::optional<QString> problem = displayTextProblem(text, maxLength)) {
        fail(say(u"« %1 » : %2", u"« %1 »: %2", u"“%1”: %2").arg(name, *problem));
        return {};
    }
    return text;
}

std::optional<QString> FieldReader::optionalDisplayText(const QString& name, qsizetype maxLength) {
    const QJsonValue value = _object.value(name);
    // Unlike absent(), this also takes a string of spaces as not given. A value of another type is
    // not absent and fails in displayText.
    if (isAbsent(value) || (value.isString() && value.toString().trimmed().isEmpty()))
        return std::nullopt;
    return displayText(name, maxLength);
}

QString FieldReader::uuid(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isString() || !isUuidText(value.toString())) {
        fail(say(u"« %1 » doit être un identifiant UUID.", u"« %1 » يجب أن يكون معرّف UUID.",
                 u"“%1” must be a UUID.")
                 .arg(name));
        return {};
    }
    // Returned as it was sent, with no change of letter case.
    return value.toString();
}

std::optional<QString> FieldReader::optionalUuid(const QString& name) {
    if (absent(name))
        return std::nullopt;
    return uuid(name);
}

QString FieldReader::timestamp(const QString& name) {
    const QJsonValue value = _object.value(name);
    // toString() gives an empty text for a value that is not a string, which registerTimestamp
    // refuses. On success the caller gets the form with milliseconds, not the text sent.
    const std::optional<QString> moment = registerTimestamp(value.toString());
    if (!value.isString() || !moment) {
        fail(say(u"« %1 » doit être une date et heure locales de la forme 2024-05-01T09:05:03.007.",
                 u"« %1 » يجب أن يكون تاريخًا ووقتًا محليين بالشكل 2024-05-01T09:05:03.007.",
                 u"“%1” must be a local date and time such as 2024-05-01T09:05:03.007.")
                 .arg(name));
        return {};
    }
    return *moment;
}

QString FieldReader::choice(const QString& name, const QStringList& choices) {
    const QJsonValue value = _object.value(name);
    // The match is exact, letter case included.
    if (!value.isString() || !choices.contains(value.toString())) {
        fail(say(u"« %1 » doit valoir %2.", u"« %1 » يجب أن يساوي %2.", u"“%1” must be %2.")
                 .arg(name, alternatives(choices)));
        return {};
    }
    return value.toString();
}

// Returns at least `minimum` even on failure: with a minimum of 1, a value of 0 records a problem
// and returns 1. When wholeNumber gives none, it has already recorded its own.
qint64 FieldReader::integer(const QString& name, qint64 minimum) {
    const std::optional<qint64> number = wholeNumber(name);
    if (number && *number < minimum) {
        fail(say(u"« %1 » doit être au moins %2.", u"« %1 » يجب ألا يقل عن %2.",
                 u"“%1” must be at least %2.")
                 .arg(name)
                 .arg(minimum));
        return minimum;
    }
    return number.value_or(minimum);
}

// Negative numbers pass. A result of 0 always goes with a recorded problem.
qint64 FieldReader::nonZeroInteger(const QString& name) {
    const std::optional<qint64> number = wholeNumber(name);
    if (number && *number == 0)
        fail(say(u"« %1 » ne peut pas être zéro.", u"« %1 » لا يمكن أن يكون صفرًا.",
                 u"“%1” cannot be zero.")
                 .arg(name));
    return number.value_or(0);
}

qint64 FieldReader::integerOr(const QString& name, qint64 minimum, qint64 fallback) {
    const QJsonValue value = _object.value(name);
    // Narrower than absent(): an empty string does not take the fallback but fails as not being a
    // number. The fallback itself is not compared with the minimum.
    if (value.isUndefined() || value.isNull())
        return fallback;
    return integer(name, minimum);
}

// An empty list is accepted; a missing field is not, and the empty array returned for it differs
// only by the recorded problem.
QJsonArray FieldReader::array(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isArray()) {
        fail(say(u"« %1 » doit être une liste.", u"« %1 » يجب أن يكون قائمة.",
                 u"“%1” must be a list.")
                 .arg(name));
        return {};
    }
    return value.toArray();
}

QJsonObject FieldReader::object(const QString& name) {
    const QJsonValue value = _object.value(name);
    if (!value.isObject()) {
        fail(say(u"« %1 » doit être un objet.", u"« %1 » يجب أن يكون كائنًا.",
                 u"“%1” must be an object.")
                 .arg(name));
        return {};
    }
    return value.toObject();
}

void FieldReader::fail(const QString& message) {
    // Later problems are dropped, so the message names the first bad field in the order of the
    // calls.
    if (_problem.isEmpty())
        _problem = _where + message;
}

std::optional<qint64> FieldReader::wholeNumber(const QString& name) {
    const QJsonValue value = _object.value(name);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number) {
        fail(say(u"« %1 » doit être un nombre entier.", u"« %1 » يجب أن يكون عددًا صحيحًا.",
                 u"“%1” must be a whole number.")
                 .arg(name));
        return std::nullopt;
    }
    // The bound holds on both sides of zero and is checked on the double, before the conversion to
    // an integer.
    if (std::abs(number) > double(largestAmount)) {
        fail(say(u"« %1 » est hors limites (%2 au plus).", u"« %1 » خارج الحدود (%2 على الأكثر).",
                 u"“%1” is out of range (at most %2).")
                 .arg(name)
                 .arg(largestAmount));
        return std::nullopt;
    }
    return value.toInteger();
}

} // namespace kavenori::backoffice
