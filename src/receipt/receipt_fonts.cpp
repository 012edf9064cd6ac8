#include "receipt_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kavenori {

namespace {

const QString family = QStringLiteral("Cairo");
// Cairo has no U+202F NARROW NO-BREAK SPACE, which groups the digits of French
// amounts. A font of the register's own holds it: blank, a fifth of an em wide,
// its ascent and descent inside Cairo's, so that no line grows. Without it Qt
// would draw that character in a font of the machine's, and the PDF would embed
// that font: the same receipt would differ from one machine to another.
const QString narrowSpaceFamily = QStringLiteral("Kavenori Narrow Space");

// The screen may have registered the bundled fonts already; the tools that only
// print have not.
void loadFonts() {
    static const bool loaded = [] {
        const QStringList known = QFontDatabase::families();
        if (!known.contains(family)) {
            for (const char* file :
                 {":/assets/fonts/Cairo-400.ttf", ":/assets/fonts/Cairo-700.ttf"})
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
        if (!known.contains(narrowSpaceFamily))
            QFontDatabase::addApplicationFont(
                QStringLiteral(":/assets/fonts/KavenoriNarrowSpace.ttf"));
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace

QFont receiptFont() {
    loadFonts();
    QFont font;
    font.setFamilies({family, narrowSpaceFamily});
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace kavenori
