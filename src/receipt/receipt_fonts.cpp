#include "receipt_fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kavenori {

namespace {

const QString family = QStringLiteral("Cairo");

// The screen may have registered the bundled fonts already; the tools that only
// print have not.
void loadCairo() {
    static const bool loaded = [] {
        if (!QFontDatabase::families().contains(family)) {
            for (const char* file :
                 {":/assets/fonts/Cairo-400.ttf", ":/assets/fonts/Cairo-700.ttf"})
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        }
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace

QFont receiptFont() {
    loadCairo();
    QFont font(family);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace kavenori
