#pragma once

// Barcode scanners type like a keyboard. One programmed for a US keyboard sends
// the keys of the US layout, and the computer reads them through its own layout:
// on a French (AZERTY) keyboard "0123" arrives as "à&é\"", on an Arabic one
// "KV" arrives as "،{". These tables turn such a code back into what the
// scanner meant.

#include <QString>
#include <QStringList>

namespace kavenori {

// The code as a US-programmed scanner meant it, read back through each keyboard
// layout the shops use (French AZERTY, Arabic); only readings that differ from
// the text as typed, without repeats, in that order.
QStringList codesReadAsUsScanner(const QString& typed);

// The text a US-programmed scanner produces for a code through a layout
// ("fr" or "ar"); characters the layout has no key for stay as they are. For
// tests and scanner replays.
QString typedThroughLayout(const QString& code, const QString& layout);

} // namespace kavenori
