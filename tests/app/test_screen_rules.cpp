// The screen's rules that need no screen: roles, the options menu, alert texts,
// the list of operations and alerts, and what the dialogs show.

#include "app/alert_messages.h"
#include "app/dialog_requests.h"
#include "app/menu_entries.h"
#include "app/outbox_listing.h"
#include "app/store_roles.h"

#include <QJsonArray>
#include <QTest>

using namespace kavenori;

namespace {

// The role is a JSON value and not a string so that a row can store null in it.
QJsonObject membership(const QString& store, const QJsonValue& role) {
    return QJsonObject{{QStringLiteral("storeUuid"), store}, {QStringLiteral("role"), role}};
}

QJsonObject identityWith(const QJsonValue& memberships) {
    QJsonObject identity{{QStringLiteral("uuid"), QStringLiteral("u-1")}};
    // An undefined value leaves the key out altogether, which is a different case from an empty
    // list or a null.
    if (!memberships.isUndefined())
        identity.insert(QStringLiteral("storeMemberships"), memberships);
    return identity;
}

// The time is fixed for every operation, down to the milliseconds, so that one formatted text
// serves all the lines expected from the listing.
QJsonObject operation(const QString& uuid, const QString& type, const QJsonObject& payload) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("type"), type},
            {QStringLiteral("occurredAt"), QStringLiteral("2026-12-15T09:05:03.007")},
            {QStringLiteral("payload"), payload}};
}

// The uuid is that of the operation it rejects; the listing uses it to put the message on that
// operation's line.
QJsonObject rejection(const QString& uuid, const QString& message) {
    return {{QStringLiteral("uuid"), uuid},
            {QStringLiteral("status"), QStringLiteral("rejected")},
            {QStringLiteral("message"), message}};
}

// An entry as one line: what | when | state | message | set aside or not.
QStringList linesOf(const OutboxListing& listing) {
    // Six parts joined in a fixed order, so one comparison covers a whole entry. An empty part
    // leaves two spaces between the bars: a waiting operation has "|  |" where its message would
    // be.
    QStringList lines;
    for (const OutboxEntry& entry : listing.entries)
        lines.append(QStringList{entry.uuid, entry.what, entry.when, entry.state, entry.message,
                                 entry.canSetAside ? QStringLiteral("yes") : QStringLiteral("no")}
                         .join(QStringLiteral(" | ")));
    return lines;
}

QStringList valuesOf(const QList<MenuEntry>& entries) {
    QStringList values;
    // Dividers have to stand out among the values, so they are written as a dash in place of their
    // value.
    for (const MenuEntry& entry : entries)
        values.append(entry.divider ? QStringLiteral("—") : entry.value);
    return values;
}

} // namespace

