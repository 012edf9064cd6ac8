#include "scanner_layouts.h"

#include <QHash>

namespace kavenori {

namespace {

// Each layout as pairs of rows: the characters of the US keys, in key order,
// then what the same keys type on the layout, level 1 (no shift) and level 2
// (shift). A space in a layout row is a key with nothing useful (a dead key).
struct LayoutRows {
    QString us;
    QString local;
};

// Number row, then the three letter rows, US keys.
const QString usPlain = QStringLiteral("`1234567890-=qwertyuiop[]asdfghjkl;'zxcvbnm,./\\");
const QString usShift = QStringLiteral("~!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>?|");

// French AZERTY, the same keys.
const QString frPlain = QStringLiteral("²&é\"'(-è_çà)=azertyuiop $qsdfghjklmùwxcvbn,;:!*");
const QString frShift = QStringLiteral("~1234567890°+AZERTYUIOP £QSDFGHJKLM%WXCVBN?./§µ");

// Arabic, the same keys. Level 2 of several keys are Arabic vowel marks.
const QString arPlain = QStringLiteral("ذ1234567890-=ضصثقفغعهخحجدشسيبلاتنمكطئءؤر\uFEFBىةوزظ\\");
const QString arShift = QStringLiteral(
    "\u0651!@#$%^&*)(_+\u064E\u064B\u064F\u064C\uFEF9\u0625`÷×؛<>\u0650\u064D][\uFEF7أـ،/:\"~"
    "\u0652}{\uFEF5آ',.؟…");

// What each layout character was on a US keyboard.
QHash<QChar, QChar> usKeysOf(const QString& plain, const QString& shift) {
    QHash<QChar, QChar> keys;
    const auto add = [&keys](const QString& local, const QString& us) {
        for (qsizetype i = 0; i < local.size() && i < us.size(); ++i) {
            if (local.at(i) != QLatin1Char(' ') && !keys.contains(local.at(i)))
                keys.insert(local.at(i), us.at(i));
        }
    };
    add(plain, usPlain);
    add(shift, usShift);
    return keys;
}

QHash<QChar, QChar> layoutKeysOf(const QString& plain, const QString& shift) {
    QHash<QChar, QChar> keys;
    for (qsizetype i = 0; i < usPlain.size(); ++i) {
        if (plain.at(i) != QLatin1Char(' '))
            keys.insert(usPlain.at(i), plain.at(i));
        if (shift.at(i) != QLatin1Char(' '))
            keys.insert(usShift.at(i), shift.at(i));
    }
    return keys;
}

struct Layout {
    QString name;
    QHash<QChar, QChar> toUs;
    QHash<QChar, QChar> fromUs;
};

const QList<Layout>& layouts() {
    static const QList<Layout> all{
        {QStringLiteral("fr"), usKeysOf(frPlain, frShift), layoutKeysOf(frPlain, frShift)},
        {QStringLiteral("ar"), usKeysOf(arPlain, arShift), layoutKeysOf(arPlain, arShift)},
    };
    return all;
}

QString mapped(const QString& text, const QHash<QChar, QChar>& keys) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result += keys.value(c, c);
    return result;
}

} // namespace

QStringList codesReadAsUsScanner(const QString& typed) {
    QStringList readings;
    for (const Layout& layout : layouts()) {
        const QString reading = mapped(typed, layout.toUs);
        if (reading != typed && !readings.contains(reading))
            readings.append(reading);
    }
    return readings;
}

QString typedThroughLayout(const QString& code, const QString& layout) {
    for (const Layout& known : layouts()) {
        if (known.name == layout)
            return mapped(code, known.fromUs);
    }
    return code;
}

} // namespace kavenori
