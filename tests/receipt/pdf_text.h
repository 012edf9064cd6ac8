#pragma once

// The receipt's PDF as a reader reads it: pdftotext and pdffonts (poppler-utils).

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kavenori::testing {

// The text pdftotext reads from a PDF file.
inline QString pdfFileText(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
               QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The same for a document, written to `path` first.
inline QString pdfToText(const QByteArray& pdf, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return QStringLiteral("cannot write %1").arg(path);
    file.close();
    return pdfFileText(path);
}

// The fonts a PDF file uses, as pdffonts lists them: each one's name without its
// subset tag ("ABCDEF+"), followed by " (not embedded)" for a font the file only
// names. A failure of the tool gives its message.
inline QStringList pdfFonts(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral("pdffonts"), {path});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {QStringLiteral("pdffonts failed: ") +
                QString::fromUtf8(tool.readAllStandardError())};
    QStringList fonts;
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Below a heading and a rule: name, type (which may hold a space), encoding,
    // then the columns emb, sub, uni and the object's number and generation.
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QString name = columns.first();
        name.remove(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")));
        const bool embedded =
            columns.size() >= 5 && columns.at(columns.size() - 5) == QLatin1String("yes");
        fonts.append(embedded ? name : name + QStringLiteral(" (not embedded)"));
    }
    return fonts;
}

// A line as compared: presentation forms back to letters, without the reader's
// direction marks, and without what a reader places by the glyphs' positions:
// spaces (it adds one where two letters stand apart) and vowel marks (it puts a
// mark before or after its letter).
inline QString comparable(const QString& line) {
    QString text = line.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) {
        return c.isSpace() || c.category() == QChar::Mark_NonSpacing ||
               (c.unicode() >= 0x202A && c.unicode() <= 0x202E) || c.unicode() == 0x200E ||
               c.unicode() == 0x200F;
    });
    return text;
}

// The non-empty lines of a text read back, each comparable().
inline QStringList comparableLines(const QString& text) {
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (const QString kept = comparable(line); !kept.isEmpty())
            lines.append(kept);
    }
    return lines;
}

} // namespace kavenori::testing
