/*
 * Runs CaptureClient against a fake collector and checks which events arrive, which stay queued
 * and when a batch is sent. A test sets the client up, captures events, then flushes or moves the
 * manual clock and compares the collector's requests with the client's queue. Flush interval,
 * retry pauses and the request limit are tested by stopping one millisecond short and then adding
 * it. Replies still arrive through the Qt event loop, so tests wait in real time with settle or
 * qWait before they look.
 */
#include "tests/support/fake_analytics_collector.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/analytics/capture_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using ::testing::ElementsAre;
using vesko::testing::FakeAnalyticsCollector;
using vesko::testing::ManualClock;
using vesko::testing::runTask;
using vesko::testing::TempDataDir;

const QString kKey = QStringLiteral("phc_test_project_key_000000000000000000000000000");

// The clients are locals of the tests, so they are destroyed before the network manager, clock and
// collector that they work with.
class CaptureClientTest : public ::testing::Test {
protected:
    // Leaves the client without set-up, for tests that pass their own configuration. Clients made
    // within one test share the data directory, and with it the installation id.
    std::unique_ptr<CaptureClient> make(CaptureClient::Options options = {}) {
        return std::make_unique<CaptureClient>(network, clock, dir.path(), QStringLiteral("1.2.3"), options);
    }

    // Returns only after set-up has finished, so events captured on the result are accepted.
    std::unique_ptr<CaptureClient> ready(CaptureClient::Options options = {}) {
        auto client = make(options);
        runTask(client->setup({kKey, collector.host()}));
        return client;
    }

    CaptureClientTest() {
        QObject::connect(&network, &QNetworkAccessManager::finished, [this] { ++replies; });
    }

    // Runs the event loop until the client has had `count` replies (a failed connection is one) and has
    // handled them.
    void settle(std::size_t count) {
        // The counter runs over the whole test and all its clients, so a second wait asks for 2,
        // not for 1 again. A failed ASSERT here leaves only this function; the test itself goes
        // on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return replies >= count; }, 5000));
    }

    TempDataDir dir;
    QNetworkAccessManager network;
    std::size_t replies = 0;
    // Time stands still until a test advances it. The 89 milliseconds show that the timestamp is
    // padded to three digits, as .089.
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC)};
    FakeAnalyticsCollector collector;
};

TEST_F(CaptureClientTest, SendsAnonymousEventsInTheBatchFormat) {
    auto client = ready();
    // A screen view is sent as an ordinary event called "$screen", with the screen's name among
    // its properties.
    client->screen(QStringLiteral("desktop_profile"));
    Json properties = Json::object();
    properties["screen"] = "desktop_profile";
    properties["seconds"] = 1.5;
    client->capture(QStringLiteral("screen_time"), properties);
    client->flush();
    settle(1);

    const std::vector<Json> batches = collector.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0]["api_key"], kKey.toStdString());
    const Json& events = batches[0]["batch"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["event"], "$screen");
    EXPECT_EQ(events[0]["properties"]["$screen_name"], "desktop_profile");
    EXPECT_EQ(events[1]["event"], "screen_time");
    EXPECT_EQ(events[1]["properties"]["seconds"], 1.5);
    // These fields are added to each event next to the caller's own properties. The timestamps are
    // equal because the clock does not move between the two captures.
    for (const Json& event : events) {
        EXPECT_EQ(event["timestamp"], "2026-03-04T05:06:07.089Z");
        EXPECT_EQ(event["properties"]["distinct_id"], client->installationId().toStdString());
        EXPECT_EQ(event["properties"]["$lib"], CaptureClient::libraryName);
        EXPECT_EQ(event["properties"]["$lib_version"], "1.2.3");
        EXPECT_EQ(event["properties"]["$process_person_profile"], false);
        EXPECT_TRUE(event["uuid"].is_string());
    }
    EXPECT_NE(events[0]["uuid"], events[1]["uuid"]);
    EXPECT_FALSE(client->isTimerRunning());
}

TEST_F(CaptureClientTest, InstallationIdIsKeptInTheDataDirectory) {
    const QString first = ready()->installationId();
    EXPECT_FALSE(first.isEmpty());
    // The first client is already gone here, so the id can only have come from the data directory.
    EXPECT_EQ(ready()->installationId(), first);

    QFile file(dir.filePath(QString::fromLatin1(CaptureClient::installationIdFile)));
    // Opening for writing empties the file, so nothing of the old id is left.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an id");
    file.close();
    const QString replaced = ready()->installationId();
    EXPECT_NE(replaced, first);
    // The replacement must also be saved; otherwise each later client would make up another id.
    EXPECT_EQ(ready()->installationId(), replaced);
}

