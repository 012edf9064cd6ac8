// The web admin over HTTP, as a browser uses it: signing in, the token every form must
// carry, who reaches what, hostile texts shown as text, the audit of each change, and
// changes reaching registers.

#include "admin_client.h"
#include "backoffice_fixture.h"

#include "backoffice/auth/admin_sessions.h"
#include "backoffice/database/database.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kavenori::backoffice;
using namespace kavenori::backoffice::testing;

namespace {

using Fields = QList<QPair<QString, QString>>;

// The empty uuid stands for a product that does not exist yet. There is no csrf field here, so
// AdminClient::post() adds the current one unless a test appends its own.
Fields productFields(const QString& titleFr, const QString& sku, const QString& price) {
    return {{QStringLiteral("uuid"), {}},     {QStringLiteral("titleFr"), titleFr},
            {QStringLiteral("titleAr"), {}},  {QStringLiteral("titleEn"), {}},
            {QStringLiteral("sku"), sku},     {QStringLiteral("barcode"), {}},
            {QStringLiteral("price"), price}, {QStringLiteral("rows"), QStringLiteral("0")}};
}

// The uuid a redirect to a product's form names.
QString editedUuid(const Page& page) {
    // A refused save has no such redirect, and the result is then empty.
    return QRegularExpression(QStringLiteral("uuid=([0-9a-f-]{36})"))
        .match(QString::fromUtf8(page.header("Location")))
        .captured(1);
}

} // namespace

// Every test, and every row of a data table, runs against an office of its own, so checks that
// something is absent from the audit are not disturbed by earlier tests. The two helpers give
// clients that went through the sign-in form like any browser. They hold cookies of the current
// office and are of no use after the next init().
class TestBackofficeAdmin : public QObject {
    Q_OBJECT

    std::unique_ptr<BackOfficeFixture> _office;

    // A member of the store with this role ("" for none), signed in to the admin.
    std::unique_ptr<AdminClient> memberWithRole(const QString& role, QString* email = nullptr) {
        static int count = 0;
        const QString address = QStringLiteral("member%1@example.dz").arg(++count);
        const QString user = _office->server.createUser(address, QStringLiteral("mot-de-passe"),
                                                        QStringLiteral("Membre"));
        _office->server.addMembership(user, _office->store, role);
        if (email)
            *email = address;
        auto client = std::make_unique<AdminClient>(_office->origin());
        // The answer is left unchecked on purpose of use: a cashier is refused here, and tests
        // rely on getting back a client that is not signed in.
        client->signIn(address, QStringLiteral("mot-de-passe"));
        return client;
    }

    // A failed sign-in is only a warning, because the QtTest checks return without a value and
    // cannot be used in a function that returns one. The test then fails at its first request.
    std::unique_ptr<AdminClient> owner() {
        auto client = std::make_unique<AdminClient>(_office->origin());
        const Page signedIn = client->signIn(_office->email, _office->password);
        if (signedIn.status != 303)
            qWarning("the owner could not sign in: %d", signedIn.status);
        // Reading a page of the session gives the client that session's token. Without it, a form
        // posted straight after this call would not carry one.
        client->get(QStringLiteral("/admin/catalogue"));
        return client;
    }

private slots:
    void init() {
        // The new office is built before the assignment destroys the previous one, so for a moment
        // two servers run. On PostgreSQL the previous database is therefore given back after the
        // new one was taken.
        _office = std::make_unique<BackOfficeFixture>();
        QVERIFY2(_office->started(), qPrintable(_office->startError()));
    }

