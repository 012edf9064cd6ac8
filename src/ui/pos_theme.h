#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace kavenori {

// The look of the register: palette, the font families (Quicksand, with Cairo
// for the glyphs it lacks, such as Arabic) and the style of cards, fields and buttons.
struct PosTheme {
    QPalette palette;
    QFont font;
    QString styleSheet;
};

PosTheme buildPosTheme();

// Loads the bundled fonts once and applies the theme to the application.
void applyPosTheme(QApplication& application);

} // namespace kavenori
