#pragma once

// Work over a long list shared among the machine's cores: the list is cut into
// one part per core (none smaller than a few thousand items, below which one part
// is quicker), the first done on the calling thread, the others on Qt's global
// thread pool, and the results come back in the order of the parts.

#include <QFuture>
#include <QScopeGuard>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <type_traits>
#include <vector>

namespace kavenori {

// `work(begin, end)` gives the result of the items from begin to end; it is called
// from several threads at once.
template <typename Work>
auto sideBySide(qsizetype count, const Work& work)
    -> std::vector<std::invoke_result_t<const Work&, qsizetype, qsizetype>> {
    using Result = std::invoke_result_t<const Work&, qsizetype, qsizetype>;
    constexpr qsizetype smallestPart = 4096;
    const qsizetype parts =
        std::clamp<qsizetype>(count / smallestPart, 1, std::max(1, QThread::idealThreadCount()));
    const qsizetype partSize = (count + parts - 1) / parts;
    std::vector<QFuture<Result>> later;
    // The parts use `work` and what it refers to: none may outlive this call, even
    // when a part fails (a full memory at a million products).
    const auto waitForEveryPart = qScopeGuard([&later] {
        for (QFuture<Result>& part : later) {
            if (part.isValid()) // its result not taken yet
                part.waitForFinished();
        }
    });
    for (qsizetype begin = partSize; begin < count; begin += partSize) {
        const qsizetype end = std::min(count, begin + partSize);
        later.push_back(QtConcurrent::run([&work, begin, end] { return work(begin, end); }));
    }
    std::vector<Result> results;
    results.reserve(later.size() + 1);
    results.push_back(work(0, std::min(count, partSize)));
    for (QFuture<Result>& part : later)
        results.push_back(part.takeResult()); // a part not started yet is run here
    return results;
}

} // namespace kavenori
