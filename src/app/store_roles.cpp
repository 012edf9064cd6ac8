/*
 * Finds the role an identity has in one store and decides what that role may do. storeRole() gives
 * none for a missing identity, membership or role alike, and both checks accept none.
 */
#include "store_roles.h"

#include "core/json_read.h"

#include <QJsonArray>

namespace kavenori {

std::optional<QString> storeRole(const std::optional<QJsonObject>& identity,
                                 const std::optional<QString>& storeUuid) {
    if (!identity)
        return std::nullopt;
    const QJsonArray memberships = json::list(identity->value(QStringLiteral("storeMemberships")));
    for (const QJsonValue& value : memberships) {
        const QJsonObject membership = value.toObject();
        const QJsonValue store = membership.value(QStringLiteral("storeUuid"));
        const std::optional<QString> uuid =
            json::present(store) ? json::textForm(store) : std::nullopt;
        // Both sides are optional: two empty ones are equal, and an empty one differs from any
        // text, even a blank one.
        if (uuid != storeUuid)
            continue;
        const QJsonValue role = membership.value(QStringLiteral("role"));
        // The first match ends the search even when it names no role.
        return json::present(role) ? json::textForm(role) : std::nullopt;
    }
    return std::nullopt;
}

bool canManageStore(const std::optional<QString>& role) {
    return !role || *role == QStringLiteral("settings");
}

bool canAdjustStock(const std::optional<QString>& role) {
    return !role || *role == QStringLiteral("catalogue") || *role == QStringLiteral("settings");
}

} // namespace kavenori
