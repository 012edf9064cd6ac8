// The register's time-outs on slow links, in real time: 8 s to connect, then 15 s
// of silence at most while the exchange goes on. An answer that is late but
// arrives, or one that keeps arriving for longer than either limit, must get
// through; a server that says nothing must not hold the register up, and neither
// may a stuck token renewal. The cases wait for the same real seconds, so they all
// run at once.

#include "sync_fixture.h"

#include "core/http_error.h"

#include <QTest>

using namespace kavenori;
using namespace kavenori::testing;

namespace {

using namespace std::chrono_literals;

// How a request started in the background ended.
template <typename T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::optional<HttpError> failure;
    QString otherFailure;
};

template <typename T> QCoro::Task<> settle(QCoro::Task<T> task, Outcome<T>* outcome) {
    try {
        outcome->value.emplace(co_await task);
    } catch (const HttpError& failure) {
        outcome->failure.emplace(failure);
    } catch (const std::exception& failure) {
        outcome->otherFailure = QString::fromUtf8(failure.what());
    }
    outcome->done = true;
}

QJsonObject branchList() {
    return {{QStringLiteral("branches"),
             QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")},
                                    {QStringLiteral("name"), QStringLiteral("Centre")}}}}};
}

QJsonObject bootstrapPayload() {
    return {
        {QStringLiteral("products"), smallCatalogue()},
        {QStringLiteral("branch"), QJsonObject{{QStringLiteral("uuid"), QStringLiteral("b-1")}}},
        {QStringLiteral("register"), QJsonObject{{QStringLiteral("uuid"), QStringLiteral("r-1")}}},
        {QStringLiteral("cashiers"), QJsonArray()},
        {QStringLiteral("cursor"), QStringLiteral("c-1")}};
}

std::optional<ScriptedAnswer> silent(const RecordedRequest&) {
    return std::nullopt;
}

// Data requests pass only with the renewed token; the first renewal never
// answers, a later one does.
std::optional<ScriptedAnswer> renewalStuckOnce(const RecordedRequest& request, int* renewals) {
    if (request.path.endsWith(QStringLiteral("/auth/refresh"))) {
        if (++*renewals == 1)
            return std::nullopt;
        return ScriptedAnswer::data({{QStringLiteral("accessToken"), QStringLiteral("new")}});
    }
    if (request.header("authorization") == "Bearer new")
        return ScriptedAnswer::data(branchList());
    return ScriptedAnswer::json(401, {{QStringLiteral("message"), QStringLiteral("expiré")}});
}

} // namespace

class TestSlowLinks : public QObject {
    Q_OBJECT

private slots:
    void slowAnswersGetThroughAndSilenceFails() {
        SyncFixture late([](const RecordedRequest&) {
            return std::optional(ScriptedAnswer::data(branchList()).after(10s));
        });
        SyncFixture streaming([](const RecordedRequest&) {
            return std::optional(
                ScriptedAnswer::data(bootstrapPayload()).after(5s).streamed(4, 5s));
        });
        SyncFixture quiet(silent);
        int renewals = 0;
        SyncFixture stuckRenewal([&renewals](const RecordedRequest& request) {
            return renewalStuckOnce(request, &renewals);
        });
        stuckRenewal.stores.secure->values.insert(QStringLiteral("pos_refresh_token"),
                                                  QStringLiteral("r1"));

        Outcome<QJsonArray> lateBranches;
        settle(late.repo->branches(QStringLiteral("s-1")), &lateBranches);
        Outcome<CachedBootstrap> streamedBootstrap;
        settle(streaming.repo->bootstrap(QStringLiteral("s-1"), QStringLiteral("b-1")),
               &streamedBootstrap);
        Outcome<QJsonArray> quietBranches;
        settle(quiet.repo->branches(QStringLiteral("s-1")), &quietBranches);
        Outcome<QJsonArray> renewedBranches;
        settle(stuckRenewal.repo->branches(QStringLiteral("s-1")), &renewedBranches);

        QTRY_VERIFY_WITH_TIMEOUT(lateBranches.done && streamedBootstrap.done &&
                                     quietBranches.done && renewedBranches.done,
                                 90000);

        // A GET answered after 10 s: past the connect time-out, within the receive one.
        QVERIFY2(lateBranches.value,
                 qPrintable(lateBranches.failure ? lateBranches.failure->description()
                                                 : lateBranches.otherFailure));
        QCOMPARE(*lateBranches.value, branchList().value(QStringLiteral("branches")).toArray());

        // An answer arriving for 20 s, 5 s between its parts.
        QVERIFY2(streamedBootstrap.value,
                 qPrintable(streamedBootstrap.failure ? streamedBootstrap.failure->description()
                                                      : streamedBootstrap.otherFailure));
        QCOMPARE(waitForTask(streaming.repo->cachedBootstrap()).products.toArray(),
                 smallCatalogue());

        // Silence: given up after the receive time-out, as having no answer.
        QVERIFY(quietBranches.failure);
        QVERIFY(!quietBranches.failure->hasAnswer());
        QVERIFY2(quietBranches.failure->description().contains(QStringLiteral("15 s")),
                 qPrintable(quietBranches.failure->description()));

        // A renewal that never answers fails like a refused one: the request gets its
        // 401, the tokens stay, and the next 401 starts a renewal of its own.
        QVERIFY(renewedBranches.failure);
        QCOMPARE(renewedBranches.failure->status(), std::optional<int>(401));
        QCOMPARE(stuckRenewal.stores.secure->values.value(QStringLiteral("pos_access_token")),
                 QStringLiteral("token"));
        QCOMPARE(waitForTask(stuckRenewal.repo->branches(QStringLiteral("s-1"))).size(), 1);
        QCOMPARE(renewals, 2);
        QCOMPARE(stuckRenewal.stores.secure->values.value(QStringLiteral("pos_access_token")),
                 QStringLiteral("new"));
    }
};

QTEST_GUILESS_MAIN(TestSlowLinks)
#include "test_slow_links.moc"
