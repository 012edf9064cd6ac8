#pragma once

// The text the screen shows for one of the back office's sync alerts.

#include <QJsonObject>
#include <QString>

namespace kavenori {

// A rejected operation: "needs review: " and the back office's own message, kept in
// its own direction; a stock conflict: the sale's number, or "a sale".
QString alertMessage(const QString& language, const QJsonObject& alert);

} // namespace kavenori
