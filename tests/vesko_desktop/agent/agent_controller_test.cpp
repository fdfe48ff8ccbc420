/*
 * Runs the agent controller against a scripted peer and checks what it makes of connections,
 * states, replies and failures. On connecting, the peer receives a hello and then getState, which
 * the fixture answers; other requests go to a handler that a test sets before sending. Outcomes
 * are empty on success and hold the error text otherwise. Tests about retries and limits swap in a
 * controller on a manual clock: they advance that clock for the timers but still run the Qt event
 * loop, because the socket traffic takes real time.
 */
#include "tests/support/connected_screen.h"
#include "tests/support/fake_agent_peer.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "vesko_core/agent_errors.h"
#include "vesko_desktop/agent/agent_controller.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::FakeAgentPeer;
using testing::runTask;

// The revision tells the tests which document the controller holds at the moment. The fixed "now"
// lets the clock offset be worked out exactly.
Json stateDocument(int revision) {
    return Json{{"now", 1767225600000}, {"rulesRevision", revision}, {"profiles", Json::array()}};
}

// A controller connected to a scriptable peer that answers "getState" with revision 1 unless told otherwise.
class AgentControllerTest : public testing::ConnectedAgent {
protected:
    void SetUp() override {
        peer->autoReply = [this](const Json& request) -> std::optional<Json> {
            if (request["method"] == "getState") {
                return FakeAgentPeer::resultReply(request["id"], stateDocument(1));
            }
            // Looked up at each request, so a test can set its handler after connecting. Without a
            // handler the peer stays silent and the request remains pending.
            return answer ? answer(request) : std::nullopt;
        };
    }

    // The params of the last request the peer received.
    Json lastParams() const { return peer->received().back()["params"]; }

    std::function<std::optional<Json>(const Json&)> answer;
};

TEST_F(AgentControllerTest, RequestWhileDisconnectedSendsNothing) {
    // Nothing has called connect() yet, so the task ends with the message instead of waiting for a
    // connection.
    EXPECT_EQ(runTask(controller->deleteProfile("a")), QString("Vesko isn't running yet."));
    EXPECT_FALSE(peer->hasConnection());
}

TEST_F(AgentControllerTest, NotifiesOnConnectingAndOnEveryState) {
    QSignalSpy changed(controller.get(), &AgentController::changed);
    connect();
    EXPECT_TRUE(controller->isConnected());
    EXPECT_FALSE(controller->error());
    EXPECT_EQ(changed.count(), 2); // connected, then the first state
    EXPECT_EQ(controller->state()->rulesRevision(), 1);

    // Pushed by the peer without a request. The count going from 2 to 3 shows that one state
    // causes one notification.
    peer->notifyState(stateDocument(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state()->rulesRevision() == 2; }, 2000));
    EXPECT_EQ(changed.count(), 3);
}

// What refreshRules makes of one reply. An empty outcome means success, and a revisionAfter of 1
// means that the state fetched on connecting is still held.
struct ReplyCase {
    std::string name;
    Json reply; // the reply's members besides "jsonrpc" and "id"
    std::optional<QString> outcome;
    int revisionAfter;
};

class AgentControllerReplyTest : public AgentControllerTest,
                                 public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AgentControllerReplyTest, TurnsRepliesIntoOutcomes) {
    connect();
    answer = [](const Json& request) -> std::optional<Json> {
        // A copy, because the id has to be the request's own for the client to match the reply to
        // it.
        Json reply = GetParam().reply;
        reply["jsonrpc"] = "2.0";
        reply["id"] = request["id"];
        return reply;
    };
    EXPECT_EQ(runTask(controller->refreshRules()), GetParam().outcome);
    EXPECT_EQ(controller->state()->rulesRevision(), GetParam().revisionAfter);
}