    void signingInSetsAStrictSessionCookie() {
        AdminClient client(_office->origin());
        // Without a session a page answers with a redirect, not with an error.
        QCOMPARE(client.get(QStringLiteral("/admin/catalogue")).status, 303);
        // One wrong password must not block the right one that follows; the throttle has a test of
        // its own.
        QCOMPARE(client.signIn(_office->email, QStringLiteral("wrong")).status, 401);

        const Page signedIn = client.signIn(_office->email, _office->password);
        QCOMPARE(signedIn.status, 303);
        QCOMPARE(signedIn.header("Location"), QByteArrayLiteral("/admin/catalogue"));
        // Several cookies come in one value, one to a line, so the session's is picked out by its
        // name. If it is missing, `session` stays empty and each attribute check below fails.
        const QByteArray cookies = signedIn.header("Set-Cookie");
        QByteArray session;
        for (const QByteArray& cookie : cookies.split('\n'))
            if (cookie.startsWith("kavenori_admin="))
                session = cookie;
        // Secure is expected although the test talks plain HTTP. The later requests still work
        // because AdminClient sends its cookies whatever the scheme.
        for (const QByteArray& attribute :
             {QByteArrayLiteral("HttpOnly"), QByteArrayLiteral("Secure"),
              QByteArrayLiteral("SameSite=Strict"), QByteArrayLiteral("Path=/admin/")})
            QVERIFY2(session.contains(attribute), session.constData());

        const Page catalogue = client.get(QStringLiteral("/admin/catalogue"));
        QCOMPARE(catalogue.status, 200);
        QVERIFY(catalogue.header("Content-Security-Policy").contains("script-src 'self'"));
        QCOMPARE(catalogue.header("X-Frame-Options"), QByteArrayLiteral("DENY"));
        // The English title appears because AdminClient asks for "en" unless told otherwise.
        QVERIFY(catalogue.text().contains(QStringLiteral("Ground coffee 250 g")));
    }

    // Email and password are right, so the made-up `form` value is what the 403 answers. The
    // missing cookie shows that the refusal came before a session was opened.
    void aSignInFormFromElsewhereIsRefused() {
        AdminClient client(_office->origin());
        const Page answer = client.post(QStringLiteral("/admin/login"),
                                        {{QStringLiteral("form"), QStringLiteral("forged")},
                                         {QStringLiteral("email"), _office->email},
                                         {QStringLiteral("password"), _office->password}});
        QCOMPARE(answer.status, 403);
        QVERIFY(!answer.header("Set-Cookie").contains("kavenori_admin="));
    }

    void theAdminAndTheRegistersShareTheSignInThrottle() {
        // The six failures go through the registers' sign-in, and their answers are not looked at.
        // The form then refuses even the right password, which shows that both ways in are counted
        // together.
        for (int attempt = 0; attempt < 6; ++attempt)
            _office->login(_office->email, QStringLiteral("wrong"));
        AdminClient client(_office->origin());
        const Page refused = client.signIn(_office->email, _office->password);
        QCOMPARE(refused.status, 429);
        QVERIFY(!refused.header("Retry-After").isEmpty());
    }

    void formsWithoutTheSessionsTokenAreRefused_data() {
        // Each row names a form that changes something. Signing out is among them, since another
        // site could otherwise end a session.
        QTest::addColumn<QString>("path");
        QTest::addColumn<Fields>("fields");
        QTest::newRow("a product") << QStringLiteral("/admin/catalogue/save")
                                   << productFields(QStringLiteral("Forgé"),
                                                    QStringLiteral("FORGED"), QStringLiteral("1"));
        QTest::newRow("a member") << QStringLiteral("/admin/staff/add")
                                  << Fields{
                                         {QStringLiteral("email"), QStringLiteral("x@example.dz")},
                                         {QStringLiteral("name"), QStringLiteral("X")},
                                         {QStringLiteral("password"), QStringLiteral("12345678")},
                                         {QStringLiteral("role"), QString()}};
        QTest::newRow("a branch") << QStringLiteral("/admin/branches/create")
                                  << Fields{{QStringLiteral("name"), QStringLiteral("Forgée")},
                                            {QStringLiteral("code"), QStringLiteral("FRG")},
                                            {QStringLiteral("register"), QStringLiteral("C")}};
        QTest::newRow("signing out") << QStringLiteral("/admin/logout") << Fields{};
    }

    void formsWithoutTheSessionsTokenAreRefused() {
        QFETCH(QString, path);
        QFETCH(Fields, fields);
        const std::unique_ptr<AdminClient> client = owner();
        // One round sends an empty token and the other a wrong one. Both are given explicitly,
        // because post() would fill in the valid token if the field were left out.
        for (const QString& token : {QString(), QStringLiteral("not-the-token")}) {
            // Appending to a copy keeps a single csrf field in each round.
            Fields forged = fields;
            forged.append({QStringLiteral("csrf"), token});
            QCOMPARE(client->post(path, forged).status, 403);
        }
        const Page audit = client->get(QStringLiteral("/admin/audit"));
        QCOMPARE(audit.status, 200); // still signed in
        // The status alone would not show that nothing was written. ".create" matches such an
        // entry for a product as well as for a branch.
        QVERIFY(!audit.text().contains(QStringLiteral(".create")));
        QVERIFY(!audit.text().contains(QStringLiteral("member.add")));
        // The page may repeat the search word, so the check looks for it at the end of a table
        // cell, as a product found would show it.
        QVERIFY(!client->get(QStringLiteral("/admin/catalogue?q=FORGED"))
                     .text()
                     .contains(QStringLiteral("FORGED</td>")));
    }

