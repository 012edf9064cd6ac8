// The header's options menu: its entries by role, and what each one does.

#include "pos_home_state.h"

#include "core/json_read.h"

namespace kavenori {

namespace {

const QString branchPrefix = QStringLiteral("branch:");

} // namespace

QList<MenuEntry> PosHomeState::_menuEntries() const {
    QList<MenuEntry> entries;
    for (const QJsonValue& value : _branches) {
        const QJsonObject branch = value.toObject();
        const QJsonValue name = branch.value(QStringLiteral("name"));
        entries.append({json::present(name) ? json::textForm(name).value_or(QStringLiteral("—"))
                                            : QStringLiteral("—"),
                        branchPrefix + json::uuidText(branch)});
    }
    entries.append({t(QStringLiteral("Ouvrir la caisse"), QStringLiteral("فتح الصندوق"),
                      QStringLiteral("Open cash session")),
                    QStringLiteral("open")});
    entries.append({t(QStringLiteral("Clôturer la caisse"), QStringLiteral("إغلاق الصندوق"),
                      QStringLiteral("Close cash session")),
                    QStringLiteral("close")});
    entries.append(
        {t(QStringLiteral("Retours"), QStringLiteral("المرتجعات"), QStringLiteral("Returns")),
         QStringLiteral("returns")});
    if (_canAdjustStock())
        entries.append({t(QStringLiteral("Ajuster le stock"), QStringLiteral("تعديل المخزون"),
                          QStringLiteral("Adjust stock")),
                        QStringLiteral("stock")});
    if (_canManageStore())
        entries.append({t(QStringLiteral("Ajouter une succursale"), QStringLiteral("إضافة فرع"),
                          QStringLiteral("Add branch")),
                        QStringLiteral("new_branch")});
    entries.append({t(QStringLiteral("Synchroniser maintenant"), QStringLiteral("مزامنة الآن"),
                      QStringLiteral("Sync now")),
                    QStringLiteral("sync")});
    entries.append({t(QStringLiteral("Verrouiller"), QStringLiteral("قفل"), QStringLiteral("Lock")),
                    QStringLiteral("lock")});
    entries.append({QString(), QString(), true});
    entries.append({t(QStringLiteral("Déconnexion"), QStringLiteral("تسجيل الخروج"),
                      QStringLiteral("Sign out")),
                    QStringLiteral("logout")});
    return entries;
}

QCoro::Task<> PosHomeState::_onMenuChoice(QString value) {
    if (value.startsWith(branchPrefix))
        co_await _loadBranchesAndBootstrap(value.mid(branchPrefix.size()));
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
}

} // namespace kavenori
