#include "product_records.h"

#include "json_read.h"
#include "json_spans.h"
#include "large_buffers.h"

#include <QJsonDocument>

namespace kavenori {

namespace {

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

// Whether the array's text is written as this class writes it: "[" then the
// elements with a comma between each two, then "]", and nothing else.
bool isCompact(QByteArrayView text, const QList<json::Span>& spans) {
    if (!text.startsWith('[') || !text.endsWith(']'))
        return false;
    qsizetype expected = 1;
    for (const json::Span& span : spans) {
        if (span.begin != expected)
            return false;
        expected = span.end + 1;
    }
    return expected == text.size() || (spans.isEmpty() && text.size() == 2);
}

// The array written again with nothing between its elements but their commas.
QByteArray compacted(QByteArrayView text, const QList<json::Span>& spans) {
    QByteArray compact("[");
    compact.reserve(text.size());
    for (const json::Span& span : spans) {
        if (compact.size() > 1)
            compact += ',';
        compact += span.in(text);
    }
    return compact + ']';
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

std::optional<ProductRecords> ProductRecords::fromJsonText(QByteArray arrayText) {
    const std::optional<QList<json::Span>> spans = json::elementSpans(arrayText);
    if (!spans)
        return std::nullopt;
    if (!isCompact(arrayText, *spans))
        return fromJsonText(compacted(arrayText, *spans));
    // The text already is the list's own: it is kept, not copied (a catalogue's
    // 56 MB once, not twice).
    auto data = std::make_shared<ProductRecordsData>();
    data->starts.reserve(spans->size());
    data->uuidStarts.reserve(spans->size());
    for (const json::Span& span : *spans) {
        const std::optional<QJsonValue> element = decodedElement(span.in(arrayText));
        if (!element)
            return std::nullopt;
        data->starts.append(span.begin);
        data->uuidStarts.append(data->uuids.size());
        data->uuids.append(json::uuidText(*element).toUtf8());
    }
    data->text = std::move(arrayText);
    data->uuids.squeeze();
    return ProductRecords(std::move(data));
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

std::optional<QList<qsizetype>> ProductRecords::changedSince(const ProductRecords& earlier) const {
    if (_data == earlier._data)
        return QList<qsizetype>();
    if (_data->origin.lock() != earlier._data)
        return std::nullopt;
    return _data->changedSinceOrigin;
}

ProductRecords::Builder::Builder(qsizetype expectedBytes)
    : _data(std::make_shared<ProductRecordsData>()) {
    _data->text = QByteArrayLiteral("[");
    _data->text.reserve(expectedBytes + 2);
    preferHugePages(_data->text.data(), _data->text.capacity());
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

void ProductRecords::Builder::madeFrom(const ProductRecords& origin,
                                       QList<qsizetype> changedPositions) {
    _data->origin = origin._data;
    _data->changedSinceOrigin = std::move(changedPositions);
}

ProductRecords ProductRecords::Builder::take() {
    _data->text.append(']');
    // Room left over is given back when it is worth copying the whole text for.
    if (_data->text.capacity() - _data->text.size() > _data->text.size() / 16)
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