TEST_F(CaptureClientTest, SetupFailsWithoutAKeyOrAllowedHostAndNothingIsSent) {
    const std::pair<AnalyticsConfig, const char*> cases[] = {
        {{QString(), collector.host()}, "no project key is configured"},
        {{kKey, QUrl(QStringLiteral("http://collector.example.com"))},
         "the ingestion host is not an allowed service address"},
    };
    for (const auto& [config, error] : cases) {
        auto client = make();
        try {
            runTask(client->setup(config));
            // Records the failure without throwing, so the catch block below sees only errors from
            // set-up.
            ADD_FAILURE() << "set-up succeeded";
        } catch (const std::exception& failure) {
            EXPECT_STREQ(failure.what(), error);
        }
        // After a failed set-up, captures are discarded and not held for later, so the queue stays
        // empty and no timer starts.
        client->capture(QStringLiteral("screen_time"), Json::object());
        client->flush();
        EXPECT_EQ(client->queuedCount(), 0u);
        EXPECT_FALSE(client->isTimerRunning());
    }
    // Gives a request sent by mistake time to arrive; checking at once could miss it.
    QTest::qWait(30);
    EXPECT_TRUE(collector.server().requests().empty());
}

TEST_F(CaptureClientTest, BatchGoesOutAtTwentyOrAfterTheInterval) {
    auto client = ready();
    EXPECT_FALSE(client->isTimerRunning()) << "no timer while nothing waits";
    // One event short of the default batch size of twenty, so the events wait and the timer runs.
    // The twentieth is sent without a flush.
    for (int i = 0; i < 19; ++i) {
        client->capture(QStringLiteral("e"), Json::object());
    }
    QTest::qWait(30);
    EXPECT_TRUE(collector.server().requests().empty());
    EXPECT_TRUE(client->isTimerRunning());
    client->capture(QStringLiteral("e"), Json::object());
    settle(1);
    EXPECT_EQ(collector.events().size(), 20u);
    EXPECT_FALSE(client->isTimerRunning());

    client->capture(QStringLiteral("later"), Json::object());
    // The interval starts with the first event that waits, as no timer ran before it. At 29'999 ms
    // nothing has been sent, and one millisecond more completes the 30 seconds.
    clock.advance(std::chrono::milliseconds(29999));
    QTest::qWait(20);
    EXPECT_EQ(collector.server().requests().size(), 1u);
    clock.advance(std::chrono::milliseconds(1));
    settle(2);
    EXPECT_EQ(collector.eventLines().back(), QStringLiteral("later"));
    EXPECT_FALSE(client->isTimerRunning());
}

TEST_F(CaptureClientTest, ServerErrorIsRetriedAndClientErrorDropped) {
    // The answers are used in order, one for each request: two failures, a success and then a
    // refusal.
    collector.statuses = {500, 503, 200, 400};
    auto client = ready();
    client->capture(QStringLiteral("kept"), Json::object());
    client->flush();
    settle(1);
    EXPECT_EQ(client->queuedCount(), 1u) << "kept for a retry";
    // The first pause is one second (999 + 1 ms) and the second is two (1999 + 1 ms).
    clock.advance(std::chrono::milliseconds(999));
    QTest::qWait(20);
    EXPECT_EQ(collector.server().requests().size(), 1u);
    clock.advance(std::chrono::milliseconds(1));
    settle(2);
    clock.advance(std::chrono::milliseconds(1999));
    QTest::qWait(20);
    EXPECT_EQ(collector.server().requests().size(), 2u) << "the pause doubles";
    clock.advance(std::chrono::milliseconds(1));
    settle(3);
    const std::vector<Json> batches = collector.batches();
    ASSERT_EQ(batches.size(), 3u);
    // Comparing whole batches includes the uuids, so a retry must resend the stored events and not
    // build new ones.
    EXPECT_EQ(batches[0]["batch"], batches[2]["batch"]) << "the same events, with the same ids";
    EXPECT_EQ(client->queuedCount(), 0u);

    client->capture(QStringLiteral("refused"), Json::object());
    client->flush();
    settle(4);
    // Far longer than either pause above, so a retry that had been planned would have come due.
    clock.advance(std::chrono::minutes(10));
    QTest::qWait(20);
    EXPECT_EQ(collector.server().requests().size(), 4u) << "a 400 is not retried";
    EXPECT_EQ(client->queuedCount(), 0u);
    EXPECT_FALSE(client->isTimerRunning());
}

