// The screen's rules that need no screen: roles, the options menu, alert texts and
// what the dialogs show.

#include "app/alert_messages.h"
#include "app/dialog_requests.h"
#include "app/menu_entries.h"
#include "app/store_roles.h"

#include <QJsonArray>
#include <QTest>

using namespace kavenori;

namespace {

QJsonObject membership(const QString& store, const QJsonValue& role) {
    return QJsonObject{{QStringLiteral("storeUuid"), store}, {QStringLiteral("role"), role}};
}

QJsonObject identityWith(const QJsonValue& memberships) {
    QJsonObject identity{{QStringLiteral("uuid"), QStringLiteral("u-1")}};
    if (!memberships.isUndefined())
        identity.insert(QStringLiteral("storeMemberships"), memberships);
    return identity;
}

QStringList valuesOf(const QList<MenuEntry>& entries) {
    QStringList values;
    for (const MenuEntry& entry : entries)
        values.append(entry.divider ? QStringLiteral("—") : entry.value);
    return values;
}

} // namespace

class TestScreenRules : public QObject {
    Q_OBJECT
private slots:
    void roles_data() {
        QTest::addColumn<QJsonValue>("memberships");
        QTest::addColumn<bool>("canAdjustStock");
        QTest::addColumn<bool>("canManageStore");
        const QString store = QStringLiteral("s-1");
        QTest::newRow("no memberships") << QJsonValue(QJsonValue::Undefined) << true << true;
        QTest::newRow("catalogue")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("catalogue"))}) << true
            << false;
        QTest::newRow("settings") << QJsonValue(
                                         QJsonArray{membership(store, QStringLiteral("settings"))})
                                  << true << true;
        QTest::newRow("another store only")
            << QJsonValue(QJsonArray{membership(QStringLiteral("s-2"), QStringLiteral("cashier"))})
            << true << true;
        QTest::newRow("any other role")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("cashier"))}) << false
            << false;
        QTest::newRow("first match wins")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("catalogue")),
                                     membership(store, QStringLiteral("settings"))})
            << true << false;
        QTest::newRow("membership without role")
            << QJsonValue(QJsonArray{membership(store, QJsonValue::Null)}) << true << true;
    }

    // The roles decide the rules and the menu alike.
    void roles() {
        QFETCH(QJsonValue, memberships);
        QFETCH(bool, canAdjustStock);
        QFETCH(bool, canManageStore);
        const std::optional<QString> role =
            storeRole(identityWith(memberships), QStringLiteral("s-1"));
        QCOMPARE(kavenori::canAdjustStock(role), canAdjustStock);
        QCOMPARE(kavenori::canManageStore(role), canManageStore);
        const QStringList values = valuesOf(menuEntries(QStringLiteral("fr"), {}, role));
        QCOMPARE(values.contains(QStringLiteral("stock")), canAdjustStock);
        QCOMPARE(values.contains(QStringLiteral("new_branch")), canManageStore);
    }

    void noIdentityHasNoRole() {
        QCOMPARE(storeRole(std::nullopt, QStringLiteral("s-1")), std::nullopt);
    }

    void menuListsBranchesFirstAndSignOutLast() {
        const QJsonArray branches{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                              {QStringLiteral("name"), QStringLiteral("Centre")}},
                                  QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-2")}}};
        const QList<MenuEntry> entries = menuEntries(QStringLiteral("en"), branches, std::nullopt);
        QCOMPARE(entries.first(),
                 (MenuEntry{QStringLiteral("Centre"), QStringLiteral("branch:b-1")}));
        QCOMPARE(entries.at(1).label, QStringLiteral("—"));
        QCOMPARE(valuesOf(entries).mid(2),
                 (QStringList{
                     QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("returns"),
                     QStringLiteral("stock"), QStringLiteral("new_branch"), QStringLiteral("sync"),
                     QStringLiteral("lock"), QStringLiteral("—"), QStringLiteral("logout")}));
        QCOMPARE(entries.last().label, QStringLiteral("Sign out"));
    }

    void alertTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("alert");
        QTest::addColumn<QString>("text");
        const QJsonObject rejected{{QStringLiteral("status"), QStringLiteral("rejected")},
                                   {QStringLiteral("message"), QStringLiteral("déjà retourné")}};
        const QJsonObject conflict{{QStringLiteral("saleNumber"), QStringLiteral("V-7")}};
        QTest::newRow("rejected, fr")
            << QStringLiteral("fr") << rejected
            << QStringLiteral("Une opération POS doit être régularisée : déjà retourné");
        QTest::newRow("rejected, ar: the server's text keeps its direction")
            << QStringLiteral("ar") << rejected
            << QStringLiteral("يجب تسوية عملية نقطة بيع: ") + QChar(0x2068) +
                   QStringLiteral("déjà retourné") + QChar(0x2069);
        QTest::newRow("conflict, en") << QStringLiteral("en") << conflict
                                      << QStringLiteral("Stock conflict needs review for V-7.");
        QTest::newRow("conflict with a number that looks like a placeholder")
            << QStringLiteral("en")
            << QJsonObject{{QStringLiteral("saleNumber"), QStringLiteral("%1%2")}}
            << QStringLiteral("Stock conflict needs review for %1%2.");
        QTest::newRow("conflict without a number, fr")
            << QStringLiteral("fr") << QJsonObject{}
            << QStringLiteral("Conflit de stock à régulariser pour une vente.");
    }

    void alertTexts() {
        QFETCH(QString, language);
        QFETCH(QJsonObject, alert);
        QFETCH(QString, text);
        QCOMPARE(alertMessage(language, alert), text);
    }

    void returnRequestListsSalesAndTheirLines() {
        const QJsonArray sales{QJsonObject{
            {QStringLiteral("uuid"), QStringLiteral("sale-1")},
            {QStringLiteral("saleNumber"), QStringLiteral("V-12")},
            {QStringLiteral("totalAmount"), 1320},
            {QStringLiteral("lines"),
             QJsonArray{QJsonObject{{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                                    {QStringLiteral("quantity"), 2}}}}}};
        const ReturnRequest request = returnRequest(QStringLiteral("en"), sales);
        QCOMPARE(request.sales, QStringList{QStringLiteral("V-12 · 1,320 DA")});
        QCOMPARE(request.lines, QList<QStringList>{{QStringLiteral("p-1 x2")}});
        QCOMPARE(request.refundMethods,
                 (QStringList{QStringLiteral("Cash"), QStringLiteral("External card")}));
        QCOMPARE(request.refundMethod, QStringLiteral("Refund method"));
    }
};

QTEST_GUILESS_MAIN(TestScreenRules)
#include "test_screen_rules.moc"
