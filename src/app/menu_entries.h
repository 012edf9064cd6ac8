#pragma once

// The header's options menu: its entries for a member's role.

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace kavenori {

// One line of the menu: a command value, or a divider.
struct MenuEntry {
    QString label;
    QString value;
    bool divider = false;

    bool operator==(const MenuEntry&) const = default;
};

// The command value of the entry that switches to a branch starts with this.
inline const QString branchCommandPrefix = QStringLiteral("branch:");

// One entry per branch, then the cash session, returns, stock (for roles that may
// adjust it), a new branch (for roles that may manage the store), operations and
// alerts, sync, lock, a divider and sign-out.
QList<MenuEntry> menuEntries(const QString& language, const QJsonArray& branches,
                             const std::optional<QString>& role);

} // namespace kavenori
