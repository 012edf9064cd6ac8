#pragma once

// What a member's role in the store lets the screen offer.

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavenori {

// The role of the identity's first membership of the store; none when no
// membership names the store, or when it names no role. A membership without a
// store matches a screen without one.
std::optional<QString> storeRole(const std::optional<QJsonObject>& identity,
                                 const std::optional<QString>& storeUuid);

// Branches and store settings: the "settings" role, or no role at all.
bool canManageStore(const std::optional<QString>& role);
// Stock adjustments, and setting aside what the back office rejected: the
// "catalogue" and "settings" roles, or no role at all.
bool canAdjustStock(const std::optional<QString>& role);

} // namespace kavenori
