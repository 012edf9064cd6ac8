#pragma once

// The command line's output: what it did on standard output, problems on standard error.

#include <QCommandLineParser>
#include <QString>

#include <cstdio>
#include <optional>

namespace kavenori::backoffice {

inline void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

inline void complain(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stderr);
}

// The exit status of a command whose command line is wrong.
constexpr int misused = 2;

// Reads a command's line; the exit status when there is nothing more to do (a mistake, or
// the help asked for).
inline std::optional<int> parseArguments(QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.parse(arguments)) {
        complain(parser.errorText());
        return misused;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    return std::nullopt;
}

} // namespace kavenori::backoffice
