// Texts from the back office (product titles, branch names) are shown as they are typed:
// a title that looks like markup is drawn with its tags, never read as markup.

#include "ui/dialogs/variant_dialog.h"
#include "ui/widgets_util.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace kavenori;

namespace {

const QString hostile = QStringLiteral("<b>Robe</b><img src=x>");

// Wide enough for the tags themselves: a label that read them as markup would show only
// "Robe" (and ask for an image).
bool drawsTheTags(const QLabel& label) {
    return label.sizeHint().width() >=
           label.fontMetrics().horizontalAdvance(QStringLiteral("<b>Robe</b>"));
}

} // namespace

class TestHostileTexts : public QObject {
    Q_OBJECT

private slots:
    void labelsDrawTextsAsTyped() {
        const std::unique_ptr<QLabel> label(
            ui::label(hostile, 14, QFont::Bold, QString(), nullptr));
        QVERIFY(drawsTheTags(*label));
    }

    void theVariantChoiceShowsTheTitleAsTyped() {
        QWidget screen;
        screen.resize(800, 600);
        auto* content = new QWidget(&screen);
        content->resize(800, 600);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto choice =
            chooseVariantOver(&screen, content, VariantChoice{hostile, {QStringLiteral("M")}});
        QLabel* title = nullptr;
        QTRY_VERIFY([&] {
            for (QLabel* label : screen.findChildren<QLabel*>())
                if (label->text() == hostile)
                    title = label;
            return title != nullptr;
        }());
        QVERIFY(drawsTheTags(*title));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
};

QTEST_MAIN(TestHostileTexts)
#include "test_hostile_texts.moc"
