/*
 * Builds the application's look in three parts, palette, font and stylesheet, and applies them
 * together. The bundled fonts are loaded first, because the family name they register under
 * decides what the theme font asks for. The stylesheet comes from one template whose "@name" marks
 * are replaced by hex colours from colors::named. The template sets no font family, so widgets
 * take theirs from the application font.
 */
#include "pos_theme.h"

#include "pos_colors.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>

namespace kavenori {

namespace {

const QString latinFamily = QStringLiteral("Quicksand");
const QString fallbackFamily = QStringLiteral("Cairo");

// The family name under which the bundled Quicksand files registered: they call
// themselves "Quicksand Light". "Quicksand" is made to answer to it too.
QString& registeredLatinFamily() {
    // Starts as the plain name and stays so unless loadBundledFonts() meets a variant name.
    // Returned by reference so that the loader can overwrite it.
    static QString family = latinFamily;
    return family;
}

void loadBundledFonts() {
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the work starts, so the fonts are registered at most once however often a theme
    // is built; a file that failed to load is not tried again.
    loaded = true;
    // Without an iterator flag for subdirectories, only files directly in this folder are found.
    QDirIterator files(QStringLiteral(":/assets/fonts"), {QStringLiteral("*.ttf")});
    while (files.hasNext()) {
        // A file that cannot be loaded gives -1, for which the family list is empty, so the inner
        // loop passes over it.
        const int id = QFontDatabase::addApplicationFont(files.next());
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            // "Quicksand Light" passes. "Quicksand" itself needs no alias, "Cairo" has another
            // prefix, and a SemiBold family is kept out so that it does not become the base
            // family. If several names pass, the last one found is kept.
            if (family != latinFamily && family.startsWith(latinFamily) &&
                !family.contains(QStringLiteral("SemiBold"))) {
                registeredLatinFamily() = family;
                // For fonts created elsewhere with the plain name; the theme font below uses the
                // registered name directly.
                QFont::insertSubstitution(latinFamily, family);
            }
        }
    }
}

// The whole screen's stylesheet. Widgets choose a rule by object name or by a
// property ("kind", "tone", "divider", "field", "state"); "@name" is a colour of the palette.
const QString styleTemplate = QStringLiteral(R"(
QWidget#posScreen { background: @background; }
QFrame[card="true"] { background: @white; border: 1px solid @cardBorder; border-radius: 18px; }
QFrame[divider="true"] { background: @cardBorder; border: none; }
QLineEdit { background: @white; border: 1px solid @fieldBorder; border-radius: 12px; padding: 9px 12px; }
QLineEdit:focus { border: 2px solid @secondary; padding: 8px 11px; }
QLineEdit:disabled { border: 1px solid @fieldDisabledBorder; }
QLineEdit[error="true"] { border: 1px solid @error; }
QLineEdit[error="true"]:focus { border: 2px solid @error; padding: 8px 11px; }
QComboBox[field="true"] { background: @white; border: 1px solid @fieldBorder; border-radius: 12px; padding: 9px 12px; min-height: 20px; }
QComboBox[field="true"]:focus { border: 2px solid @secondary; padding: 8px 11px; }
QComboBox[field="true"]:disabled { border: 1px solid @fieldDisabledBorder; color: @fieldBorder; }
QComboBox[field="true"]::drop-down { border: none; width: 28px; }
QComboBox[field="true"] QAbstractItemView, QComboBox[languageMenu="true"] QAbstractItemView { background: @white; color: @text; selection-background-color: @paleBlue; selection-color: @primary; outline: none; }
QPushButton { border-radius: 12px; padding: 8px 16px; font-weight: 700; }
QPushButton[kind="primary"] { background: @primary; color: @white; border: none; }
QPushButton[kind="primary"]:disabled { background: @fieldDisabledBorder; color: @background; }
QPushButton[kind="outlined"] { background: @white; color: @primary; border: 1px solid @primary; }
QPushButton[kind="outlined"]:disabled { color: @fieldBorder; border: 1px solid @fieldDisabledBorder; }
QPushButton[kind="text"] { background: transparent; color: @primary; border: none; }
QPushButton:focus { outline: none; border: 2px solid @secondary; }
QPushButton[segment="start"], QPushButton[segment="end"] { background: @white; border: 1px solid @primary; border-radius: 0; padding: 9px 12px; }
QPushButton[segment="start"] { border-top-left-radius: 12px; border-bottom-left-radius: 12px; }
QPushButton[segment="end"] { border-top-right-radius: 12px; border-bottom-right-radius: 12px; }
QPushButton[segment="start"]:checked, QPushButton[segment="end"]:checked { background: @paleBlue; }
QPushButton[segment="start"]:focus, QPushButton[segment="end"]:focus { border: 2px solid @secondary; }
QLabel[tone="muted"] { color: @greyText; }
QLabel[tone="fieldLabel"] { color: @fieldLabel; }
QLabel[tone="error"] { color: @error; }
QLabel[tone="primary"] { color: @primary; }
QLabel[tone="warning"] { color: @warningText; }
QLabel[state="balanced"], QLabel[state="online"] { color: @success; }
QLabel[state="short"] { color: @shortfall; }
QLabel[state="offline"] { color: @warning; }
QLabel#messageToast { background: @toastBackground; color: @white; border-radius: 10px; }
QLabel#cartBadge { background: @paleBlue; border-radius: 32px; }
QFrame#storageWarning { background: @warningBackground; }
QFrame#headerBar { background: @white; border: none; border-bottom: 1px solid @cardBorder; }
QToolButton#optionsButton { background: @paleBlue; border: none; border-radius: 20px; }
QToolButton#optionsButton:focus { border: 2px solid @secondary; }
QComboBox#headerLanguage { border: none; background: transparent; font-weight: 700; }
QMenu#optionsMenu { background: @white; border: 1px solid @cardBorder; border-radius: 8px; padding: 4px 0; }
QMenu#optionsMenu::item { padding: 14px 28px 14px 16px; min-height: 20px; font-size: 14px; }
QMenu#optionsMenu::item:selected { background: @paleBlue; color: @primary; }
QMenu#optionsMenu::separator { height: 1px; margin: 7px 0; background: @cardBorder; }
QFrame#filterPopup { background: @white; border: 1px solid @fieldBorder; border-radius: 12px; }
QFrame#filterPopup QListView { background: transparent; border: none; outline: none; }
QFrame#filterPopup QListView::item { height: 38px; padding: 0 10px; }
QFrame#filterPopup QListView::item:hover, QFrame#filterPopup QListView::item:selected { background: @paleBlue; color: @text; border-radius: 8px; }
QListWidget#variantList { background: transparent; }
QListWidget#variantList::item { border-radius: 10px; padding: 0 10px; }
QListWidget#variantList::item:hover, QListWidget#variantList::item:selected { background: @paleBlue; color: @text; }
QScrollArea#cartLines, QScrollArea#cartLines > QWidget > QWidget { background: transparent; }
QTableView#catalogueGrid { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: @fieldDisabledBorder; border-radius: 3px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
)");

QString styleSheet() {
    QHash<QString, QString> names;
    // HexRgb gives "#rrggbb" without alpha: primary becomes "#0b61ab".
    for (const auto& [name, colour] : colors::named)
        names.insert(name, colour.name(QColor::HexRgb));
    // Takes the longest run of letters, so "@warningText" is read whole and not as "@warning"
    // followed by "Text", as replacing name by name could do. A digit, hyphen or underscore ends
    // the name, so palette names must be letters only.
    static const QRegularExpression colourName(QStringLiteral("@([A-Za-z]+)"));
    QString sheet;
    qsizetype done = 0;
    // Copies the template piece by piece, with done marking the end of what has been handled. In
    // "color: @error;" the match runs from 7 to 13: "color: " is copied, "#dc2626" is added, done
    // becomes 13, and the final mid() brings the ";".
    for (const QRegularExpressionMatch& match : colourName.globalMatch(styleTemplate)) {
        sheet += styleTemplate.mid(done, match.capturedStart() - done);
        // A name missing from the table yields an empty string with no warning, so a new colour
        // needs its entry in colors::named before a rule can use it.
        sheet += names.value(match.captured(1));
        done = match.capturedEnd();
    }
    return sheet + styleTemplate.mid(done);
}

} // namespace

PosTheme buildPosTheme() {
    // Has to run before registeredLatinFamily() is read below. Registering fonts needs a running
    // GUI application object, so the theme cannot be built before that exists.
    loadBundledFonts();
    PosTheme theme;
    QPalette& palette = theme.palette;
    // Given only a role, setColor() sets it for the active, inactive and disabled groups alike.
    // The paler look of disabled controls therefore comes from the stylesheet's :disabled rules.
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
    // In pixels, like the sizes in the stylesheet, so that text and padding keep their proportions
    // whatever the screen's point scaling.
    theme.font.setPixelSize(14);
    // Replaces the family given to the constructor, so the Latin one is repeated here, and first:
    // Qt tries the families in order.
    theme.font.setFamilies({registeredLatinFamily(), fallbackFamily});
    theme.font.setWeight(QFont::Normal);
    theme.styleSheet = styleSheet();
    return theme;
}

void applyPosTheme(QApplication& application) {
    const PosTheme theme = buildPosTheme();
    application.setPalette(theme.palette);
    application.setFont(theme.font);
    // Setting a stylesheet styles existing widgets again; coming last, it does so with the new
    // palette and font already in place.
    application.setStyleSheet(theme.styleSheet);
}

} // namespace kavenori
