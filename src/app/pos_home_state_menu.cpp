// The header's options menu: its entries by role, and what each one does.

#include "pos_home_state.h"

namespace kavenori {

QList<MenuEntry> PosHomeState::_menuEntries() const {
    return menuEntries(_language, _branches, _storeRole());
}

// Each awaited command keeps this coroutine open until its flow ends; lock() alone runs at once.
QCoro::Task<> PosHomeState::_onMenuChoice(QString value) {
    // A branch entry carries its uuid behind the prefix: mid() cuts the prefix off and the load
    // gets the rest. The other values are matched whole, and one that matches none does nothing.
    if (value.startsWith(branchCommandPrefix))
        co_await _loadBranchesAndBootstrap(value.mid(branchCommandPrefix.size()));
    else if (value == QStringLiteral("sync"))
        co_await _sync();
    else if (value == QStringLiteral("lock"))
        lock();
    else if (value == QStringLiteral("logout"))
        co_await _logout();
    else if (value == QStringLiteral("new_branch"))
        co_await _showCreateBranch();
    else if (value == QStringLiteral("open"))
        co_await _openSession();
    else if (value == QStringLiteral("close"))
        co_await _closeSession();
    else if (value == QStringLiteral("returns"))
        co_await _showReturns();
    else if (value == QStringLiteral("stock"))
        co_await _showStockAdjustment();
    else if (value == QStringLiteral("outbox"))
        co_await _showOutbox();
}

} // namespace kavenori
