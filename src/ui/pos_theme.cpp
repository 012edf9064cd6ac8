#include "pos_theme.h"

#include "pos_colors.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>

namespace kavenori {

namespace {

const QString latinFamily = QStringLiteral("Quicksand");
const QString fallbackFamily = QStringLiteral("Cairo");

// The family name under which the bundled Quicksand files registered: they call
// themselves "Quicksand Light". "Quicksand" is made to answer to it too.
QString& registeredLatinFamily() {
    static QString family = latinFamily;
    return family;
}

void loadBundledFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    QDirIterator files(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")});
    while (files.hasNext()) {
        const int id = QFontDatabase::addApplicationFont(files.next());
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (family != latinFamily && family.startsWith(latinFamily) &&
                !family.contains(QStringLiteral("SemiBold"))) {
                registeredLatinFamily() = family;
                QFont::insertSubstitution(latinFamily, family);
            }
        }
    }
}

QString styleSheet() {
    return QStringLiteral(R"(
QWidget#posScreen { background: #F5F8FC; }
QFrame[card="true"] { background: white; border: 1px solid #E6EDF4; border-radius: 18px; }
QLineEdit { background: white; border: 1px solid #94A3B8; border-radius: 12px; padding: 9px 12px; }
QLineEdit:focus { border: 2px solid #20C0F1; padding: 8px 11px; }
QLineEdit:disabled { border: 1px solid #CBD5E1; }
QLineEdit[error="true"] { border: 1px solid #DC2626; }
QLineEdit[error="true"]:focus { border: 2px solid #DC2626; padding: 8px 11px; }
QPushButton { border-radius: 12px; padding: 8px 16px; font-weight: 700; }
QPushButton[kind="primary"] { background: #0B61AB; color: white; border: none; }
QPushButton[kind="primary"]:disabled { background: #CBD5E1; color: #F5F8FC; }
QPushButton[kind="outlined"] { background: white; color: #0B61AB; border: 1px solid #0B61AB; }
QPushButton[kind="outlined"]:disabled { color: #94A3B8; border: 1px solid #CBD5E1; }
QPushButton[kind="text"] { background: transparent; color: #0B61AB; border: none; }
QPushButton:focus { outline: none; border: 2px solid #20C0F1; }
QTableView#catalogueGrid { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: #CBD5E1; border-radius: 3px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");
}

} // namespace

PosTheme buildPosTheme() {
    loadBundledFonts();
    PosTheme theme;
    QPalette& palette = theme.palette;
    palette.setColor(QPalette::Window, colors::background);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, colors::paleBlue);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::Highlight, colors::primary);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, colors::primary);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::ButtonText, colors::text);
    palette.setColor(QPalette::PlaceholderText, colors::greyText);

    theme.font = QFont(registeredLatinFamily());
    theme.font.setPixelSize(14);
    theme.font.setFamilies({registeredLatinFamily(), fallbackFamily});
    theme.font.setWeight(QFont::Normal);
    theme.styleSheet = styleSheet();
    return theme;
}

void applyPosTheme(QApplication& application) {
    const PosTheme theme = buildPosTheme();
    application.setPalette(theme.palette);
    application.setFont(theme.font);
    application.setStyleSheet(theme.styleSheet);
}

} // namespace kavenori
