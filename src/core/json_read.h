#pragma once

// Defensive readers for records as the back office sends them: a value of an
// unexpected kind reads as the fallback instead of failing.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace kavenori::json {

// The JSON object written in this text; none when the text is not one.
std::optional<QJsonObject> objectIn(const QByteArray& text);

// The text of a value that is a JSON string; none for every other kind.
std::optional<QString> text(const QJsonValue& value);

// The text form of any scalar: a string as it is, a number in decimal
// (integral numbers without a fraction), true/false; none for null,
// undefined, arrays and objects.
std::optional<QString> textForm(const QJsonValue& value);

// textForm, or the empty text when the value has none.
QString idText(const QJsonValue& value);

// A number truncated toward zero; 0 for anything that is not a number.
qint64 integer(const QJsonValue& value);

// The array, or an empty array when the value is not one.
QJsonArray list(const QJsonValue& value);

// The object, or none when the value is not one.
std::optional<QJsonObject> record(const QJsonValue& value);

// True when the value is present: neither undefined nor null.
bool present(const QJsonValue& value);

// The text form of a record's uuid; none when it has none (or is no record).
std::optional<QString> uuidOf(const QJsonValue& record);
// uuidOf, or the empty text.
QString uuidText(const QJsonValue& record);

// The first element of a sequence, or none when it is empty.
template <typename Sequence>
auto firstOrNull(const Sequence& sequence) -> std::optional<typename Sequence::value_type> {
    if (sequence.isEmpty())
        return std::nullopt;
    return *sequence.begin();
}

// The uuid of an identity's first store: the store the register works for. None
// without identity, without stores, or when the first store has no uuid.
std::optional<QString> firstStoreUuid(const std::optional<QJsonObject>& identity);

} // namespace kavenori::json
