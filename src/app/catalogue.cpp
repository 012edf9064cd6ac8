#include "catalogue.h"

#include "core/json_read.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace kavenori {

Catalogue::Catalogue(QJsonArray products)
    : _products(std::move(products)), _search(_products), _codes(_products),
      _stockEntries(_products) {}

std::shared_ptr<const Catalogue> Catalogue::empty() {
    static const auto none = std::make_shared<const Catalogue>(QJsonArray());
    return none;
}

std::optional<Catalogue::Found> Catalogue::findCode(const QString& code) const {
    const std::optional<CodeMatch> match = _codes.find(code);
    if (!match)
        return std::nullopt;
    const QJsonObject product = this->product(match->product);
    if (match->variant < 0)
        return Found{product, std::nullopt};
    return Found{
        product,
        json::list(product.value(QStringLiteral("variants"))).at(match->variant).toObject()};
}

namespace {

QThreadPool& catalogueWorker() {
    static QThreadPool worker;
    worker.setMaxThreadCount(1); // versions are built in the order they were asked for
    return worker;
}

} // namespace

QFuture<std::shared_ptr<const Catalogue>> catalogueFor(QJsonArray products,
                                                       std::shared_ptr<const Catalogue> current) {
    return QtConcurrent::run(
        &catalogueWorker(), [products = std::move(products), current = std::move(current)] {
            if (current && current->products() == products)
                return current;
            return std::shared_ptr<const Catalogue>(std::make_shared<const Catalogue>(products));
        });
}

} // namespace kavenori
