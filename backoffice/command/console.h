#pragma once

// The command line's output: what it did on standard output, problems on standard error.

#include <QString>

#include <cstdio>

namespace kavenori::backoffice {

inline void say(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

inline void complain(const QString& line) {
    std::fputs(qPrintable(line + u'\n'), stderr);
}

} // namespace kavenori::backoffice
