// Work shared among the cores: the parts cover the list once, in order, and none
// of them outlives the call, even when one fails.

#include "core/side_by_side.h"

#include <QTest>

#include <atomic>
#include <numeric>
#include <stdexcept>

using namespace kavenori;

class TestSideBySide : public QObject {
    Q_OBJECT

private slots:
    void thePartsCoverTheListInOrder_data() {
        QTest::addColumn<qsizetype>("count");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("one part") << qsizetype(100);
        QTest::newRow("several parts") << qsizetype(100000);
        QTest::newRow("several parts, uneven") << qsizetype(100003);
    }

    void thePartsCoverTheListInOrder() {
        QFETCH(qsizetype, count);
        const auto parts = sideBySide(count, [](qsizetype begin, qsizetype end) {
            return std::pair{begin, end};
        });
        qsizetype next = 0;
        for (const auto& [begin, end] : parts) {
            QCOMPARE(begin, next);
            QVERIFY(end >= begin);
            next = end;
        }
        QCOMPARE(next, count);
    }

    // A part that fails fails the call, but only once every other part has ended:
    // they read what the caller owns.
    void aFailingPartWaitsForTheOthers() {
        if (QThread::idealThreadCount() < 2)
            QSKIP("one core: the parts run one after another");
        std::atomic<int> running{0};
        std::atomic<int> ended{0};
        const auto failing = [&](qsizetype begin, qsizetype end) {
            if (begin == 0) {
                // Fails once another part is under way.
                while (running.load() == 0 && ended.load() == 0)
                    QThread::yieldCurrentThread();
                throw std::runtime_error("memory full");
            }
            ++running;
            volatile qsizetype sum = 0;
            for (int round = 0; round < 2000; ++round)
                for (qsizetype i = begin; i < end; ++i)
                    sum = sum + i;
            --running;
            ++ended;
            return end - begin;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sideBySide(qsizetype(65536), failing));
        QCOMPARE(running.load(), 0);
        QVERIFY(ended.load() > 0);
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "test_side_by_side.moc"
