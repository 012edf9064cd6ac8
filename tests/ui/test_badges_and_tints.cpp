// The header's status pill and pending chip have rounded ends in every language,
// and the icons drawn without a tint keep their own colours.

#include "support/memory_stores.h"
#include "support/screen_services.h"

#include "ui/header_bar.h"
#include "ui/lock_view.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"
#include "ui/sign_in_view.h"

#include "app/pos_home_state.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// A screen's state with one operation waiting, offline.
struct WaitingState {
    TestStores stores;
    std::unique_ptr<PosHomeState> state;

    explicit WaitingState(const QString& language) {
        stores.seedJson(QStringLiteral("pos_outbox"),
                        QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("op-1")}}});
        state = std::make_unique<PosHomeState>(QStringLiteral("http://127.0.0.1:9/api/v1"),
                                               screenServices(stores));
        state->setLanguage(language);
        state->start();
    }
};

// True when every solid pixel of the icon is near black, the colour its file draws in.
bool inItsOwnColours(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 220)
                continue;
            if (pixel.value() > 60)
                return false;
            ++solid;
        }
    }
    return solid > 10;
}

} // namespace

class TestBadgesAndTints : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void thePillAndTheChipHaveRoundedEnds_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("fr") << QStringLiteral("fr");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void thePillAndTheChipHaveRoundedEnds() {
        QFETCH(QString, language);
        WaitingState waiting(language);
        QTRY_COMPARE(waiting.state->pendingCount(), 1);
        HeaderBar header(*waiting.state);
        header.setLayoutDirection(waiting.state->_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
        header.resize(1100, HeaderBar::height);
        header.refresh();
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        const QImage image = header.grab().toImage();
        const QColor white(Qt::white);
        for (const char* name : {"statusPill", "pendingChip"}) {
            const QWidget* badge = header.findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY(badge && badge->isVisible());
            const QRect box = badge->geometry();
            QVERIFY2(box.height() < 60, name); // so the radius of 30 has to give way
            // Each corner is the header's white; the middle of each end is the badge.
            for (const QPoint& corner :
                 {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
                QVERIFY2(image.pixelColor(corner) == white, name);
            for (const int x : {box.left() + 1, box.right() - 1})
                QVERIFY2(image.pixelColor(x, box.center().y()) != white, name);
        }
    }

    void untintedIconsKeepTheirOwnColours() {
        WaitingState waiting(QStringLiteral("fr"));
        QTRY_COMPARE(waiting.state->pendingCount(), 1);
        HeaderBar header(*waiting.state);
        const auto* chipIcon =
            header.findChild<QWidget*>(QStringLiteral("pendingChip"))->findChild<PosIconView*>();
        QVERIFY(chipIcon);
        QVERIFY(inItsOwnColours(chipIcon->icon().pixmap(2.0))); // thin strokes: drawn large

        SignInView signIn(*waiting.state);
        for (const QLineEdit* field : {signIn.emailField(), signIn.passwordField()})
            QVERIFY(inItsOwnColours(field->actions().first()->icon().pixmap(24)));

        LockView lock(*waiting.state);
        QVERIFY(inItsOwnColours(lock.unlockButton()->icon().pixmap(24)));

        // A tinted one is not: the test tells them apart.
        QVERIFY(!inItsOwnColours(header.optionsButton()->icon().pixmap(24)));
    }
};

QTEST_MAIN(TestBadgesAndTints)
#include "test_badges_and_tints.moc"
