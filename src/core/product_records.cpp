#include "product_records.h"

#include "json_read.h"

#include <QJsonDocument>

namespace kavenori {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isSpace(text[at]))
        ++at;
    return at;
}

// The position just after the string that starts at `at` (on its opening quote);
// the text's size when it never closes.
qsizetype afterString(QByteArrayView text, qsizetype at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at; // the escaped character cannot close the string
        else if (text[at] == '"')
            return at + 1;
    }
    return text.size();
}

struct Span {
    qsizetype begin;
    qsizetype end;
};

// Where each element of a JSON array's text lies, found by skipping strings and
// nested brackets (the elements themselves are checked by decoding them). None
// when the text is not one bracketed array.
std::optional<QList<Span>> elementSpans(QByteArrayView text) {
    qsizetype at = skipSpace(text, 0);
    if (at == text.size() || text[at] != '[')
        return std::nullopt;
    QList<Span> spans;
    at = skipSpace(text, at + 1);
    if (at < text.size() && text[at] == ']') {
        if (skipSpace(text, at + 1) != text.size())
            return std::nullopt;
        return spans;
    }
    qsizetype begin = at;
    int depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            at = afterString(text, at);
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            qsizetype end = at;
            while (end > begin && isSpace(text[end - 1]))
                --end;
            spans.append({begin, end});
            if (c == ']')
                return skipSpace(text, at + 1) == text.size() ? std::optional(spans) : std::nullopt;
            begin = skipSpace(text, at + 1);
            at = begin;
            continue;
        }
        ++at;
    }
    return std::nullopt; // the array never closes
}

// Decodes one element's text; none when it is not one JSON value.
std::optional<QJsonValue> decodedElement(QByteArrayView text) {
    QJsonParseError error{};
    if (text.startsWith('{')) {
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.object();
    }
    // Only objects and arrays stand alone as JSON documents.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[").append(text).append(']'), &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// An element's compact text.
QByteArray elementText(const QJsonValue& element) {
    if (element.isObject())
        return QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

} // namespace

ProductRecords::ProductRecords() : _data(std::make_shared<const ProductRecordsData>()) {}

ProductRecords::ProductRecords(std::shared_ptr<const ProductRecordsData> data)
    : _data(std::move(data)) {}

ProductRecords ProductRecords::fromArray(const QJsonArray& records) {
    Builder builder;
    for (const QJsonValue& record : records)
        builder.append(record);
    return builder.take();
}

std::optional<ProductRecords> ProductRecords::fromJsonText(QByteArrayView arrayText) {
    const std::optional<QList<Span>> spans = elementSpans(arrayText);
    if (!spans)
        return std::nullopt;
    Builder builder(arrayText.size());
    for (const Span& span : *spans) {
        const QByteArrayView text = arrayText.sliced(span.begin, span.end - span.begin);
        const std::optional<QJsonValue> element = decodedElement(text);
        if (!element)
            return std::nullopt;
        builder.append(text, json::uuidText(*element).toUtf8());
    }
    return builder.take();
}

QByteArrayView ProductRecords::text(qsizetype position) const {
    const qsizetype start = _data->starts.at(position);
    // Each record ends before the comma that follows it, the last before the "]".
    const qsizetype end =
        position + 1 < size() ? _data->starts.at(position + 1) - 1 : _data->text.size() - 1;
    return QByteArrayView(_data->text).sliced(start, end - start);
}

QJsonObject ProductRecords::at(qsizetype position) const {
    return value(position).toObject();
}

QJsonValue ProductRecords::value(qsizetype position) const {
    return decodedElement(text(position)).value_or(QJsonValue());
}

QByteArrayView ProductRecords::uuidText(qsizetype position) const {
    const qsizetype start = _data->uuidStarts.at(position);
    const qsizetype end =
        position + 1 < size() ? _data->uuidStarts.at(position + 1) : _data->uuids.size();
    return QByteArrayView(_data->uuids).sliced(start, end - start);
}

QString ProductRecords::uuid(qsizetype position) const {
    return QString::fromUtf8(uuidText(position));
}

QJsonArray ProductRecords::toArray() const {
    QJsonArray records;
    for (qsizetype i = 0; i < size(); ++i)
        records.append(value(i));
    return records;
}

bool ProductRecords::operator==(const ProductRecords& other) const {
    return _data == other._data || _data->text == other._data->text;
}

ProductRecords::Builder::Builder(qsizetype expectedBytes)
    : _data(std::make_shared<ProductRecordsData>()) {
    _data->text = QByteArrayLiteral("[");
    _data->text.reserve(expectedBytes + 2);
}

void ProductRecords::Builder::append(QByteArrayView recordText, QByteArrayView uuid) {
    if (!_data->starts.isEmpty())
        _data->text.append(',');
    _data->starts.append(_data->text.size());
    _data->text.append(recordText);
    _data->uuidStarts.append(_data->uuids.size());
    _data->uuids.append(uuid);
}

void ProductRecords::Builder::append(const QJsonValue& element) {
    append(elementText(element), json::uuidText(element).toUtf8());
}

void ProductRecords::Builder::append(const ProductRecords& records, qsizetype position) {
    append(records.text(position), records.uuidText(position));
}

ProductRecords ProductRecords::Builder::take() {
    _data->text.append(']');
    _data->text.squeeze();
    _data->starts.squeeze();
    _data->uuids.squeeze();
    _data->uuidStarts.squeeze();
    ProductRecords records(std::move(_data));
    _data = std::make_shared<ProductRecordsData>();
    _data->text = QByteArrayLiteral("[");
    return records;
}

} // namespace kavenori
