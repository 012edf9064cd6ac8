// One run at a time, with one follow-up for the requests that come meanwhile:
// the rule that keeps uploads and the screen's passes from overlapping.

#include "core/coalesced_runs.h"
#include "core/wait_for.h"

#include <QCoroSignal>
#include <QTest>

using namespace kavenori;

namespace {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Counts the runs; a run waits at the gate while `hold` is set, and the run
// numbered `failing` fails instead of finishing.
struct Runs {
    int started = 0;
    bool hold = false;
    int failing = 0;
    Gate gate;
};

QCoro::Task<int> countedRun(Runs* runs) {
    const int number = ++runs->started;
    if (runs->hold)
        co_await qCoro(&runs->gate, &Gate::opened);
    if (number == runs->failing)
        throw std::runtime_error("the run failed");
    co_return number;
}

} // namespace

class TestCoalescedRuns : public QObject {
    Q_OBJECT

private slots:
    void aRequestDuringAHeldRunGetsAFollowUp_data() {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("after a run that finished at once") << false;
        QTest::newRow("after a run that failed at once") << true;
    }

    // A run that ends before it is even stored (an empty outbox, a pass while
    // locked) must not stay "running": the next request starts a run of its own,
    // and one that comes while that run waits gets a follow-up.
    void aRequestDuringAHeldRunGetsAFollowUp() {
        QFETCH(bool, firstFails);
        Runs runs;
        CoalescedRuns<int> coalesced([&runs] { return countedRun(&runs); });
        runs.failing = firstFails ? 1 : 0;
        if (firstFails)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitForTask(coalesced.request()));
        else
            QCOMPARE(waitForTask(coalesced.request()), 1);

        runs.hold = true;
        auto held = coalesced.request();
        QCOMPARE(runs.started, 2);
        auto later = coalesced.request();
        auto alsoLater = coalesced.request();
        QCOMPARE(runs.started, 2); // nothing overlaps the held run

        runs.hold = false;
        emit runs.gate.opened();
        QCOMPARE(waitForTask(std::move(held)), 2);
        QCOMPARE(waitForTask(std::move(later)), 3);
        QCOMPARE(waitForTask(std::move(alsoLater)), 3); // the same follow-up served both
        QCOMPARE(runs.started, 3);

        QCOMPARE(waitForTask(coalesced.request()), 4); // and the next request runs again
    }

    void aFollowUpRunsAfterAFailedRun() {
        Runs runs;
        CoalescedRuns<int> coalesced([&runs] { return countedRun(&runs); });
        runs.hold = true;
        runs.failing = 1;
        auto failing = coalesced.request();
        auto followUp = coalesced.request();
        runs.hold = false;
        emit runs.gate.opened();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitForTask(std::move(failing)));
        QCOMPARE(waitForTask(std::move(followUp)), 2);
    }
};

QTEST_GUILESS_MAIN(TestCoalescedRuns)
#include "test_coalesced_runs.moc"
