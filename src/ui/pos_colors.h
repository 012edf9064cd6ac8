/*
 * Defines the palette as constants and pairs most of them with a name in a table. Painting code
 * uses the constants directly, while the theme walks the table to replace each "@name" in its
 * stylesheet template. A colour that a style rule needs must therefore stand in both places.
 */
#pragma once

#include <QColor>
#include <QString>

#include <utility>

// The register's colours: the one palette that the theme's stylesheet and every
// painted or drawn part of the screen take theirs from.
namespace kavenori::colors {

inline const QColor text{0x1A, 0x20, 0x2C};
inline const QColor primary{0x0B, 0x61, 0xAB};
// Marks keyboard focus in the stylesheet: the 2px border of fields and buttons.
inline const QColor secondary{0x20, 0xC0, 0xF1};
inline const QColor background{0xF5, 0xF8, 0xFC};
inline const QColor cardBorder{0xE6, 0xED, 0xF4};
// Also the text colour of disabled outlined buttons and disabled combo boxes, so a change here
// reaches further than borders.
inline const QColor fieldBorder{0x94, 0xA3, 0xB8};
// Fills disabled primary buttons and scroll bar handles as well.
inline const QColor fieldDisabledBorder{0xCB, 0xD5, 0xE1};
inline const QColor fieldLabel{0x4A, 0x55, 0x68};
inline const QColor error{0xDC, 0x26, 0x26};
inline const QColor greyText{0x71, 0x80, 0x96};
// For painting code only: it has no entry in the table below, so a style rule cannot name it.
inline const QColor tileGreyText{0x6B, 0x7B, 0x8D};
inline const QColor paleBlue{0xEA, 0xF4, 0xFC};
// Has no entry in the table below either.
inline const QColor paleGrey{0x91, 0xA2, 0xB6};
inline const QColor success{0x21, 0x87, 0x5A};
inline const QColor successBackground{0xE7, 0xF8, 0xF0};
inline const QColor shortfall{0xD8, 0x43, 0x15};
inline const QColor warning{0xB7, 0x6B, 0x00};
// Not in the table below; style rules have warning and warningText to choose from.
inline const QColor warningIcon{0x9B, 0x5A, 0x00};
inline const QColor warningText{0x79, 0x50, 0x00};
inline const QColor warningBackground{0xFF, 0xF4, 0xE5};
inline const QColor toastBackground{0x1F, 0x29, 0x37};
inline const QColor white{0xFF, 0xFF, 0xFF};

// Each colour by the name the stylesheet gives it ("@primary").
inline const std::pair<QString, QColor> named[] = {
    {QStringLiteral("text"), text},
    {QStringLiteral("primary"), primary},
    {QStringLiteral("secondary"), secondary},
    {QStringLiteral("background"), background},
    {QStringLiteral("cardBorder"), cardBorder},
    {QStringLiteral("fieldBorder"), fieldBorder},
    {QStringLiteral("fieldDisabledBorder"), fieldDisabledBorder},
    {QStringLiteral("fieldLabel"), fieldLabel},
    {QStringLiteral("error"), error},
    {QStringLiteral("greyText"), greyText},
    {QStringLiteral("paleBlue"), paleBlue},
    {QStringLiteral("success"), success},
    {QStringLiteral("successBackground"), successBackground},
    {QStringLiteral("shortfall"), shortfall},
    {QStringLiteral("warning"), warning},
    {QStringLiteral("warningText"), warningText},
    {QStringLiteral("warningBackground"), warningBackground},
    {QStringLiteral("toastBackground"), toastBackground},
    {QStringLiteral("white"), white},
};

} // namespace kavenori::colors
