// The application root at start: its first frame is the French sign-in screen,
// then the saved language and the stored sign-in come in, and the views they
// call for are built then and shown right.

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"

#include "ui/kavenori_pos_app.h"
#include "ui/lock_view.h"
#include "ui/pos_button.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/sign_in_view.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

const QString offline = QStringLiteral("http://127.0.0.1:9/api/v1");

// Notes the screen's language and view when the window paints for the first time.
class FirstPaintWitness final : public QObject {
public:
    explicit FirstPaintWitness(KavenoriPosApp& root) : _root(root) {
        // A filter sees the paint event before the window handles it, so the notes describe the
        // screen as its first frame is about to be drawn.
        root.installEventFilter(this);
    }
    bool painted = false;
    QString language;
    QWidget* view = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the first paint is noted: once the flag is set, later frames cannot overwrite the
        // language and view.
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            language = _root.home().state().language();
            view = _root.home().currentView();
        }
        // The event is passed on, so the window still paints as it would without the witness.
        return QObject::eventFilter(watched, event);
    }

private:
    // Held by reference, so the root must outlive the witness; the test declares the witness after
    // it.
    KavenoriPosApp& _root;
};

} // namespace

class TestAppRoot : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void theSavedLanguageComesAfterTheFirstFrame_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("signIn");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // With nothing stored, the screen has to stay in the French of its first frame.
        QTest::newRow("nothing stored") << QByteArray() << "fr"
                                        << "Se connecter" << Qt::LeftToRight;
        QTest::newRow("Arabic") << QByteArray("ar") << "ar"
                                << "تسجيل الدخول" << Qt::RightToLeft;
        QTest::newRow("English") << QByteArray("en") << "en"
                                 << "Sign in" << Qt::LeftToRight;
    }

    void theSavedLanguageComesAfterTheFirstFrame() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, language);
        QFETCH(QString, signIn);
        QFETCH(Qt::LayoutDirection, direction);
        // Declared before the root, so it is destroyed after it.
        TestStores stores;
        // An empty value means that the key is not written at all, rather than written with empty
        // text.
        if (!stored.isEmpty())
            stores.seedText(QStringLiteral("pos_locale"), stored);
        KavenoriPosApp root(offline, screenServices(stores));
        // Installed before show(), or the first paint could pass unseen.
        FirstPaintWitness firstFrame(root);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY_WITH_TIMEOUT(firstFrame.painted, 10000);
        // Compares what the witness noted, not the live state, which may have moved on to the
        // saved language by now.
        QCOMPARE(firstFrame.language, QStringLiteral("fr"));
        QCOMPARE(firstFrame.view, root.home().signInView());

        // The saved language comes in while the event loop runs, so this polls for up to 10
        // seconds. The checks after it look only once: direction and button text must already have
        // changed when the language reads as new.
        QTRY_COMPARE_WITH_TIMEOUT(root.home().state().language(), language, 10000);
        QCOMPARE(QApplication::layoutDirection(), direction);
        QCOMPARE(root.home().signInView()->signInButton()->text(), signIn);
        QVERIFY(root.home().signInView()->isVisible());
    }

    // A stored sign-in with its PIN: the lock screen, which the first frame did not
    // need, is built when the stored state arrives and shows in the saved language.
    void theStoredSignInBringsTheLockScreenInTheSavedLanguage() {
        TestStores stores;
        stores.seedText(QStringLiteral("pos_locale"), "ar");
        stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
        stores.secure->values.insert(QStringLiteral("pos_access_token"), QStringLiteral("token"));
        stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"), QStringLiteral("0123"));
        stores.seedBoolean(QStringLiteral("pos_activated"), true);
        KavenoriPosApp root(offline, screenServices(stores));
        // No lock screen exists before the window shows, so the one found later was built after
        // this point.
        QVERIFY(!root.findChild<LockView*>());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));

        // The waits follow the steps one by one: the view exists, it becomes the current one, and
        // the language is the saved one. A timeout therefore tells which step did not come.
        QTRY_VERIFY_WITH_TIMEOUT(root.findChild<LockView*>(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(root.home().currentView(), root.home().lockView(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(root.home().state().language(), QStringLiteral("ar"), 10000);
        QVERIFY(root.home().lockView()->isVisible());
        QCOMPARE(root.home().lockView()->unlockButton()->text(), QStringLiteral("فتح نقطة البيع"));
        // The language and the sign-in both arrive after the start; together they must still leave
        // a single lock screen.
        QCOMPARE(root.findChildren<LockView*>().size(), 1);
    }
};

QTEST_MAIN(TestAppRoot)
#include "test_app_root.moc"
