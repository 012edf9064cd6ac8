/*
 * Checks how KavenoriPosAppState loads, changes and saves the language, using test stores in place
 * of real ones. Each test makes its own TestStores, prepares them before the root exists, then
 * drives the root through start() or _setLocale(). Reads and writes finish asynchronously, so the
 * tests wait for writes and poll with QTRY_COMPARE.
 */
#include "support/memory_stores.h"

#include "app/kavenori_pos_app_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

class TestAppRootState : public QObject {
    Q_OBJECT

private slots:
    void theSavedLanguageComesBackAfterStart_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("language");
        QTest::newRow("nothing stored") << QByteArray() << QStringLiteral("fr");
        QTest::newRow("arabic") << QByteArray("ar") << QStringLiteral("ar");
        // The root hands back a stored code as it is, so "de" is expected and not a fall back to
        // "fr".
        QTest::newRow("a code the register does not supply")
            << QByteArray("de") << QStringLiteral("de");
    }

    void theSavedLanguageComesBackAfterStart() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, language);
        TestStores stores;
        // An empty row leaves the key absent instead of storing an empty text under it.
        if (!stored.isEmpty())
            stores.seedText(QStringLiteral("pos_locale"), stored);
        KavenoriPosAppState root(stores.stores.preferences);
        // Even with "ar" stored, the language is "fr" until start() is called.
        QCOMPARE(root.locale(), QStringLiteral("fr"));
        root.start();
        // The read may finish before the coroutine awaits it, so the language can change
        // inside start() as well as later.
        QTRY_COMPARE(root.locale(), language);
    }

    void aChosenLanguageShowsAtOnceAndIsSaved() {
        TestStores stores;
        KavenoriPosAppState root(stores.stores.preferences);
        QSignalSpy changed(&root, &KavenoriPosAppState::localeChanged);
        root._setLocale(QStringLiteral("en"));
        // Checked without waiting: the change must be signalled once, inside _setLocale() itself.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(root.locale(), QStringLiteral("en"));
        stores.stores.preferences->waitForWrites();
        QTRY_COMPARE(stores.stored(QStringLiteral("pos_locale")), StoredValue::ofText("en"));

        // A second root on the same preferences stands for the next run of the application.
        KavenoriPosAppState restarted(stores.stores.preferences);
        QSignalSpy restored(&restarted, &KavenoriPosAppState::localeChanged);
        restarted.start();
        QTRY_COMPARE(restarted.locale(), QStringLiteral("en"));
    }

    void aChoiceMadeBeforeTheSavedLanguageArrivesStands() {
        TestStores stores;
        stores.seedText(QStringLiteral("pos_locale"), "ar");
        KavenoriPosAppState root(stores.stores.preferences);
        root.start();
        // Called with no return to the event loop after start(), so a saved "ar" that arrives late
        // must not replace "en".
        root._setLocale(QStringLiteral("en"));
        stores.stores.preferences->waitForWrites();
        QTRY_COMPARE(stores.stored(QStringLiteral("pos_locale")), StoredValue::ofText("en"));
        QCOMPARE(root.locale(), QStringLiteral("en"));
    }

    void aFailingStoreNeverStopsTheLanguage() {
        TestStores stores;
        // Set before the root is made, so the read in start() fails as well as the later save.
        stores.preferencesBackend->setFailing(true);
        KavenoriPosAppState root(stores.stores.preferences);
        root.start();
        stores.stores.preferences->waitForWrites();
        // Lets any pending continuation run first. "fr" is also the initial value, so a polling
        // compare would pass at once and prove nothing.
        QCoreApplication::processEvents();
        QCOMPARE(root.locale(), QStringLiteral("fr"));
        root._setLocale(QStringLiteral("ar")); // the failed save is not reported
        stores.stores.preferences->waitForWrites();
        QCoreApplication::processEvents();
        QCOMPARE(root.locale(), QStringLiteral("ar"));
    }
};

QTEST_GUILESS_MAIN(TestAppRootState)
#include "test_app_root_state.moc"
