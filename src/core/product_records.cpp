#include "product_records.h"

#include "json_read.h"
#include "json_spans.h"
#include "large_buffers.h"
#include "side_by_side.h"

#include <QJsonDocument>

#include <algorithm>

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

// The uuid of an element's text, as json::uuidText reads it from the decoded
// element; none when the element is not one JSON value.
std::optional<QByteArray> uuidOfElement(QByteArrayView element) {
    const std::optional<QJsonValue> decoded = decodedElement(element);
    if (!decoded)
        return std::nullopt;
    return json::uuidText(*decoded).toUtf8();
}

// The same read from the text alone, for an element already checked.
QByteArray uuidOfCheckedElement(QByteArrayView element) {
    const std::optional<json::Span> uuid = json::memberSpan(element, "uuid");
    if (!uuid)
        return {};
    const QByteArrayView value = uuid->in(element);
    if (value.size() >= 2 && value.startsWith('"') && !value.contains('\\'))
        return value.sliced(1, value.size() - 2).toByteArray(); // nearly always
    return uuidOfElement(element).value_or(QByteArray());
}

// The uuids of the elements from `begin` to `end`, in UTF-8 one after another, and
// where each starts; none when one of them is not one JSON value (when decoded).
struct ElementUuids {
    QByteArray uuids;
    QList<qsizetype> starts;
};
std::optional<ElementUuids> uuidsOfElements(QByteArrayView text, const QList<json::Span>& spans,
                                            qsizetype begin, qsizetype end, bool decodeEach) {
    ElementUuids read;
    read.starts.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const QByteArrayView element = spans.at(i).in(text);
        std::optional<QByteArray> uuid =
            decodeEach ? uuidOfElement(element) : uuidOfCheckedElement(element);
        if (!uuid)
            return std::nullopt;
        read.starts.append(read.uuids.size());
        read.uuids.append(*uuid);
    }
    return read;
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

// Records changed by uuid since a list's buffer was written, standing beside it.
struct ProductRecordsOverlay {
    struct Record {
        QByteArray text;
        QByteArray uuid;
    };
    QHash<qsizetype, Record> records;   // by position: replacing the buffer's, or added
    QHash<QByteArray, qsizetype> added; // the positions of the added ones, by uuid
    qsizetype size = 0;                 // of the whole list
    qsizetype bytes = 0;                // about what the records here take
    ProductRecordsLineage lineage;
};

namespace {

// Changed records beside a buffer are written out with it once they are this many:
// a look-up beside each record read stays cheap, and a pass costs what it changed
// until then.
qsizetype overlayLimit(qsizetype bufferRecords) {
    return std::max<qsizetype>(256, bufferRecords / 8);
}

// The changed record at this position, if one stands beside the buffer there.
const ProductRecordsOverlay::Record* besideAt(const ProductRecordsOverlay* overlay,
                                              qsizetype position) {
    if (!overlay)
        return nullptr;
    const auto changed = overlay->records.constFind(position);
    return changed == overlay->records.cend() ? nullptr : &*changed;
}

// The piece of `bytes` that starts at the position's start and ends `gap` bytes
// before the next one's (or before the end).
QByteArrayView sliceOf(const QByteArray& bytes, const QList<qsizetype>& starts, qsizetype position,
                       qsizetype gap) {
    const qsizetype start = starts.at(position);
    const qsizetype end =
        (position + 1 < starts.size() ? starts.at(position + 1) : bytes.size()) - gap;
    return QByteArrayView(bytes).sliced(start, end - start);
}

} // namespace

ProductRecords::ProductRecords() : _data(std::make_shared<const ProductRecordsData>()) {}

ProductRecords::ProductRecords(std::shared_ptr<const ProductRecordsData> data,
                               std::shared_ptr<const ProductRecordsOverlay> overlay)
    : _data(std::move(data)), _overlay(std::move(overlay)) {}

qsizetype ProductRecords::size() const {
    return _overlay ? _overlay->size : _data->starts.size();
}

std::shared_ptr<const void> ProductRecords::identity() const {
    if (_overlay)
        return _overlay;
    return _data;
}

const ProductRecordsLineage& ProductRecords::lineage() const {
    return _overlay ? _overlay->lineage : _data->lineage;
}

ProductRecords ProductRecords::fromArray(const QJsonArray& records) {
    Builder builder;
    for (const QJsonValue& record : records)
        builder.append(record);
    return builder.take();
}

std::optional<ProductRecords> ProductRecords::fromJsonText(QByteArray arrayText) {
    return fromText(std::move(arrayText), ElementCheck::Decoded);
}

std::optional<ProductRecords> ProductRecords::fromStoredText(QByteArray arrayText) {
    return fromText(std::move(arrayText), ElementCheck::StructureOnly);
}

