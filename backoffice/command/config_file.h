#pragma once

// The server's configuration file, /etc/kavenori/backoffice.conf in the packages: one
// "key = value" a line, '#' starts a comment line. Each key is the long name of the
// command-line option it stands for (db, listen, port, data-dir, tls-cert, tls-key), and an
// option given on the command line wins over the file.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavenori::backoffice {

using ConfigValues = QHash<QString, QString>;

// The file's values; none, with the reason (its line), when it cannot be read, a line is
// not "key = value", a key is not one of `keys` or comes twice.
std::optional<ConfigValues> readConfigFile(const QString& path, const QStringList& keys,
                                           QString* error);

} // namespace kavenori::backoffice
