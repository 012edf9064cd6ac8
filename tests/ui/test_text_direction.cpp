// A server's message keeps its own direction in the Arabic view: a French
// sentence still ends with its full stop on the right, whether it stands alone
// (the sign-in error line, a message) or inside an Arabic sentence (an alert).

#include "support/catalogue_fixtures.h"
#include "support/memory_stores.h"
#include "support/screen_services.h"
#include "support/scripted_server.h"

#include "ui/pos_button.h"
#include "ui/pos_home.h"
#include "ui/pos_theme.h"
#include "ui/sign_in_view.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

const QString frenchMessage = QStringLiteral("Vente inconnue.");

// True when the leftmost mark of a one-line label is a full stop: the lowest
// marks only, no letter reaching up to the top of the text.
bool fullStopOnTheLeft(QWidget* label) {
    const QImage image = label->grab().toImage();
    const QColor background = image.pixelColor(2, image.height() / 2);
    const auto inked = [&](int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return std::abs(pixel.red() - background.red()) +
                   std::abs(pixel.green() - background.green()) +
                   std::abs(pixel.blue() - background.blue()) >
               200;
    };
    int left = -1;
    int top = image.height();
    int bottom = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (!inked(x, y))
                continue;
            if (left < 0)
                left = x;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    int leftTop = image.height();
    for (int x = left; x >= 0 && x <= left + 1; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (inked(x, y))
                leftTop = std::min(leftTop, y);
        }
    }
    return left >= 0 && leftTop > (top + bottom) / 2;
}

// Answers a register that loads its branch, then passes with nothing new; the
// sign-in is refused with a French message.
std::optional<ScriptedAnswer> officeInFrench(const RecordedRequest& request) {
    if (request.path.endsWith(QStringLiteral("/auth/login")))
        return ScriptedAnswer::json(401, {{QStringLiteral("message"), frenchMessage}});
    if (request.path.endsWith(QStringLiteral("/pos/branches")))
        return ScriptedAnswer::data(
            {{QStringLiteral("branches"),
              QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}}}}});
    if (request.path.endsWith(QStringLiteral("/pos/bootstrap")))
        return ScriptedAnswer::data(
            {{QStringLiteral("products"), smallCatalogue()},
             {QStringLiteral("branch"),
              QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}}},
             {QStringLiteral("register"),
              QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}}}});
    if (request.path.endsWith(QStringLiteral("/pos/operations")))
        return ScriptedAnswer::data({{QStringLiteral("results"), QJsonArray()}});
    return ScriptedAnswer::data({});
}

// The screen in Arabic, as the application root sets it.
struct ArabicScreen {
    ScriptedServer server{officeInFrench};
    TestStores stores;
    std::unique_ptr<PosHome> home;

    void show() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        home = std::make_unique<PosHome>(server.baseUrl(), screenServices(stores));
        home->setLocale(QStringLiteral("ar"));
        home->resize(1200, 800);
        home->show();
        QVERIFY(QTest::qWaitForWindowExposed(home.get()));
    }

    ~ArabicScreen() { QApplication::setLayoutDirection(Qt::LeftToRight); }

    QLabel* toast() const { return home->findChild<QLabel*>(QStringLiteral("messageToast")); }
};

} // namespace

class TestTextDirection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void theSignInErrorKeepsItsDirection() {
        ArabicScreen screen;
        screen.show();
        SignInView* view = screen.home->signInView();
        QTest::keyClicks(view->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(view->signInButton(), Qt::LeftButton);
        QTRY_VERIFY(view->errorLine()->isVisible());
        QCOMPARE(view->errorLine()->text(), frenchMessage);
        QVERIFY(!fullStopOnTheLeft(view->errorLine()));
    }

    void aServerMessageKeepsItsDirection_data() {
        QTest::addColumn<bool>("insideAnAlert");
        QTest::newRow("a message of its own") << false;
        QTest::newRow("inside an Arabic alert") << true;
    }

    void aServerMessageKeepsItsDirection() {
        QFETCH(bool, insideAnAlert);
        ArabicScreen screen;
        if (insideAnAlert) {
            // A register that loads its branch and passes at once, with an alert
            // waiting from an earlier upload.
            screen.stores.seedJson(QStringLiteral("pos_identity"), identityRecord());
            screen.stores.secure->values.insert(QStringLiteral("pos_access_token"),
                                                QStringLiteral("token"));
            screen.stores.secure->values.insert(QStringLiteral("pos_offline_pin_u-1"),
                                                QStringLiteral("1234"));
            screen.stores.seedBoolean(QStringLiteral("pos_activated"), true);
            screen.stores.seedJson(
                QStringLiteral("pos_sync_alerts"),
                QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")},
                                       {QStringLiteral("status"), QStringLiteral("rejected")},
                                       {QStringLiteral("message"), frenchMessage},
                                       {QStringLiteral("saleNumber"), QJsonValue()}}});
        }
        screen.show();
        if (!insideAnAlert)
            screen.home->state()._message(frenchMessage);
        QTRY_VERIFY(screen.toast()->isVisible());
        QVERIFY(screen.toast()->text().contains(frenchMessage));
        QVERIFY2(!fullStopOnTheLeft(screen.toast()), qPrintable(screen.toast()->text()));
    }
};

QTEST_MAIN(TestTextDirection)
#include "test_text_direction.moc"
