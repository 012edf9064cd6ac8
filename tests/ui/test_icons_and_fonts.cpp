/*
 * Checks icons, fonts, stylesheet colours and the logo by what Qt loads or draws: pixmaps are
 * turned into images and read pixel by pixel, and fonts are looked up as Qt resolves them.
 * initTestCase runs first and prepares the application once, with the theme that the font and
 * colour tests rely on and the icon accessibility that the tree test relies on. Beyond that set-up
 * the tests share no data, so each can run alone.
 */
#include "ui/pos_colors.h"
#include "ui/pos_icon.h"
#include "ui/pos_theme.h"
#include "ui/widgets_util.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include <memory>

using namespace kavenori;

class TestIconsAndFonts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        applyPosTheme(*qApp);
        installIconAccessibility();
    }

    void everyIconHasItsResource() {
        // The count is fixed, so adding or removing an icon means changing it here; the loop then
        // covers the new list by itself.
        QCOMPARE(std::size(allHeroicons), size_t(19));
        for (const KavenoriHeroicon icon : allHeroicons) {
            const QString path = heroiconResourcePath(icon);
            QVERIFY2(path.startsWith(QStringLiteral(":/assets/icons/heroicons/")),
                     qPrintable(path));
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY(!PosIcon({icon, 24, std::nullopt}).pixmap().toImage().isNull());
        }
        QCOMPARE(heroiconFileName(KavenoriHeroicon::cloudArrowDown),
                 QStringLiteral("cloud-arrow-down"));
        QCOMPARE(heroiconFileName(KavenoriHeroicon::exclamationTriangle),
                 QStringLiteral("exclamation-triangle"));
    }

    void aTintedIconShowsOnlyItsTint() {
        const QColor tint(0x21, 0x87, 0x5A);
        const QImage image =
            PosIcon{KavenoriHeroicon::cloud, 17, tint}.pixmap(2.0).toImage().convertToFormat(
                QImage::Format_ARGB32);
        // 17 logical pixels at a ratio of 2 make 34 physical ones.
        QCOMPARE(image.size(), QSize(34, 34));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // A fully transparent pixel has no visible colour to compare.
                if (pixel.alpha() == 0)
                    continue;
                // An opaque pixel must match exactly. At alpha 51 each channel may differ by 255 /
                // 51 + 1 = 6, and at alpha 1 by 256, which accepts any colour.
                ++painted;
                // Faint edge pixels lose precision to premultiplied alpha.
                const int tolerance = pixel.alpha() == 255 ? 0 : 255 / pixel.alpha() + 1;
                QVERIFY(qAbs(pixel.red() - tint.red()) <= tolerance);
                QVERIFY(qAbs(pixel.green() - tint.green()) <= tolerance);
                QVERIFY(qAbs(pixel.blue() - tint.blue()) <= tolerance);
            }
        }
        // An empty image would pass the loop without one comparison, so some pixels must have been
        // drawn.
        QVERIFY(painted > 20);
    }

    void anUntintedIconKeepsItsOwnColours() {
        const QImage image =
            PosIcon{KavenoriHeroicon::trash, 24, std::nullopt}.pixmap().toImage().convertToFormat(
                QImage::Format_ARGB32);
        bool dark = false;
        // One nearly opaque pixel whose strongest channel is below 60 is enough, and both loops
        // stop there.
        for (int y = 0; y < image.height() && !dark; ++y)
            for (int x = 0; x < image.width() && !dark; ++x)
                dark = image.pixelColor(x, y).alpha() > 200 && image.pixelColor(x, y).value() < 60;
        QVERIFY(dark);
    }

    void theSameIconDrawsAtEverySize() {
        for (const int size : {24, 42}) {
            // The size is converted explicitly because braces refuse to narrow an int to a qreal.
            const QImage image =
                PosIcon{KavenoriHeroicon::lockClosed, qreal(size), Qt::black}.pixmap().toImage();
            QCOMPARE(image.size(), QSize(size, size));
        }
    }

    void iconsStayOutOfTheAccessibilityTree() {
        PosIconView view({KavenoriHeroicon::lockClosed, 42, std::nullopt});
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QVERIFY(accessible->state().invisible);
        QVERIFY(accessible->text(QAccessible::Name).isEmpty());
    }

    // The stylesheet names only colours of the palette, and a widget takes its
    // colour by the property it sets.
    void stylesheetColoursComeFromThePalette_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("muted") << QStringLiteral("muted") << colors::greyText;
        QTest::newRow("error") << QStringLiteral("error") << colors::error;
        QTest::newRow("primary") << QStringLiteral("primary") << colors::primary;
    }

    void stylesheetColoursComeFromThePalette() {
        QFETCH(QString, tone);
        QFETCH(QColor, colour);
        QVERIFY(!buildPosTheme().styleSheet.contains(QLatin1Char('@')));
        std::unique_ptr<QLabel> label(ui::label(QStringLiteral("x"), 12, QFont::Normal, tone));
        // Stylesheet colours reach a widget when it is polished, usually on first show. This label
        // is never shown, so without this call its palette would not yet have the tone's colour.
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    }

    void quicksandWithCairoForArabic() {
        const PosTheme theme = buildPosTheme();
        // QFontInfo tells which font was really matched, while QFont only repeats the family asked
        // for; a font that failed to load would show up here as another family.
        QVERIFY(QFontInfo(theme.font).family().startsWith(QStringLiteral("Quicksand")));
        QVERIFY(QFontInfo(QFont(QStringLiteral("Quicksand")))
                    .family()
                    .startsWith(QStringLiteral("Quicksand")));
        // Second in the list, so it is tried for characters that the first family lacks.
        QCOMPARE(theme.font.families().value(1), QStringLiteral("Cairo"));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Cairo")));
        const QFontMetrics cairo(QFont(QStringLiteral("Cairo")));
        // Arabic letters, an accented one, a Latin one and a digit: the font must have them all
        // for mixed text.
        for (const char16_t c : {u'ا', u'ق', u'ة', u'é', u'A', u'1'})
            QVERIFY2(cairo.inFont(QChar(c)), qPrintable(QString(QChar(c))));
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Cairo"))).family(), QStringLiteral("Cairo"));
    }

    void theLogoFallsBackToItsName() {
        QLabel* shown = ui::logo(138, 0, 22);
        QVERIFY(!shown->pixmap().isNull());
        QCOMPARE(shown->width(), 138);
        // The resource path does not exist, which forces the text in place of the picture.
        QLabel* missing = ui::logo(138, 0, 22, nullptr, QStringLiteral(":/assets/brand/none.png"));
        QCOMPARE(missing->text(), QStringLiteral("kavenori"));
        QCOMPARE(missing->font().weight(), QFont::ExtraBold);
        // No parent is given to either label, so the test deletes them itself.
        delete shown;
        delete missing;
    }
};

QTEST_MAIN(TestIconsAndFonts)
#include "test_icons_and_fonts.moc"
