#include "products_answer.h"

#include "json_read.h"
#include "json_spans.h"

namespace kavenori {

namespace {

const QString productsName = QStringLiteral("products");

ProductsAnswer unusable(const QString& why) {
    ProductsAnswer answer;
    answer.unusable = why;
    return answer;
}

// Where the products' list lies in the answer's text: {"data":{..."products":[...]...}}.
// None when the answer is written some other way; it is then decoded whole.
std::optional<json::Span> productsListIn(QByteArrayView body) {
    const std::optional<json::Span> data = json::memberSpan(body, "data");
    if (!data)
        return std::nullopt;
    const std::optional<json::Span> products = json::memberSpan(data->in(body), "products");
    if (!products || body[data->begin + products->begin] != '[')
        return std::nullopt;
    return json::Span{data->begin + products->begin, data->begin + products->end};
}

} // namespace

ProductsAnswer readProductsAnswer(QByteArray body) {
    ProductsAnswer answer;
    std::optional<QJsonObject> whole;
    if (const std::optional<json::Span> list = productsListIn(body)) {
        // The rest of the answer, an empty list where the products were.
        const QByteArray rest = body.first(list->begin) + "[]" + body.sliced(list->end);
        whole = json::objectIn(rest);
        // The products' text is cut out of the answer's own buffer, not copied.
        body.truncate(list->end);
        body.remove(0, list->begin);
        std::optional<ProductRecords> products = ProductRecords::fromJsonText(std::move(body));
        if (!products)
            return unusable(QStringLiteral("products is not a list of JSON values"));
        answer.products = std::move(*products);
    } else {
        whole = json::objectIn(body);
        body = QByteArray();
        if (whole) {
            const QJsonValue products =
                whole->value(QStringLiteral("data")).toObject().value(productsName);
            if (json::present(products) && !products.isArray())
                return unusable(QStringLiteral("products is not a list"));
            answer.products = ProductRecords::fromArray(products.toArray());
        }
    }
    if (!whole)
        return unusable(QStringLiteral("not a JSON object"));
    const QJsonValue data = whole->value(QStringLiteral("data"));
    if (!data.isObject())
        return unusable(QStringLiteral("no data object"));
    answer.payload = data.toObject();
    answer.payload.remove(productsName);
    return answer;
}

} // namespace kavenori
