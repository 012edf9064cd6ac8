#pragma once

// Reads the members of a JSON object a register sent. The first problem found is
// kept as a message in French, for the register to show; reads after it return
// fallbacks, so a caller checks ok() once after reading what it needs.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

class FieldReader {
public:
    // `where` prefixes the messages, as in "Article 2 : ".
    explicit FieldReader(const QJsonObject& object, const QString& where = {});

    // A text a person reads, trimmed (see display_text.h), of at most maxLength characters.
    QString displayText(const QString& name, qsizetype maxLength);
    // The same, or none when the member is absent, null or blank.
    std::optional<QString> optionalDisplayText(const QString& name, qsizetype maxLength);
    // An identifier in UUID text form.
    QString uuid(const QString& name);
    // The same, or none when the member is absent, null or empty.
    std::optional<QString> optionalUuid(const QString& name);
    // A register's timestamp: local date and time with 0 to 9 fractional digits and no zone,
    // as in 2024-05-01T09:05:03.007; given back with milliseconds, the further digits dropped.
    QString timestamp(const QString& name);
    // One of `choices`.
    QString choice(const QString& name, const QStringList& choices);
    // A whole number of at least `minimum` (and within the amounts of amounts.h).
    qint64 integer(const QString& name, qint64 minimum);
    // A whole number other than zero.
    qint64 nonZeroInteger(const QString& name);
    // A whole number of at least `minimum`, or `fallback` when absent or null.
    qint64 integerOr(const QString& name, qint64 minimum, qint64 fallback);
    QJsonArray array(const QString& name);
    QJsonObject object(const QString& name);

    // Records a problem found by the caller, unless one is already recorded.
    void fail(const QString& message);
    bool ok() const { return _problem.isEmpty(); }
    const QString& problem() const { return _problem; }

private:
    std::optional<qint64> wholeNumber(const QString& name);
    bool absent(const QString& name) const;

    QJsonObject _object;
    QString _where;
    QString _problem;
};

} // namespace kavenori::backoffice
