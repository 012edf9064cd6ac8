/*
 * Reads the bytes of a table into records and writes fields back as lines. readCsv() checks the
 * encoding, picks the separator from the header, then walks the text once, switching between
 * quoted and unquoted, and returns a table or a problem with its line. Guarding against formulas
 * is a separate step: neither readCsv() nor csvLine() does it, so callers apply guardedCell() and
 * unguardedCell() to their text cells.
 */
#include "backoffice/catalogue/csv_table.h"

namespace kavenori::backoffice {

namespace {

bool startsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@';
}

// The offset of the first byte that is not part of well-formed UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF included); none when all of it is.
std::optional<qsizetype> firstInvalidUtf8(const QByteArray& bytes) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        const unsigned char lead = data[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        int length = 0;
        char32_t point = 0;
        // The lead byte gives the length and the first bits of the code point; the bytes after it
        // add six bits apiece. C3 A9 gives 0x03, then 0x03 << 6 | 0x29, which is 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up.
            return at;
        }
        // A sequence cut off by the end; tested before its bytes are read, so the loop stays
        // inside the array.
        if (at + length > size)
            return at;
        for (int i = 1; i < length; ++i) {
            if ((data[at + i] & 0xC0) != 0x80)
                return at;
            point = (point << 6) | (data[at + i] & 0x3F);
        }
        // Indexed by length, so the first two entries are unused. C0 AF would give 0x2F, which is
        // below 0x80 and so refused as overlong.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return at;
        at += length;
    }
    return std::nullopt;
}

int lineAt(const QByteArray& bytes, qsizetype offset) {
    return int(bytes.left(offset).count('\n')) + 1;
}

// The separator of the header line (the first that is not blank): the one it uses more,
// outside quotes.
QChar separatorOf(const QString& text) {
    qsizetype commas = 0, semicolons = 0;
    bool quoted = false;
    bool started = false; // blank lines before the header are passed over
    for (const QChar c : text) {
        const bool lineEnd = c == u'\n' || c == u'\r';
        // A quote written twice flips this twice and leaves it as it was, so the header "a,b";c
        // counts one semicolon and no comma.
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && lineEnd && started)
            break;
        else if (!quoted && c == u',')
            ++commas;
        else if (!quoted && c == u';')
            ++semicolons;
        started = started || !c.isSpace();
    }
    // A tie, or a header with a single column, gives the comma.
    return semicolons > commas ? u';' : u',';
}

// A line of bare separators such as ";;;" counts as blank too.
bool isBlank(const QStringList& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const QString& field) { return field.trimmed().isEmpty(); });
}

} // namespace

CsvReading readCsv(const QByteArray& bytes) {
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // Checked before decoding, because fromUtf8 would put replacement characters in place of bad
    // bytes without saying so.
    if (const std::optional<qsizetype> bad = firstInvalidUtf8(content))
        return {std::nullopt, {lineAt(content, *bad), CsvProblem::Kind::NotUtf8}};
    const QString text = QString::fromUtf8(content);

    CsvTable table;
    table.separator = separatorOf(text);
    int line = 1;
    CsvRecord record{1, {}};
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    const auto endField = [&] {
        record.fields.append(field);
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        if (!isBlank(record.fields))
            table.records.append(record);
        record = {line, {}};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Must come before the test for a closing quote: "a ""b""" reads as a "b".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field just at its start; in 5" it is an ordinary character.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == table.separator) {
            endField();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // The line feed that follows ends the record; ending it here as well would count the
            // line twice.
            continue;
        } else if (c == u'\n' || c == u'\r') {
            // Counted before endRecord(), which gives `line` to the next record as its first line.
            ++line;
            endRecord();
        } else {
            field += c;
        }
    }
    // Gives the line the open record starts on, as the text after the quote has been swallowed up
    // to the end of the file.
    if (quoted)
        return {std::nullopt, {record.line, CsvProblem::Kind::UnclosedQuote}};
    // The last line may lack a line break. If it has one, this adds a blank record, which
    // endRecord() drops.
    endRecord();
    if (table.records.isEmpty())
        return {std::nullopt, {1, CsvProblem::Kind::Empty}};
    return {table, {}};
}

QString csvLine(const QStringList& fields, QChar separator) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += separator;
        const QString& field = fields[i];
        const bool quote =
            field.contains(separator) || field.contains(u'"') || field.contains(u'\n') ||
            field.contains(u'\r') ||
            (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
        if (!quote) {
            line += field;
            continue;
        }
        // a"b is written as "a""b". The replacement works on a copy, so the caller's list is
        // unchanged.
        line += u'"';
        line += QString(field).replace(u'"', QStringLiteral("\"\""));
        line += u'"';
    }
    return line + QStringLiteral("\r\n");
}

QString guardedCell(const QString& text) {
    if (!text.isEmpty() && startsFormula(text.front()))
        return u'\'' + text;
    return text;
}

// Takes the apostrophe away just before =, +, - or @: "'=1" becomes "=1", while "'abc" keeps its
// own.
QString unguardedCell(const QString& cell) {
    if (cell.size() >= 2 && cell.front() == u'\'' && startsFormula(cell[1]))
        return cell.mid(1);
    return cell;
}

} // namespace kavenori::backoffice
