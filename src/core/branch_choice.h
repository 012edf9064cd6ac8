#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori {

// The branch to load among a store's branches (a list that is not empty): the
// wanted one when it is listed, else the first web-fulfilment branch, else the first.
QJsonObject branchToLoad(const QJsonArray& branches, const std::optional<QString>& wanted);

} // namespace kavenori
