/*
 * Reads the file line by line into a map and gives up at the first line it cannot accept, so a
 * caller gets all the values or none.
 */
#include "backoffice/command/config_file.h"

#include <QFile>

namespace kavenori::backoffice {

std::optional<ConfigValues> readConfigFile(const QString& path, const QStringList& keys,
                                           QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    ConfigValues values;
    int number = 0;
    while (!file.atEnd()) {
        // Counts blank and comment lines too, so the number in a message matches an editor's.
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        const QString key = line.left(equals).trimmed();
        const auto refuse = [&](const QString& why) {
            *error = QStringLiteral("%1, line %2: %3").arg(path).arg(number).arg(why);
            return std::nullopt;
        };
        if (equals < 0)
            return refuse(QStringLiteral("expected key = value"));
        if (!keys.contains(key))
            return refuse(QStringLiteral("unknown key \"%1\" (known: %2)")
                              .arg(key, keys.join(QStringLiteral(", "))));
        if (values.contains(key))
            return refuse(QStringLiteral("\"%1\" is set twice").arg(key));
        // Only the first '=' splits, so a URI ending in "?sslmode=require" stays whole. A '#'
        // after a value is part of it: "port = 8443 # main" stores "8443 # main".
        values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace kavenori::backoffice
