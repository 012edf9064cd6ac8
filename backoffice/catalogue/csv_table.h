#pragma once

// Comma- or semicolon-separated tables as spreadsheets write them: UTF-8 with or without
// a byte order mark, fields quoted with " when they hold the separator, a quote or a line
// break (a quote inside written twice), lines ended by CRLF or LF. The separator is the
// one the header line uses (a French spreadsheet writes semicolons).
//
// A text field that starts with =, +, - or @ is written with a leading apostrophe, so that
// a spreadsheet shows it as text instead of running it as a formula; reading takes the
// apostrophe away again (see unguardedCell).

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

struct CsvRecord {
    int line = 0; // 1 for the file's first line; a record spanning lines has its first
    QStringList fields;
};

struct CsvTable {
    QChar separator = u',';
    QList<CsvRecord> records; // blank lines left out
};

struct CsvProblem {
    int line = 0;
    enum class Kind { NotUtf8, UnclosedQuote, Empty } kind = Kind::Empty;
};

// The table, or the first line that cannot be read.
struct CsvReading {
    std::optional<CsvTable> table;
    CsvProblem problem;
};
CsvReading readCsv(const QByteArray& bytes);

// One record's text, ended by CRLF.
QString csvLine(const QStringList& fields, QChar separator);
// A text cell as written: guarded with an apostrophe when a spreadsheet would run it.
QString guardedCell(const QString& text);
// A text cell as read: without the apostrophe guardedCell added.
QString unguardedCell(const QString& cell);

} // namespace kavenori::backoffice