class TestScreenRules : public QObject {
    Q_OBJECT
private slots:
    // The role is looked up for store "s-1". The rows show that finding no role allows everything,
    // while a role that is found limits what may be done.
    void roles_data() {
        QTest::addColumn<QJsonValue>("memberships");
        QTest::addColumn<bool>("canAdjustStock");
        QTest::addColumn<bool>("canManageStore");
        const QString store = QStringLiteral("s-1");
        // Without a list there is no role to find, and both rights are granted.
        QTest::newRow("no memberships") << QJsonValue(QJsonValue::Undefined) << true << true;
        // This role may adjust stock but not manage the store, so the two rights cannot be one
        // flag.
        QTest::newRow("catalogue")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("catalogue"))}) << true
            << false;
        QTest::newRow("settings") << QJsonValue(
                                         QJsonArray{membership(store, QStringLiteral("settings"))})
                                  << true << true;
        // A membership of "s-2" says nothing about "s-1". The cashier role is therefore ignored
        // and the result equals that of no membership; reading it would give false for both.
        QTest::newRow("another store only")
            << QJsonValue(QJsonArray{membership(QStringLiteral("s-2"), QStringLiteral("cashier"))})
            << true << true;
        QTest::newRow("any other role")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("cashier"))}) << false
            << false;
        // The order of the memberships decides. Taking the last match, or the strongest, would
        // find "settings" and allow managing the store.
        QTest::newRow("first match wins")
            << QJsonValue(QJsonArray{membership(store, QStringLiteral("catalogue")),
                                     membership(store, QStringLiteral("settings"))})
            << true << false;
        // A null role counts as no role, not as an unknown one, so it allows what the cashier row
        // denies.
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
        // The fetched variables have the same names as the functions, so the calls must name the
        // namespace to reach the functions.
        QCOMPARE(kavenori::canAdjustStock(role), canAdjustStock);
        QCOMPARE(kavenori::canManageStore(role), canManageStore);
        // The menu is built from the same role with no branches, and must offer an action exactly
        // when the rule allows it.
        const QStringList values = valuesOf(menuEntries(QStringLiteral("fr"), {}, role));
        QCOMPARE(values.contains(QStringLiteral("stock")), canAdjustStock);
        QCOMPARE(values.contains(QStringLiteral("new_branch")), canManageStore);
    }

    // Having no identity at all gives an empty role instead of failing, so callers need not check
    // for it first.
    void noIdentityHasNoRole() {
        QCOMPARE(storeRole(std::nullopt, QStringLiteral("s-1")), std::nullopt);
    }

    // The second branch has no name, to show that it keeps its place in the menu instead of being
    // dropped.
    void menuListsBranchesFirstAndSignOutLast() {
        const QJsonArray branches{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                              {QStringLiteral("name"), QStringLiteral("Centre")}},
                                  QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-2")}}};
        const QList<MenuEntry> entries = menuEntries(QStringLiteral("en"), branches, std::nullopt);
        // A branch's value carries its uuid behind a prefix, which tells it apart from the fixed
        // actions such as "open".
        QCOMPARE(entries.first(),
                 (MenuEntry{QStringLiteral("Centre"), QStringLiteral("branch:b-1")}));
        // The dash is the label of the nameless branch here, not a divider.
        QCOMPARE(entries.at(1).label, QStringLiteral("—"));
        // The first two entries are the branches, so the fixed part starts at index 2. With no
        // role, both "stock" and "new_branch" are present. The order is part of what is checked.
        QCOMPARE(
            valuesOf(entries).mid(2),
            (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("returns"),
                         QStringLiteral("stock"), QStringLiteral("new_branch"),
                         QStringLiteral("outbox"), QStringLiteral("sync"), QStringLiteral("lock"),
                         QStringLiteral("—"), QStringLiteral("logout")}));
        QCOMPARE(entries.last().label, QStringLiteral("Sign out"));
    }

    void alertTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QJsonObject>("alert");
        QTest::addColumn<QString>("text");
        const QJsonObject rejected{{QStringLiteral("status"), QStringLiteral("rejected")},
                                   {QStringLiteral("message"), QStringLiteral("déjà retourné")}};
        // Without a "rejected" status an alert is worded as a stock conflict, so the sale number
        // alone is enough here.
        const QJsonObject conflict{{QStringLiteral("saleNumber"), QStringLiteral("V-7")}};
        QTest::newRow("rejected, fr")
            << QStringLiteral("fr") << rejected
            << QStringLiteral("Une opération POS doit être régularisée : déjà retourné");
        // The French message sits inside an Arabic sentence. U+2068 and U+2069 isolate it, and the
        // direction is taken from its own first strong letter, so neither text reorders the other.
        QTest::newRow("rejected, ar: the server's text keeps its direction")
            << QStringLiteral("ar") << rejected
            << QStringLiteral("يجب تسوية عملية نقطة بيع: ") + QChar(0x2068) +
                   QStringLiteral("déjà retourné") + QChar(0x2069);
        QTest::newRow("conflict, en") << QStringLiteral("en") << conflict
                                      << QStringLiteral("Stock conflict needs review for V-7.");
        // The number must come out exactly as received. Filling in the text in several passes
        // could take "%1" or "%2" inside the number for a place still to be filled.
        QTest::newRow("conflict with a number that looks like a placeholder")
            << QStringLiteral("en")
            << QJsonObject{{QStringLiteral("saleNumber"), QStringLiteral("%1%2")}}
            << QStringLiteral("Stock conflict needs review for %1%2.");
        // An empty alert is still a conflict, but it gets a sentence of its own, so no gap is left
        // where the number would be.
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

    void outboxListing_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("mayEdit");
        QTest::addColumn<QStringList>("lines");
        // The seconds and milliseconds of 09:05:03.007 are dropped. U+2066 and U+2069 keep the
        // date reading from left to right in any language.
        const QString when = QChar(0x2066) + QStringLiteral("15/12/2026 09:05") + QChar(0x2069);
        // Signed and multiplied quantities get the same marks, since a leading "+", "-" or "×"
        // could otherwise move to the other side in right-to-left text. Amounts in DA are expected
        // without them.
        const auto ltr = [](const QString& text) {
            return QChar(0x2066) + text + QChar(0x2069);
        };
        // Eight lines come from six operations, three alerts and one set-aside record, because the
        // alerts for r-1 and r-0 join their operations. Only s-9 has a line from its alert alone,
        // and its time is empty as the alert carries none.
        QTest::newRow("en, may set aside")
            << QStringLiteral("en") << true
            << QStringList{
                   QStringLiteral("s-1 | Sale  ·  1,320 DA | ") + when +
                       QStringLiteral(" | Waiting to be sent |  | no"),
                   QStringLiteral("r-1 | Return  ·  ") + ltr(QStringLiteral("×3")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | Rejected by the back office | A POS operation needs "
                                      "review: déjà entièrement retourné | yes"),
                   QStringLiteral("a-1 | Stock adjustment  ·  ") + ltr(QStringLiteral("+4")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | Waiting to be sent |  | no"),
                   QStringLiteral("o-1 | Open cash session  ·  5,000 DA | ") + when +
                       QStringLiteral(" | Waiting to be sent |  | no"),
                   QStringLiteral("c-1 | Close cash session  ·  4,200 DA | ") + when +
                       QStringLiteral(" | Waiting to be sent |  | no"),
                   QStringLiteral("x-1 | refund_voucher | ") + when +
                       QStringLiteral(" | Waiting to be sent |  | no"),
                   QStringLiteral("s-9 | Sale  ·  V-9 |  | Stock conflict | Stock conflict needs "
                                  "review for V-9. | no"),
                   QStringLiteral("r-0 | Stock adjustment  ·  ") + ltr(QStringLiteral("-2")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | Set aside | A POS operation needs review: produit "
                                      "archivé | no")};
        QTest::newRow("fr, a role that may not: nothing to set aside")
            << QStringLiteral("fr") << false
            << QStringList{
                   QStringLiteral("s-1 | Vente  ·  1\u202F320 DA | ") + when +
                       QStringLiteral(" | En attente d'envoi |  | no"),
                   QStringLiteral("r-1 | Retour  ·  ") + ltr(QStringLiteral("×3")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | Refusée par le back-office | Une opération POS doit "
                                      "être régularisée : déjà entièrement retourné | no"),
                   QStringLiteral("a-1 | Ajustement de stock  ·  ") + ltr(QStringLiteral("+4")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | En attente d'envoi |  | no"),
                   QStringLiteral("o-1 | Ouverture de caisse  ·  5\u202F000 DA | ") + when +
                       QStringLiteral(" | En attente d'envoi |  | no"),
                   QStringLiteral("c-1 | Clôture de caisse  ·  4\u202F200 DA | ") + when +
                       QStringLiteral(" | En attente d'envoi |  | no"),
                   QStringLiteral("x-1 | refund_voucher | ") + when +
                       QStringLiteral(" | En attente d'envoi |  | no"),
                   QStringLiteral("s-9 | Vente  ·  V-9 |  | Conflit de stock | Conflit de stock à "
                                  "régulariser pour V-9. | no"),
                   QStringLiteral("r-0 | Ajustement de stock  ·  ") + ltr(QStringLiteral("-2")) +
                       QStringLiteral(" | ") + when +
                       QStringLiteral(" | Mise de côté | Une opération POS doit être "
                                      "régularisée : produit archivé | no")};
    }

    // The outbox in order, each with its state and the rejection's message; stock
    // conflicts; then what was set aside. Only rejected operations can be set aside.
    void outboxListing() {
        QFETCH(QString, language);
        QFETCH(bool, mayEdit);
        QFETCH(QStringList, lines);
        // One operation of each known type, each with its figure under another payload key. The
        // sale adds up its payments, 1000 + 320 = 1320. The last type is unknown, so its raw name
        // is shown with no figure instead of being skipped.
        const QJsonArray outbox{
            operation(QStringLiteral("s-1"), QStringLiteral("sale"),
                      {{QStringLiteral("payments"),
                        QJsonArray{QJsonObject{{QStringLiteral("amount"), 1000}},
                                   QJsonObject{{QStringLiteral("amount"), 320}}}}}),
            operation(QStringLiteral("r-1"), QStringLiteral("return"),
                      {{QStringLiteral("items"),
                        QJsonArray{QJsonObject{{QStringLiteral("quantity"), 3}}}}}),
            operation(QStringLiteral("a-1"), QStringLiteral("stock_adjustment"),
                      {{QStringLiteral("delta"), 4}}),
            operation(QStringLiteral("o-1"), QStringLiteral("session_open"),
                      {{QStringLiteral("openingCash"), 5000}}),
            operation(QStringLiteral("c-1"), QStringLiteral("session_close"),
                      {{QStringLiteral("countedCash"), 4200}}),
            operation(QStringLiteral("x-1"), QStringLiteral("refund_voucher"), {})};
        // The rejection of r-1 belongs to an operation in the outbox, s-9 was accepted but has a
        // stock conflict, and r-0 is no longer in the outbox. These are the three ways an alert
        // can reach the listing here.
        const QJsonArray alerts{
            rejection(QStringLiteral("r-1"), QStringLiteral("déjà entièrement retourné")),
            QJsonObject{{QStringLiteral("uuid"), QStringLiteral("s-9")},
                        {QStringLiteral("status"), QStringLiteral("accepted")},
                        {QStringLiteral("saleNumber"), QStringLiteral("V-9")}},
            rejection(QStringLiteral("r-0"), QStringLiteral("produit archivé"))};
        // A set-aside record pairs the operation with its alert. The alert is taken by index from
        // the list above, so r-0 has to stay third there. It appears in both lists and must still
        // give one line, the last.
        const QJsonArray setAside{
            QJsonObject{{QStringLiteral("operation"),
                         operation(QStringLiteral("r-0"), QStringLiteral("stock_adjustment"),
                                   {{QStringLiteral("delta"), -2}})},
                        {QStringLiteral("alert"), alerts.at(2)}}};
        // This test method has the same name as the function, so the call is qualified; otherwise
        // it would find the method.
        QCOMPARE(linesOf(kavenori::outboxListing(language, outbox, alerts, setAside, mayEdit)),
                 lines);
    }

    // The title and the text for an empty list are filled in even when there are no entries, so
    // the dialog has something to show.
    void anEmptyOutboxListsNothing() {
        const OutboxListing listing =
            kavenori::outboxListing(QStringLiteral("ar"), {}, {}, {}, true);
        QVERIFY(listing.entries.isEmpty());
        QCOMPARE(listing.empty, QStringLiteral("لا توجد عمليات معلّقة ولا تنبيهات."));
        QCOMPARE(listing.title, QStringLiteral("العمليات والتنبيهات"));
    }

    void returnRequestListsSalesAndTheirLines() {
        // The line has a product uuid but no title, to show what is displayed when nothing better
        // is known: "p-1 x2".
        const QJsonArray sales{QJsonObject{
            {QStringLiteral("uuid"), QStringLiteral("sale-1")},
            {QStringLiteral("saleNumber"), QStringLiteral("V-12")},
            {QStringLiteral("totalAmount"), 1320},
            {QStringLiteral("lines"),
             QJsonArray{QJsonObject{{QStringLiteral("productUuid"), QStringLiteral("p-1")},
                                    {QStringLiteral("quantity"), 2}}}}}};
        const ReturnRequest request = returnRequest(QStringLiteral("en"), sales);
        QCOMPARE(request.sales, QStringList{QStringLiteral("V-12 · 1,320 DA")});
        // One inner list for each sale, at the same index as its label in the sales, so the lines
        // of a chosen sale are found by its position.
        QCOMPARE(request.lines, QList<QStringList>{{QStringLiteral("p-1 x2")}});
        QCOMPARE(request.refundMethods,
                 (QStringList{QStringLiteral("Cash"), QStringLiteral("External card")}));
        QCOMPARE(request.refundMethod, QStringLiteral("Refund method"));
    }
};

// Runs without a GUI application, which holds these rules to plain data and text.
QTEST_GUILESS_MAIN(TestScreenRules)
#include "test_screen_rules.moc"