TEST_F(CaptureClientTest, UnreachableHostKeepsTheEventsForLater) {
    auto client = make();
    QUrl closed = collector.host();
    // Only the port changes, so set-up still accepts the host and the failure comes from the
    // connection.
    closed.setPort(1);
    runTask(client->setup({kKey, closed}));
    client->capture(QStringLiteral("offline"), Json::object());
    client->flush();
    settle(1);
    EXPECT_EQ(client->queuedCount(), 1u);
    EXPECT_TRUE(client->isTimerRunning()) << "a retry is pending";
}

TEST_F(CaptureClientTest, QueueDropsTheOldestPastItsBound) {
    CaptureClient::Options options;
    options.maxQueued = 5;
    // Above the eight events captured, so the batch size cannot empty the queue before the bound
    // is tested.
    options.flushAt = 100;
    auto client = ready(options);
    for (int i = 1; i <= 8; ++i) {
        client->capture(QStringLiteral("e%1").arg(i), Json::object());
    }
    // Eight events against a bound of five: e1 to e3 are dropped.
    EXPECT_EQ(client->queuedCount(), 5u);
    client->flush();
    settle(1);
    EXPECT_THAT(collector.eventLines(), ElementsAre("e4", "e5", "e6", "e7", "e8"));
}

TEST_F(CaptureClientTest, QuitSendsWhatWaits) {
    auto client = ready();
    client->capture(QStringLiteral("last"), Json::object());
    client->flushBeforeQuit();
    // There is no settle before this, so flushBeforeQuit must itself wait until the batch has been
    // delivered.
    EXPECT_EQ(collector.eventLines(), QStringList{"last"});
    EXPECT_EQ(client->queuedCount(), 0u);
}

TEST_F(CaptureClientTest, ATricklingOrEndlessAnswerEndsAtTheRequestLimitAndIsRetried) {
    for (const bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "endless" : "trickling");
        collector.server().answer = [endless](const testing::HttpRequest&) {
            testing::HttpAnswer answer{200, QByteArray(200, ' ')};
            answer.trickle = std::chrono::milliseconds(50);
            answer.endless = endless;
            return answer;
        };
        // Both rounds use the same collector, so the new request is recognised by the count going
        // up.
        const std::size_t before = collector.server().requests().size();
        auto client = ready();
        client->capture(QStringLiteral("slow"), Json::object());
        client->flush();
        // The request must have arrived before the clock moves, so that the limit runs out while
        // the answer is still coming in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return collector.server().requests().size() > before; }, 5000));
        // The trickling answer is cut off when the clock reaches ten seconds (9999 + 1 ms). The
        // endless one must be given up without the clock being moved.
        if (!endless) {
            clock.advance(std::chrono::milliseconds(9999));
            QTest::qWait(20);
            // Events being sent are not counted as queued, so 0 means the request is still open
            // and 1 means the batch has come back.
            EXPECT_EQ(client->queuedCount(), 0u) << "still sending";
            clock.advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return client->queuedCount() == 1; }, 3000))
            << "the batch is back for a retry";
        EXPECT_TRUE(client->isTimerRunning());
    }
}

// At quit a failing service gets one attempt, however long the quit limit leaves.
TEST_F(CaptureClientTest, QuitSendsOnceToAFailingService) {
    // More failures than the two requests expected, so a further attempt would fail as well and
    // show up in the count.
    collector.statuses = {500, 500, 500, 500, 500, 500, 500, 500};
    auto client = ready();
    client->capture(QStringLiteral("first"), Json::object());
    client->flush();
    settle(1);
    ASSERT_TRUE(client->isTimerRunning()) << "a retry pause runs";
    // The pause cannot run out by itself, since the manual clock stands still. Quitting must skip
    // it and send the batch once more, which makes two requests in all.
    client->flushBeforeQuit();
    EXPECT_EQ(collector.server().requests().size(), 2u) << "the pause cut short once";

    auto refused = make();
    QUrl closed = collector.host();
    closed.setPort(1);
    runTask(refused->setup({kKey, closed}));
    refused->capture(QStringLiteral("offline"), Json::object());
    // Measures real time, because the manual clock would show no delay if the call went on trying.
    QElapsedTimer elapsed;
    elapsed.start();
    refused->flushBeforeQuit();
    EXPECT_LT(elapsed.elapsed(), 1000) << "no second attempt within the quit limit";
    EXPECT_EQ(refused->queuedCount(), 1u);
}

} // namespace
} // namespace vesko