    void eachRoleReachesItsPagesOnly_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("reached");
        // The order matters: the catalogue role's row takes the first three entries. A page put
        // before them would change what that role is expected to reach.
        const QStringList everything{
            QStringLiteral("/admin/catalogue"), QStringLiteral("/admin/catalogue/import"),
            QStringLiteral("/admin/stock"),     QStringLiteral("/admin/staff"),
            QStringLiteral("/admin/branches"),  QStringLiteral("/admin/sales"),
            QStringLiteral("/admin/sessions"),  QStringLiteral("/admin/rejected"),
            QStringLiteral("/admin/audit")};
        // A member with an empty role reaches as much as one with "settings".
        QTest::newRow("no role") << QString() << everything;
        QTest::newRow("settings") << QStringLiteral("settings") << everything;
        QTest::newRow("catalogue") << QStringLiteral("catalogue") << everything.mid(0, 3);
        QTest::newRow("cashier") << QStringLiteral("cashier") << QStringList();
    }

    void eachRoleReachesItsPagesOnly() {
        QFETCH(QString, role);
        QFETCH(QStringList, reached);
        const std::unique_ptr<AdminClient> member = memberWithRole(role);
        // These are the pages asked for, while `reached` only sets the expected answer. A page
        // added to the data alone would not be tested, so both lists change together.
        const QStringList pages{
            QStringLiteral("/admin/catalogue"), QStringLiteral("/admin/catalogue/import"),
            QStringLiteral("/admin/stock"),     QStringLiteral("/admin/staff"),
            QStringLiteral("/admin/branches"),  QStringLiteral("/admin/sales"),
            QStringLiteral("/admin/sessions"),  QStringLiteral("/admin/rejected"),
            QStringLiteral("/admin/audit")};
        // A cashier is never signed in: every page sends them to the sign-in form.
        const int refused = reached.isEmpty() ? 303 : 403;
        // For the catalogue role this means 200 on the first three pages and 403 on the other six.
        // For a cashier it means 303 on all nine.
        for (const QString& page : pages)
            QCOMPARE(member->get(page).status, reached.contains(page) ? 200 : refused);
        if (reached.isEmpty())
            return;
        // Refused on the server, whatever the browser is shown.
        const Page added =
            member->post(QStringLiteral("/admin/staff/add"),
                         {{QStringLiteral("email"), QStringLiteral("new@example.dz")},
                          {QStringLiteral("name"), QStringLiteral("Nouveau")},
                          {QStringLiteral("password"), QStringLiteral("12345678")},
                          {QStringLiteral("role"), QString()}});
        // Adding a member follows the same rule as reading the staff page: a redirect for those
        // who reach it, 403 for the others.
        QCOMPARE(added.status, reached.contains(QStringLiteral("/admin/staff")) ? 303 : 403);
    }

    void aCashierCannotSignIn() {
        QString email;
        const std::unique_ptr<AdminClient> cashier =
            memberWithRole(QStringLiteral("cashier"), &email);
        // The helper has already tried to sign in but keeps no answer, so a second client repeats
        // the attempt to look at it. The password is right, hence 403 and not the 401 of a wrong
        // one.
        AdminClient client(_office->origin());
        const Page refused = client.signIn(email, QStringLiteral("mot-de-passe"));
        QCOMPARE(refused.status, 403);
        QVERIFY(refused.text().contains(QStringLiteral("no access to any store")));
    }

    void hostileTitlesShowAsText_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("escaped");
        // The rows try the three ways out of plain text: a tag in an element, a double quote that
        // closes an attribute, and a single quote that does the same.
        QTest::newRow("a script") << QStringLiteral("<script>alert(1)</script>")
                                  << QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;");
        QTest::newRow("out of an attribute")
            << QStringLiteral("\"><img src=x onerror=alert(1)>")
            << QStringLiteral("&quot;&gt;&lt;img src=x onerror=alert(1)&gt;");
        QTest::newRow("an apostrophe") << QStringLiteral("L'eau' onmouseover='x")
                                       << QStringLiteral("L&#39;eau&#39; onmouseover=&#39;x");
    }

    void hostileTitlesShowAsText() {
        QFETCH(QString, title);
        QFETCH(QString, escaped);
        const std::unique_ptr<AdminClient> client = owner();
        const Page saved =
            client->post(QStringLiteral("/admin/catalogue/save"),
                         productFields(title, QStringLiteral("HOSTILE-1"), QStringLiteral("100")));
        QCOMPARE(saved.status, 303);
        // The list shows the title among its text and the form holds it in a field, so both places
        // are covered. The search finds the product by its sku HOSTILE-1, as none of the titles
        // contains that word.
        for (const QString& path :
             {QStringLiteral("/admin/catalogue?q=hostile"),
              QStringLiteral("/admin/catalogue/edit?uuid=") + editedUuid(saved)}) {
            const QString page = client->get(path).text();
            QVERIFY2(page.contains(escaped), qPrintable(path));
            // Finding the escaped form is not enough: the raw title must not stand anywhere else
            // on the page.
            QVERIFY2(!page.contains(title), qPrintable(path));
        }
        // Registers receive the title as it was typed: escaping is the page's business.
        const QString token = _office->signIn();
        const Answer changes =
            _office->get(_office->posPath(QStringLiteral("changes"),
                                          QStringLiteral("branchUuid=") + _office->branch),
                         token);
        // The title is compared as JSON writes it, since a double quote in it becomes \". Wrapping
        // it gives {"t":"..."}; dropping the first five characters and the last one leaves the
        // quoted text alone.
        QVERIFY(QJsonDocument(changes.data())
                    .toJson()
                    .contains(QJsonDocument(QJsonObject{{QStringLiteral("t"), title}})
                                  .toJson(QJsonDocument::Compact)
                                  .mid(5)
                                  .chopped(1)));
    }

    void aPriceChangeReachesRegistersAndIsAudited() {
        const QString token = _office->signIn();
        const QString changes = _office->posPath(QStringLiteral("changes"),
                                                 QStringLiteral("branchUuid=") + _office->branch);
        // The cursor is taken before the change, so that the later request returns only what
        // happened after it.
        const QString cursor =
            _office->get(changes, token).data().value(QStringLiteral("cursor")).toString();

        const std::unique_ptr<AdminClient> client = owner();
        const Page form =
            client->get(QStringLiteral("/admin/catalogue/edit?uuid=") + _office->simpleProduct);
        QCOMPARE(form.status, 200);
        // The form is sent back with the values the page showed, and the price alone differs. "1
        // 300" also checks that a space between thousands is accepted.
        const Page saved =
            client->post(QStringLiteral("/admin/catalogue/save"),
                         {{QStringLiteral("uuid"), _office->simpleProduct},
                          {QStringLiteral("titleFr"), form.field(QStringLiteral("titleFr"))},
                          {QStringLiteral("titleAr"), form.field(QStringLiteral("titleAr"))},
                          {QStringLiteral("titleEn"), form.field(QStringLiteral("titleEn"))},
                          {QStringLiteral("sku"), form.field(QStringLiteral("sku"))},
                          {QStringLiteral("barcode"), form.field(QStringLiteral("barcode"))},
                          {QStringLiteral("price"), QStringLiteral("1 300")},
                          {QStringLiteral("rows"), QStringLiteral("0")}});
        QCOMPARE(saved.status, 303);

        const QJsonArray changed =
            _office->get(changes + QStringLiteral("&cursor=") + cursor, token)
                .data()
                .value(QStringLiteral("products"))
                .toArray();
        // Exactly one product: the seeded ones that were not touched must not come again after the
        // cursor.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().toObject().value(QStringLiteral("price")).toInteger(), 1300);

        // The audit page shows its JSON escaped, hence &quot; in the texts looked for. 450 is the
        // seeded price, and Samia is the name the fixture gives its user.
        const QString audit = client->get(QStringLiteral("/admin/audit")).text();
        QVERIFY(audit.contains(QStringLiteral("product.update")));
        QVERIFY(audit.contains(QStringLiteral("&quot;price&quot;:450")));  // before
        QVERIFY(audit.contains(QStringLiteral("&quot;price&quot;:1300"))); // after
        QVERIFY(audit.contains(QStringLiteral("Samia")));                  // who
    }

    void badProductFieldsAreNamedAndNothingIsWritten_data() {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QString>("problem");
        // Each row has a single bad field, so the problem named on the page can only be about that
        // one.
        QTest::newRow("a price with a decimal comma")
            << productFields(QStringLiteral("Eau"), QStringLiteral("EAU-1"), QStringLiteral("12,5"))
            << QStringLiteral("price-problem");
        // The seeded product has CAF-250, so this row also shows that two skus differing only in
        // case are the same.
        QTest::newRow("a sku another product has")
            << productFields(QStringLiteral("Eau"), QStringLiteral("caf-250"), QStringLiteral("10"))
            << QStringLiteral("sku-problem");
        QTest::newRow("no French title")
            << productFields(QString(), QStringLiteral("EAU-1"), QStringLiteral("10"))
            << QStringLiteral("titleFr-problem");
    }

    void badProductFieldsAreNamedAndNothingIsWritten() {
        QFETCH(Fields, fields);
        QFETCH(QString, problem);
        const std::unique_ptr<AdminClient> client = owner();
        const Page refused = client->post(QStringLiteral("/admin/catalogue/save"), fields);
        // The form comes back with 422 and an element whose id is made of the field's name and
        // "-problem".
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.text().contains(QStringLiteral("id=\"%1\"").arg(problem)));
        // The seeded products leave no product.create in the audit, so an entry found here would
        // come from the refused form.
        QVERIFY(!client->get(QStringLiteral("/admin/audit"))
                     .text()
                     .contains(QStringLiteral("product.create")));
    }

    void importIsPreviewedThenConfirmed() {
        const std::unique_ptr<AdminClient> client = owner();
        client->get(QStringLiteral("/admin/catalogue/import"));
        // The first row is a product with a stock of 3. The second is its variant: it names NEW-1
        // as its parent, has size S and a stock of 2, and leaves title and price empty.
        const QByteArray file = "sku;titleFr;price;stockQuantity;parentSku;size\n"
                                "NEW-1;Nouveau;100;3;;\nNEW-1-S;;;2;NEW-1;S\n";
        const Page preview =
            client->postFile(QStringLiteral("/admin/catalogue/import"),
                             {{QStringLiteral("branch"), _office->branch}}, QStringLiteral("file"),
                             QStringLiteral("nouveaux.csv"), file);
        QCOMPARE(preview.status, 200);
        // The preview must not write anything, so the product's link is still missing from the
        // list.
        QVERIFY(!client->get(QStringLiteral("/admin/catalogue?q=NEW-1"))
                     .text()
                     .contains(QStringLiteral("Nouveau</a>")));
        // The file is not sent again. The token from the preview page tells the server which
        // import is meant, and it is separate from the csrf token that the client adds.
        const Page done =
            client->post(QStringLiteral("/admin/catalogue/import/confirm"),
                         {{QStringLiteral("token"), preview.field(QStringLiteral("token"))}});
        QCOMPARE(done.status, 200);
        QVERIFY(client->get(QStringLiteral("/admin/catalogue?q=NEW-1"))
                    .text()
                    .contains(QStringLiteral("Nouveau</a>")));
        // A confirmation is used once.
        QCOMPARE(client
                     ->post(QStringLiteral("/admin/catalogue/import/confirm"),
                            {{QStringLiteral("token"), preview.field(QStringLiteral("token"))}})
                     .status,
                 410);
        const QString audit = client->get(QStringLiteral("/admin/audit")).text();
        QVERIFY(audit.contains(QStringLiteral("catalogue.import")));
        QVERIFY(audit.contains(QStringLiteral("nouveaux.csv")));

        // The byte E9 is an accented e in Latin-1 but not valid UTF-8 before a semicolon, so the
        // file is refused as a whole.
        const Page refused = client->postFile(QStringLiteral("/admin/catalogue/import"),
                                              {{QStringLiteral("branch"), _office->branch}},
                                              QStringLiteral("file"), QStringLiteral("latin1.csv"),
                                              QByteArray("sku;titleFr;price\nX-1;Caf\xE9;12\n"));
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.text().contains(QStringLiteral("<td class=\"number\">2</td>")));
        // Without a token in the page there is nothing that could be confirmed.
        QVERIFY(refused.field(QStringLiteral("token")).isEmpty());
    }

    void removingAMemberEndsTheirSessions() {
        QString email;
        const std::unique_ptr<AdminClient> member =
            memberWithRole(QStringLiteral("catalogue"), &email);
        // The same person now has two ways in, a register's access token and an admin session.
        // Both are seen working before the removal, so that the refusals afterwards prove
        // something.
        const QString registerToken = _office->login(email, QStringLiteral("mot-de-passe"))
                                          .data()
                                          .value(QStringLiteral("accessToken"))
                                          .toString();
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), registerToken).status,
                 200);
        QCOMPARE(member->get(QStringLiteral("/admin/catalogue")).status, 200);

        const std::unique_ptr<AdminClient> client = owner();
        const Page staff = client->get(QStringLiteral("/admin/staff"));
        // Takes the first user named in a form of the staff page.
        const QString userUuid =
            QRegularExpression(QStringLiteral("name=\"user\" value=\"([0-9a-f-]{36})\""))
                .globalMatch(staff.text())
                .next()
                .captured(1);
        QVERIFY(!userUuid.isEmpty());
        // The first member listed other than the owner is the catalogue member.
        QCOMPARE(
            client
                ->post(QStringLiteral("/admin/staff/remove"), {{QStringLiteral("user"), userUuid}})
                .status,
            303);
        // Both end at once, each in its own manner: the registers' interface answers 401, and the
        // admin redirects to the sign-in form.
        QCOMPARE(_office->get(_office->posPath(QStringLiteral("branches")), registerToken).status,
                 401);
        QCOMPARE(member->get(QStringLiteral("/admin/catalogue")).status, 303);
        QVERIFY(client->get(QStringLiteral("/admin/audit"))
                    .text()
                    .contains(QStringLiteral("member.remove")));
    }

    void sessionsEndWhenIdleOrTooOld() {
        // This test leaves the office aside and drives AdminSessions on a database of its own,
        // with a clock it can move, so hours pass without waiting.
        QTemporaryDir folder;
        Database database;
        QString problem;
        QVERIFY2(database.open(folder.filePath(QStringLiteral("sessions.sqlite")), &problem),
                 qPrintable(problem));
        // The sessions below are opened for user 1, which is the first row of a new table.
        database.insert(QStringLiteral("INSERT INTO users (uuid, email, name, password_hash,"
                                       " password_salt, password_iterations) VALUES (?, 'a@b.dz',"
                                       " 'A', x'00', x'00', 1)"),
                        {QStringLiteral("7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d")});
        constexpr qint64 minute = 60 * 1000;
        qint64 now = 1'000'000 * minute;
        // The limits are in seconds, 30 minutes idle and 12 hours in all, while the clock counts
        // milliseconds. The lambda holds `now` by reference, so each assignment to it moves the
        // sessions' time.
        const AdminSessions sessions(database, {30 * 60, 12 * 3600}, [&now] { return now; });
        const QByteArray token = sessions.open(1, std::nullopt);
        // Sets the clock to a minute counted from the start, not from the previous call. Looking a
        // session up also counts as using it, so the calls must run forward in time.
        const auto at = [&](qint64 minutes) {
            now = 1'000'000 * minute + minutes * minute;
            return sessions.find(token).has_value();
        };
        // Minute 58 is 29 minutes after the use at 29 and still inside the limit. Minute 89 is 31
        // minutes after the use at 58 and outside it.
        QVERIFY(at(29));  // used within the idle time...
        QVERIFY(at(58));  // ...it lives on from its last use
        QVERIFY(!at(89)); // then ends after 30 minutes without a request
        const QByteArray busy = sessions.open(1, std::nullopt);
        // The last call of `at` left the clock at minute 89, so that is when this session was
        // opened. The two numbers have to stay the same.
        const qint64 opened = 89;
        // A use every 20 minutes keeps within the 30 idle ones. The rounds run from minute 109 to
        // 789, the last before the limit at 809.
        for (qint64 minutes = opened + 20; minutes < opened + 12 * 60; minutes += 20) {
            now = 1'000'000 * minute + minutes * minute;
            QVERIFY(sessions.find(busy));
        }
        // Minute 810 is one past twelve hours but only 21 after the last use, so the idle limit
        // cannot be what ends the session.
        now = 1'000'000 * minute + (opened + 12 * 60 + 1) * minute;
        QVERIFY(!sessions.find(busy)); // however busy, twelve hours at most
    }
};

// Runs the tests with a QCoreApplication: the network requests need its event loop, and no display
// is needed.
QTEST_GUILESS_MAIN(TestBackofficeAdmin)
#include "test_backoffice_admin.moc"
