/*
 * Builds the options menu as a flat list of translated labels and command values. Branches come
 * first, then the fixed commands, two of which depend on the role. The values don't vary with the
 * language, so a command can be recognised by them.
 */
#include "menu_entries.h"

#include "screen_texts.h"
#include "store_roles.h"
#include "texts.h"

#include "core/json_read.h"

#include <QJsonObject>

namespace kavenori {

QList<MenuEntry> menuEntries(const QString& language, const QJsonArray& branches,
                             const std::optional<QString>& role) {
    const auto entry = [&](const ScreenText& text, const QString& value) {
        return MenuEntry{textFor(language, text), value};
    };
    QList<MenuEntry> entries;
    for (const QJsonValue& value : branches) {
        const QJsonObject branch = value.toObject();
        const QJsonValue name = branch.value(QStringLiteral("name"));
        // A branch without a readable name still gets a line, shown as "—"; uuid "b1" gives the
        // command "branch:b1".
        entries.append({json::present(name) ? json::textForm(name).value_or(QStringLiteral("—"))
                                            : QStringLiteral("—"),
                        branchCommandPrefix + json::uuidText(branch)});
    }
    entries.append(entry(texts::openCashSession, QStringLiteral("open")));
    entries.append(entry(texts::closeCashSession, QStringLiteral("close")));
    entries.append(entry(texts::returns, QStringLiteral("returns")));
    if (canAdjustStock(role))
        entries.append(entry(texts::adjustStock, QStringLiteral("stock")));
    if (canManageStore(role))
        entries.append(entry(texts::addBranch, QStringLiteral("new_branch")));
    entries.append(entry(texts::operationsAndAlerts, QStringLiteral("outbox")));
    entries.append(entry(texts::syncNow, QStringLiteral("sync")));
    entries.append(entry(texts::lock, QStringLiteral("lock")));
    // The third value makes this a divider, which has no label or command.
    entries.append({QString(), QString(), true});
    entries.append(entry(texts::signOut, QStringLiteral("logout")));
    return entries;
}

} // namespace kavenori
