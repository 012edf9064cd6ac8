/*
 * Turns the text that names a database into the fields a connection needs, and those fields back
 * into a text for messages. Any text without one of the two lower-case PostgreSQL prefixes is
 * taken as a SQLite path. Parsing stops at the first problem and writes its reason to *error,
 * which is left untouched on success.
 */
#include "backoffice/database/database_location.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace kavenori::backoffice {

namespace {

bool isPostgresUri(const QString& text) {
    return text.startsWith(u"postgresql://") || text.startsWith(u"postgres://");
}

// Connection options reach libpq as "key=value" words: a value must not break them.
bool isPlainOptionValue(const QString& value) {
    for (const QChar c : value)
        if (c.isSpace() || c == u'\'' || c == u'\\' || c == u';' ||
            c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace

std::optional<DatabaseLocation> DatabaseLocation::parse(const QString& text, QString* error) {
    DatabaseLocation location;
    if (!isPostgresUri(text)) {
        if (text.isEmpty()) {
            *error = QStringLiteral("no database given");
            return std::nullopt;
        }
        location.sqlitePath = text;
        location.temporary = text == u":memory:";
        return location;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("unreadable PostgreSQL URI: %1").arg(url.errorString());
        return std::nullopt;
    }
    location.engine = Engine::Postgres;
    location.host = url.host(QUrl::FullyDecoded);
    // -1 when the URI gives no port.
    location.port = url.port(-1);
    location.user = url.userName(QUrl::FullyDecoded);
    location.password = url.password(QUrl::FullyDecoded);
    // The path keeps its leading slash: "/shop" gives "shop", while "/" or no path gives an empty
    // name, refused below.
    location.databaseName = url.path(QUrl::FullyDecoded).mid(1);
    if (location.databaseName.isEmpty()) {
        *error = QStringLiteral("the PostgreSQL URI names no database");
        return std::nullopt;
    }
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == u"host") {
            // Replaces the host before the path, as a socket folder cannot stand there:
            // "?host=/run/pg&sslmode=require" leaves host "/run/pg" and options "sslmode=require".
            location.host = value;
            continue;
        }
        if (key == u"password" || !isPlainOptionValue(key) || !isPlainOptionValue(value)) {
            *error = QStringLiteral("unsupported PostgreSQL URI parameter: %1").arg(key);
            return std::nullopt;
        }
        options.append(key + u'=' + value);
    }
    // Splitting on ';' stays unambiguous because no key or value kept above contains one.
    location.connectOptions = options.join(u';');
    return location;
}

QString DatabaseLocation::displayName() const {
    if (engine == Engine::Sqlite)
        return sqlitePath;
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    // A folder is no valid URL host, so it goes back into the query, where parse() reads it.
    if (!host.startsWith(u'/'))
        url.setHost(host);
    url.setPort(port);
    url.setPath(u'/' + databaseName);
    if (host.startsWith(u'/'))
        url.setQuery(QStringLiteral("host=") + host);
    return url.toString();
}

} // namespace kavenori::backoffice
