#pragma once

// The back office's log: one line per request (method, path without its query, status,
// time taken, client address) and one per security event (a refused sign-in, a replayed
// refresh token, a register clock far off). Safe to call from any thread.

#include <QMutex>
#include <QString>

#include <functional>

namespace kavenori::backoffice {

class ServerLog {
public:
    explicit ServerLog(std::function<void(const QString&)> sink) : _sink(std::move(sink)) {}

    void write(const QString& line) const {
        if (!_sink)
            return;
        QMutexLocker locker(&_mutex);
        _sink(line);
    }

private:
    std::function<void(const QString&)> _sink;
    mutable QMutex _mutex;
};

} // namespace kavenori::backoffice
