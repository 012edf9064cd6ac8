#pragma once

// Which back office the register talks to, chosen once per process from a
// ".dev" marker file beside the executable.

#include <QCoroTask>
#include <QString>

namespace kavenori {

// The two base URLs are settings of the build.
QString productionApiBaseUrl();
QString developmentApiBaseUrl();

// The marker path for an executable path by Windows rules: the folder of the
// path (its last component removed, "\" and "/" both separating), a single
// backslash, then ".dev".
QString windowsDevMarkerPath(const QString& executablePath);

// The marker path on this platform: the Windows rule on Windows, else ".dev" in
// the executable's folder with the platform's separator.
QString devMarkerPath(const QString& executablePath);

// The development URL when the marker exists beside the given executable,
// else the production URL. The existence test runs off the calling thread.
QCoro::Task<QString> apiBaseUrlForExecutable(QString executablePath);

// apiBaseUrlForExecutable for the running executable.
QCoro::Task<QString> resolveApiBaseUrl();

} // namespace kavenori