std::optional<ProductRecords> ProductRecords::fromText(QByteArray arrayText, ElementCheck check) {
    const std::optional<QList<json::Span>> spans = json::elementSpans(arrayText);
    if (!spans)
        return std::nullopt;
    if (!isCompact(arrayText, *spans))
        return fromJsonText(compacted(arrayText, *spans)); // not as this class writes it
    // The text already is the list's own: it is kept, not copied (a catalogue's
    // 56 MB once, not twice).
    auto data = std::make_shared<ProductRecordsData>();
    data->starts.reserve(spans->size());
    for (const json::Span& span : *spans)
        data->starts.append(span.begin);
    // Each element's uuid, shared among the machine's cores.
    const QByteArrayView text = arrayText;
    std::vector<std::optional<ElementUuids>> parts =
        sideBySide(spans->size(), [&text, &spans, check](qsizetype begin, qsizetype end) {
            return uuidsOfElements(text, *spans, begin, end, check == ElementCheck::Decoded);
        });
    data->uuidStarts.reserve(spans->size());
    for (const std::optional<ElementUuids>& part : parts) {
        if (!part)
            return std::nullopt;
        const qsizetype offset = data->uuids.size();
        for (const qsizetype start : part->starts)
            data->uuidStarts.append(start + offset);
        data->uuids.append(part->uuids);
    }
    data->text = std::move(arrayText);
    data->uuids.squeeze();
    return ProductRecords(std::move(data));
}

QByteArrayView ProductRecords::text(qsizetype position) const {
    if (const ProductRecordsOverlay::Record* changed = besideAt(_overlay.get(), position))
        return changed->text;
    // Each record ends before the comma that follows it, the last before the "]".
    return sliceOf(_data->text, _data->starts, position, 1);
}

QJsonObject ProductRecords::at(qsizetype position) const {
    return value(position).toObject();
}

QJsonValue ProductRecords::value(qsizetype position) const {
    return decodedElement(text(position)).value_or(QJsonValue());
}

QByteArrayView ProductRecords::uuidText(qsizetype position) const {
    if (const ProductRecordsOverlay::Record* changed = besideAt(_overlay.get(), position))
        return changed->uuid;
    return sliceOf(_data->uuids, _data->uuidStarts, position, 0);
}

QByteArray ProductRecords::jsonText() const {
    return _overlay ? written()._data->text : _data->text;
}

qsizetype ProductRecords::textBytes() const {
    return _data->text.size() + (_overlay ? _overlay->bytes : 0);
}

ProductRecords ProductRecords::written() const {
    Builder builder(textBytes());
    for (qsizetype i = 0; i < size(); ++i)
        builder.append(*this, i);
    return builder.take();
}

std::optional<ProductRecords> ProductRecords::withRecords(const ProductRecords& changes) const {
    const ProductRecordsData& buffer = *_data;
    std::call_once(buffer.positionsMade, [&buffer] {
        buffer.positions.reserve(buffer.uuidStarts.size());
        for (qsizetype i = 0; i < buffer.uuidStarts.size(); ++i) {
            const QByteArrayView uuid = sliceOf(buffer.uuids, buffer.uuidStarts, i, 0);
            if (uuid.isEmpty())
                continue; // a record without a uuid is never replaced
            if (buffer.positions.contains(uuid))
                buffer.uuidRepeated = true;
            else
                buffer.positions.insert(uuid, i);
        }
    });
    if (buffer.uuidRepeated)
        return std::nullopt;
    auto overlay = _overlay ? std::make_shared<ProductRecordsOverlay>(*_overlay)
                            : std::make_shared<ProductRecordsOverlay>();
    if (!_overlay)
        overlay->size = buffer.starts.size();
    QList<qsizetype> changed;
    for (qsizetype j = 0; j < changes.size(); ++j) {
        const QByteArray uuid = changes.uuidText(j).toByteArray();
        qsizetype position = -1;
        if (const auto held = buffer.positions.constFind(QByteArrayView(uuid));
            !uuid.isEmpty() && held != buffer.positions.cend())
            position = *held;
        else if (const auto added = overlay->added.constFind(uuid); added != overlay->added.cend())
            position = *added;
        else {
            position = overlay->size++;
            overlay->added.insert(uuid, position);
        }
        const QByteArrayView text = changes.text(j);
        overlay->records.insert(position, {text.toByteArray(), uuid});
        overlay->bytes += text.size() + 1;
        changed.append(position);
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    overlay->lineage = {identity(), changed};
    const qsizetype beside = overlay->records.size();
    ProductRecords next(_data, std::move(overlay));
    if (beside <= overlayLimit(buffer.starts.size()))
        return next;
    // Many changed records: the whole list written out afresh, saying what changed.
    Builder builder(next.textBytes());
    for (qsizetype i = 0; i < next.size(); ++i)
        builder.append(next, i);
    builder.madeFrom(*this, std::move(changed));
    return builder.take();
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
    if (_data == other._data && _overlay == other._overlay)
        return true;
    if (!_overlay && !other._overlay)
        return _data->text == other._data->text;
    if (size() != other.size())
        return false;
    for (qsizetype i = 0; i < size(); ++i) {
        if (text(i) != other.text(i))
            return false;
    }
    return true;
}

std::optional<QList<qsizetype>> ProductRecords::changedSince(const ProductRecords& earlier) const {
    const std::shared_ptr<const void> earlierIdentity = earlier.identity();
    if (identity() == earlierIdentity)
        return QList<qsizetype>();
    if (lineage().origin.lock() != earlierIdentity)
        return std::nullopt;
    return lineage().changed;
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
    _data->lineage = {origin.identity(), std::move(changedPositions)};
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
