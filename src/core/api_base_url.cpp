#include "api_base_url.h"

#include "build_settings.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace kavenori {

QString productionApiBaseUrl() {
    return QStringLiteral(KAVENORI_API_BASE_URL_PRODUCTION);
}

QString developmentApiBaseUrl() {
    return QStringLiteral(KAVENORI_API_BASE_URL_DEVELOPMENT);
}

namespace {

bool isWindowsSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// Length of the root of a Windows path: "C:\" (3), "C:" (2), "\\server\share" (up to the
// share), "\" (1), or 0 for a relative path.
qsizetype windowsRootLength(const QString& path) {
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return path.size() >= 3 && isWindowsSeparator(path.at(2)) ? 3 : 2;
    if (path.size() >= 2 && isWindowsSeparator(path.at(0)) && isWindowsSeparator(path.at(1))) {
        qsizetype separators = 0;
        for (qsizetype i = 2; i < path.size(); ++i) {
            if (isWindowsSeparator(path.at(i)) && ++separators == 2)
                return i;
        }
        return path.size();
    }
    return !path.isEmpty() && isWindowsSeparator(path.at(0)) ? 1 : 0;
}

// The folder of a Windows path: its last component removed.
QString windowsParentFolder(const QString& path) {
    const qsizetype root = windowsRootLength(path);
    qsizetype end = path.size();
    while (end > root && isWindowsSeparator(path.at(end - 1)))
        --end; // trailing separators name no component
    qsizetype last = end - 1;
    while (last >= root && !isWindowsSeparator(path.at(last)))
        --last;
    if (last < root)
        return root > 0 ? path.left(root) : QStringLiteral(".");
    while (last > root && isWindowsSeparator(path.at(last - 1)))
        --last;
    return path.left(std::max(last, root));
}

} // namespace

QString windowsDevMarkerPath(const QString& executablePath) {
    return windowsParentFolder(executablePath) + QStringLiteral("\\.dev");
}

QString devMarkerPath(const QString& executablePath) {
#ifdef Q_OS_WIN
    return windowsDevMarkerPath(executablePath);
#else
    return QDir::toNativeSeparators(QFileInfo(executablePath).absolutePath() +
                                    QStringLiteral("/.dev"));
#endif
}

namespace {

// Tests on a worker thread whether a file exists. (Kept out of the coroutine:
// GCC 12 miscompiles capturing lambdas in coroutine bodies.)
QFuture<bool> fileExists(const QString& path) {
    return QtConcurrent::run([path] { return QFileInfo::exists(path); });
}

} // namespace

QCoro::Task<QString> apiBaseUrlForExecutable(QString executablePath) {
    const bool exists = co_await fileExists(devMarkerPath(executablePath));
    co_return exists ? developmentApiBaseUrl() : productionApiBaseUrl();
}

QCoro::Task<QString> resolveApiBaseUrl() {
    co_return co_await apiBaseUrlForExecutable(QCoreApplication::applicationFilePath());
}

} // namespace kavenori