// An object result is taken as the new state document, so the revision goes from 1 to 5, while a
// plain true only acknowledges the request. Errors leave the state alone, and one without a
// message gets a fixed text.
INSTANTIATE_TEST_SUITE_P(
    Replies, AgentControllerReplyTest,
    ::testing::Values(
        ReplyCase{"ObjectReplacesTheState", Json{{"result", stateDocument(5)}}, std::nullopt, 5},
        ReplyCase{"TrueChangesNothing", Json{{"result", true}}, std::nullopt, 1},
        ReplyCase{"AgentErrorIsTheMessage", Json{{"error", {{"message", "Profile is locked."}}}},
                  QString("Profile is locked."), 1},
        ReplyCase{"ErrorWithoutMessage", Json{{"error", Json::object()}}, QString("Agent error"), 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(AgentControllerTest, CreateProfileReportsTheCreatedIdOnlyWhenItIsText) {
    connect();
    Json createdId = "p-7";
    // createdId is captured by reference, so assigning to it further down changes the next reply.
    answer = [&](const Json& request) -> std::optional<Json> {
        Json document = stateDocument(3);
        document["createdProfileId"] = createdId;
        return FakeAgentPeer::resultReply(request["id"], document);
    };
    QStringList created;
    const auto onCreated = [&](const QString& id) { created.append(id); };

    EXPECT_EQ(runTask(controller->createProfile("Work", onCreated)), std::nullopt);
    EXPECT_EQ(lastParams().dump(), R"({"name":"Work"})");
    EXPECT_EQ(created, QStringList{"p-7"});

    // A number instead of text: the request still succeeds and its document is still taken as the
    // state, but the callback isn't called, so the list keeps its single entry.
    createdId = 7;
    EXPECT_EQ(runTask(controller->createProfile("Copy", onCreated, QString("p-7"))), std::nullopt);
    EXPECT_EQ(lastParams().dump(), R"({"name":"Copy","copyOf":"p-7"})");
    EXPECT_EQ(created, QStringList{"p-7"});
    EXPECT_EQ(controller->state()->rulesRevision(), 3);
}

TEST_F(AgentControllerTest, SendsOnlyTheGivenParams) {
    connect();
    answer = [](const Json& request) { return FakeAgentPeer::resultReply(request["id"], true); };
    // The table holds functions because a QCoro task starts running as soon as it is created; each
    // request must go out in its own turn of the loop for back() to find it. An argument left out
    // must be missing from the params, whereas 0 and false are given values and are sent. The
    // dumps compare the order of the members too.
    const std::vector<std::pair<std::function<QCoro::Task<AgentController::Outcome>()>, std::string>> cases =
        {
            {[&] { return controller->lockProfile("a", 30); },
             R"({"method":"lockProfile","params":{"id":"a","minutes":30}})"},
            {[&] { return controller->lockProfile("a", std::nullopt, true); },
             R"({"method":"lockProfile","params":{"id":"a","untilScheduleEnds":true}})"},
            {[&] { return controller->setGuard(true); },
             R"({"method":"setGuard","params":{"blockUnsupported":true}})"},
            {[&] { return controller->setGuard(std::nullopt, 0); },
             R"({"method":"setGuard","params":{"graceMinutes":0}})"},
            {[&] { return controller->setGuard(false, 5); },
             R"({"method":"setGuard","params":{"graceMinutes":5,"blockUnsupported":false}})"},
            {[&] { return controller->setBlockScreenStyle(BlockScreenStyle::animatedMascot); },
             R"({"method":"setBlockScreenStyle","params":{"style":"animatedMascot"}})"},
            {[&] {
                 // A null inside a patch has to reach the agent as null, unlike an argument that
                 // was left out.
                 return controller->updateProfile("a", Json{{"filters", {{"x/y", nullptr}}}});
             },
             R"({"method":"updateProfile","params":{"id":"a","patch":{"filters":{"x/y":null}}}})"},
            {[&] { return controller->closeBrowser("chrome"); },
             R"({"method":"closeBrowser","params":{"id":"chrome"}})"},
            {[&] { return controller->registerBrowsers(); }, R"({"method":"registerBrowsers","params":{}})"},
            {[&] { return controller->restartAgent(); }, R"({"method":"shutdown","params":{}})"},
        };
    for (const auto& [send, expected] : cases) {
        EXPECT_EQ(runTask(send()), std::nullopt);
        const Json& request = peer->received().back();
        EXPECT_EQ(Json({{"method", request["method"]}, {"params", request["params"]}}).dump(), expected);
    }
}

TEST_F(AgentControllerTest, LostConnectionKeepsTheStateAndReconnects) {
    connect();
    // No handler is set, so this request stays unanswered. The peer has then received three
    // messages: the hello, getState and this one. Waiting for the third makes sure the request is
    // under way when the connection closes.
    auto pending = controller->updateProfile("a", Json{{"enabled", false}});
    ASSERT_TRUE(peer->waitForReceived(3));
    peer->closeConnection();
    EXPECT_EQ(runTask(std::move(pending)), QString("Disconnected from the agent"));
    EXPECT_FALSE(controller->isConnected());
    EXPECT_TRUE(controller->isRetryPending());
    EXPECT_EQ(controller->state()->rulesRevision(), 1);
    // A request made between the loss and the retry is refused, not kept for the next connection.
    EXPECT_EQ(runTask(controller->refreshRules()), QString("Vesko isn't running yet."));

    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected(); }, 2000));
    ASSERT_TRUE(peer->waitForReceived(2)); // hello and getState on the new connection
}

