#include "stock_choices.h"

#include "texts.h"

#include "core/json_read.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kavenori {

namespace {

const QString variantsKey = QStringLiteral("variants");

} // namespace

QString stockChoiceLabel(const QString& title, const std::optional<QJsonObject>& variant) {
    if (!variant)
        return title;
    QString detail;
    for (const QString& field :
         {QStringLiteral("sku"), QStringLiteral("size"), QStringLiteral("color")}) {
        const QJsonValue value = variant->value(field);
        if (json::present(value)) {
            detail = json::idText(value);
            break;
        }
    }
    return title + QStringLiteral(" · ") + detail;
}

StockChoices::StockChoices(std::shared_ptr<const Catalogue> catalogue, QString language)
    : _catalogue(std::move(catalogue)), _language(std::move(language)) {
    const QJsonArray& products = _catalogue->products();
    _firstEntries.reserve(products.size());
    _labels.reserve(products.size(), products.size() * 40);
    for (const QJsonValue& value : products) {
        const QJsonObject product = value.toObject();
        const QString title = productTitle(_language, product);
        _firstEntries.append(int(_labels.entryCount()));
        _labels.startEntry();
        _labels.addText(title);
        for (const QJsonValue& variant : json::list(product.value(variantsKey))) {
            _labels.startEntry();
            _labels.addText(stockChoiceLabel(title, variant.toObject()));
        }
    }
}

std::pair<int, int> StockChoices::locate(qsizetype position) const {
    const auto after = std::upper_bound(_firstEntries.cbegin(), _firstEntries.cend(), position);
    const int product = int(after - _firstEntries.cbegin()) - 1;
    return {product, int(position - _firstEntries.at(product)) - 1};
}

QString StockChoices::label(qsizetype position) const {
    return at(position).label;
}

StockChoice StockChoices::at(qsizetype position) const {
    const auto [productPosition, variantPosition] = locate(position);
    const QJsonObject product = _catalogue->product(productPosition);
    StockChoice choice{product, std::nullopt, QString(), json::uuidText(product), std::nullopt};
    if (variantPosition >= 0) {
        const QJsonObject variant =
            json::list(product.value(variantsKey)).at(variantPosition).toObject();
        choice.variant = variant;
        choice.variantUuid = json::uuidText(variant);
    }
    choice.label = stockChoiceLabel(productTitle(_language, product), choice.variant);
    return choice;
}

QList<int> StockChoices::matching(const QString& text) const {
    return _labels.matching(TextSearchIndex::normalisedQuery(text));
}

QFuture<std::shared_ptr<const StockChoices>>
stockChoicesFor(std::shared_ptr<const Catalogue> catalogue, QString language) {
    return QtConcurrent::run([catalogue = std::move(catalogue), language = std::move(language)] {
        return std::shared_ptr<const StockChoices>(
            std::make_shared<const StockChoices>(catalogue, language));
    });
}

} // namespace kavenori
