#pragma once

#include <QColor>

// The register's colours.
namespace kavenori::colors {

inline const QColor primary{0x0B, 0x61, 0xAB};
inline const QColor secondary{0x20, 0xC0, 0xF1};
inline const QColor background{0xF5, 0xF8, 0xFC};
inline const QColor cardBorder{0xE6, 0xED, 0xF4};
inline const QColor fieldBorder{0x94, 0xA3, 0xB8};
inline const QColor fieldDisabledBorder{0xCB, 0xD5, 0xE1};
inline const QColor error{0xDC, 0x26, 0x26};
inline const QColor greyText{0x71, 0x80, 0x96};
inline const QColor tileGreyText{0x6B, 0x7B, 0x8D};
inline const QColor paleBlue{0xEA, 0xF4, 0xFC};
inline const QColor paleGrey{0x91, 0xA2, 0xB6};

} // namespace kavenori::colors