TEST_F(AgentControllerTest, FailedAttemptsRecordTheErrorAndRetryEveryInterval) {
    testing::ManualClock clock;
    int attempts = 0;
    controller = std::make_unique<AgentController>(
        [&]() -> QCoro::Task<std::unique_ptr<AgentClient>> {
            // The first two attempts fail and the third reaches the fixture's peer.
            if (++attempts < 3) {
                throw StateError("Vesko's agent didn't start. See /x/agent.log.");
            }
            return AgentClient::connect(dir.paths());
        },
        2000ms, clock);
    controller->connectNow();
    // No event loop is needed before this check: the connect function throws without suspending,
    // so the failure is recorded before connectNow returns. The "Bad state: " prefix is not part
    // of the message given to StateError.
    EXPECT_EQ(controller->error(), QString("Bad state: Vesko's agent didn't start. See /x/agent.log."));
    EXPECT_TRUE(controller->isRetryPending());

    // One millisecond short of the 2000 ms interval, so the next step lands exactly on it. The
    // second failure starts a new interval, which puts the third attempt at 4000 ms.
    clock.advance(1999ms);
    EXPECT_EQ(attempts, 1);
    clock.advance(1ms);
    EXPECT_EQ(attempts, 2);
    clock.advance(2000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().has_value(); }, 2000));
    EXPECT_EQ(attempts, 3);
    EXPECT_FALSE(controller->error());
    EXPECT_FALSE(controller->isRetryPending());
    // The document arrived at the clock's time: its "now" minus that is the agent's clock offset.
    EXPECT_EQ(controller->state()->clockOffset(), 1767225600000 - clock.now().toMSecsSinceEpoch());
}

TEST_F(AgentControllerTest, FailedFirstStateFetchClosesThatConnection) {
    // Replaces the fixture's reply, so that getState itself fails although the connection was
    // made. The controller must not keep a connection that gave it no state.
    peer->autoReply = [](const Json& request) {
        return FakeAgentPeer::errorReply(request["id"], "Starting up");
    };
    controller->connectNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->error().has_value(); }, 2000));
    EXPECT_EQ(controller->error(), QString("Starting up"));
    EXPECT_FALSE(controller->isConnected());
    EXPECT_TRUE(controller->isRetryPending());
    EXPECT_TRUE(peer->waitForDisconnections(1));
}

TEST_F(AgentControllerTest, SilentAgentCountsAsAFailedConnectionAndIsRetried) {
    testing::ManualClock clock;
    bool silent = true;
    peer->autoReply = [&](const Json& request) -> std::optional<Json> {
        if (silent) {
            return std::nullopt;
        }
        return FakeAgentPeer::resultReply(request["id"], stateDocument(1));
    };
    controller = std::make_unique<AgentController>(
        [paths = dir.paths()] { return AgentClient::connect(paths); }, 2000ms, clock);
    controller->connectNow();
    // Once getState has arrived, the wait for its answer has begun. Advancing the clock sooner
    // could move it before the limit starts to count.
    ASSERT_TRUE(peer->waitForReceived(2)); // hello and getState
    clock.advance(AgentController::firstStateLimit - 1ms);
    // Real time for socket events, so that a close that came too early would show in the checks
    // below.
    QTest::qWait(20);
    EXPECT_TRUE(controller->isConnected()) << "still within the limit";
    EXPECT_FALSE(controller->isRetryPending());

    clock.advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->error().has_value(); }, 2000));
    EXPECT_EQ(controller->error(), QString("The agent did not answer within 10 seconds"));
    EXPECT_FALSE(controller->isConnected());
    EXPECT_TRUE(controller->isRetryPending());
    EXPECT_TRUE(peer->waitForDisconnections(1));

    // Has to change before the clock moves on, because the advance of 2000 ms sets off the retry,
    // whose getState must be answered.
    silent = false;
    clock.advance(2000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().has_value(); }, 2000));
    EXPECT_FALSE(controller->error());
}

} // namespace
} // namespace vesko
