// Keys as the X server delivers them: the register's window on an X server of its
// own, the keys sent through XTest by xdotool. A scanner's burst (keys 5 ms apart)
// goes to the scan wherever the focus is (a button of the cart, a cart line, the
// search field), and nothing of it reaches the focused control; a person's typing
// reaches the field. Run under tests/support/with-xvfb.sh.

#include "selling_screen.h"

#include "core/wait_for.h"
#include "ui/cart_line_row.h"
#include "ui/pos_theme.h"
#include "ui/scanner_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

// The barcode of "Café moulu 250 g" (p-1), as xdotool names its keys.
const QString barcode = QStringLiteral("6130000000011");

// Records the time stamp of each key press the X server sends the window.
class KeyClock : public QObject {
public:
    KeyClock() { qApp->installEventFilter(this); }
    ~KeyClock() override { qApp->removeEventFilter(this); }
    QList<quint64> stamps;

    // The longest time between two keys, by the X server's clock.
    quint64 longestGap() const {
        quint64 longest = 0;
        for (qsizetype i = 1; i < stamps.size(); ++i)
            longest = std::max(longest, stamps.at(i) - stamps.at(i - 1));
        return longest;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each key comes to the window once, then to the focused widget.
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            stamps.append(static_cast<QKeyEvent*>(event)->timestamp());
        return false;
    }
};

// Sends the keys through XTest, `delayMs` apart, and waits until xdotool is done.
bool pressKeys(const QStringList& keys, int delayMs) {
    QProcess xdotool;
    QSignalSpy finished(&xdotool, &QProcess::finished);
    xdotool.start(
        QStringLiteral("xdotool"),
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} +
            keys);
    return finished.wait(20000) && xdotool.exitCode() == 0;
}

// The keys that type a text, then Return.
QStringList keysOf(const QString& text) {
    QStringList keys;
    for (const QChar c : text)
        keys.append(c);
    keys.append(QStringLiteral("Return"));
    return keys;
}

} // namespace

class TestScannerRealKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyPosTheme(*qApp); }

    void aBurstGoesToTheScanWhereverTheFocusIs_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the cart's \"Vider le panier\" button") << QStringLiteral("clear");
        QTest::newRow("a cart line's quantity button") << QStringLiteral("line");
        QTest::newRow("the search field") << QStringLiteral("search");
    }

    void aBurstGoesToTheScanWhereverTheFocusIs() {
        QFETCH(QString, focus);
        // A machine busy enough to hold xdotool back between two keys sends no
        // scanner's burst: the burst is sent again on a new screen.
        for (int attempt = 1;; ++attempt) {
            SellingScreen screen;
            PosHomeState& state = screen.state();
            waitForTask(state._addProduct(smallCatalogue().at(1).toObject()));
            QTRY_COMPARE(cartKeys(state), QStringList{QStringLiteral("p-2:x1")});
            QLineEdit* search = screen.selling()->catalogue()->searchField();
            QWidget* target = search;
            if (focus == QStringLiteral("clear"))
                target = screen.cart()->clearButton();
            else if (focus == QStringLiteral("line"))
                target = screen.cart()->lineRows().first()->increaseButton();
            screen.home->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(screen.home.get()));
            target->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), target);
            QSignalSpy typed(search, &QLineEdit::textEdited);

            KeyClock clock;
            QVERIFY(pressKeys(keysOf(barcode), 5));
            QTRY_COMPARE(clock.stamps.size(), barcode.size() + 1);
            if (clock.longestGap() > quint64(ScannerInput::maxGapMs)) {
                qWarning("attempt %d: keys %llu ms apart, not a burst", attempt,
                         clock.longestGap());
                if (attempt == 5)
                    QSKIP("the machine is too busy to send keys at a scanner's pace");
                continue;
            }

            // The product is added once; the cart is neither emptied nor its line's
            // quantity raised, and nothing was typed into the search field.
            QTRY_COMPARE(cartKeys(state),
                         (QStringList{QStringLiteral("p-2:x1"), QStringLiteral("p-1:x1")}));
            QTRY_COMPARE(QApplication::focusWidget(), search);
            QCOMPARE(search->text(), QString());
            QCOMPARE(typed.size(), 0);
            return;
        }
    }

    // Keys typed at a person's pace reach the search field, each once and in
    // order, and Enter runs the field's own scan.
    void aPersonsTypingReachesTheField() {
        SellingScreen screen;
        QLineEdit* search = screen.selling()->catalogue()->searchField();
        screen.home->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen.home.get()));
        search->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), search);
        QSignalSpy typed(search, &QLineEdit::textEdited);
        QStringList keys = keysOf(QStringLiteral("caf"));
        keys.removeLast(); // no Return yet
        QVERIFY(pressKeys(keys, 120));
        QTRY_COMPARE(search->text(), QStringLiteral("caf"));
        QCOMPARE(typed.size(), 3);
        QVERIFY(screen.state().cart().isEmpty());
        QVERIFY(pressKeys({QStringLiteral("minus"), QStringLiteral("2"), QStringLiteral("5"),
                           QStringLiteral("0"), QStringLiteral("Return")},
                          120));
        QTRY_COMPARE(cartKeys(screen.state()), QStringList{QStringLiteral("p-1:x1")});
    }
};

QTEST_MAIN(TestScannerRealKeys)
#include "test_scanner_real_keys.moc"
