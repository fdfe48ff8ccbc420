/*
 * Drives an AgentClient over a local socket against a scripted peer and checks what it writes and
 * how it takes replies, notifications, bad frames and a lost connection. The fixture connects the
 * two and waits for the client's hello, so the first call of a test has id 1 and is the second
 * message the peer receives. Tests start a call, wait until the peer has it, let the peer answer
 * or close, and only then run the call's task to its result or exception. The connection tests at
 * the end work without the fixture, as they need an agent that is absent or does not accept.
 */
#include "tests/support/fake_agent_peer.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/agent_errors.h"
#include "vesko_core/agent_transport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesko {
namespace {

using testing::FakeAgentPeer;
using testing::runTask;
using testing::TempDataDir;

// Runs a task that must finish and returns the message of the exception it ended with, or "" for none.
template <typename T>
std::string failureOf(QCoro::Task<T>& task) {
    // The task is moved out of the caller's variable although it comes in by plain reference, so
    // each task can be passed here only once.
    try {
        runTask(std::move(task));
    } catch (const std::exception& error) {
        // AgentError, TypeError and the client's state errors can all be compared by their text
        // this way.
        return error.what();
    }
    return "";
}

class AgentClientTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may use `peer` and
    // `client` without checking them.
    void SetUp() override {
        peer = std::make_unique<FakeAgentPeer>(QString::fromStdString(dir.paths().socket()));
        ASSERT_TRUE(peer->isListening());
        client = runTask(AgentClient::connect(dir.paths()));
        // Waits for the hello, so that the counts in the tests hold: waitForReceived(2) means the
        // hello and one request.
        ASSERT_TRUE(peer->waitForReceived(1));
    }

    // The request the peer received last.
    const Json& lastRequest() const { return peer->received().back(); }

    // Members are destroyed in reverse order, the client first, then the peer and last the
    // directory, so the socket's directory outlives both ends.
    TempDataDir dir;
    std::unique_ptr<FakeAgentPeer> peer;
    std::unique_ptr<AgentClient> client;
};

TEST_F(AgentClientTest, SaysHelloThenNumbersRequestsWithKeysInOrder) {
    // The hello is a bare object without an id and uses up no number; the first request still gets
    // id 1.
    EXPECT_EQ(peer->received().front().dump(), R"({"role":"app"})");
    // Neither call is awaited yet. A QCoro task runs eagerly up to its first suspension, so both
    // requests are under way before any reply exists.
    auto first = client->call("getState");
    auto second = client->call("updateProfile", Json{{"id", "a"}});
    ASSERT_TRUE(peer->waitForReceived(3));
    // Comparing the dumped text rather than the values also pins the order of the keys, and shows
    // that a call without parameters sends an empty object.
    EXPECT_EQ(peer->received()[1].dump(), R"({"jsonrpc":"2.0","id":1,"method":"getState","params":{}})");
    EXPECT_EQ(peer->received()[2].dump(),
              R"({"jsonrpc":"2.0","id":2,"method":"updateProfile","params":{"id":"a"}})");

    // Replies in reverse order complete the right calls.
    peer->send(FakeAgentPeer::resultReply(2, "second"));
    peer->send(FakeAgentPeer::resultReply(1, "first"));
    EXPECT_EQ(runTask(std::move(second)), Json("second"));
    EXPECT_EQ(runTask(std::move(first)), Json("first"));
}

// One reply and its outcome: an empty `error` means the call must return `result`, otherwise it
// must throw an AgentError with that message and `result` is not looked at.
struct ReplyCase {
    std::string name;
    Json reply; // "id" is added
    Json result;
    std::string error;
};

class AgentClientReplyTest : public AgentClientTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(AgentClientReplyTest, TurnsTheReplyIntoAResultOrAnError) {
    auto call = client->call("setGuard", Json{{"graceMinutes", 5}});
    ASSERT_TRUE(peer->waitForReceived(2));
    Json reply = GetParam().reply;
    // IdAsFraction brings its own id, 1.0, which must match the integer id 1 of the test's first
    // call. The other replies take the id from the request.
    if (!reply.contains("id")) {
        reply["id"] = lastRequest()["id"];
    }
    peer->send(reply);
    if (GetParam().error.empty()) {
        EXPECT_EQ(runTask(std::move(call)), GetParam().result);
    } else {
        try {
            runTask(std::move(call));
            // Reached only when no exception came; without it, a call that wrongly succeeds would
            // pass the test unnoticed.
            ADD_FAILURE() << "the call succeeded";
        } catch (const AgentError& error) {
            EXPECT_EQ(error.message(), GetParam().error);
        }
    }
}

// An error counts only when it is an object, and then it wins over a result. A message that is
// missing or not text falls back to "Agent error". A reply with neither error nor result completes
// the call with null.
INSTANTIATE_TEST_SUITE_P(
    Replies, AgentClientReplyTest,
    ::testing::Values(
        ReplyCase{"Result", Json{{"result", {{"a", 1}}}}, Json{{"a", 1}}, ""},
        ReplyCase{"NoResultIsNull", Json::object(), Json(), ""},
        ReplyCase{"IdAsFraction", Json{{"id", 1.0}, {"result", 7}}, Json(7), ""},
        ReplyCase{"EmptyErrorObject", Json{{"error", Json::object()}}, Json(), "Agent error"},
        ReplyCase{"ErrorMessageNotText", Json{{"error", {{"message", 3}}}}, Json(), "Agent error"},
        ReplyCase{"ErrorWinsOverResult", Json{{"error", {{"message", "Locked"}}}, {"result", 1}}, Json(),
                  "Locked"},
        ReplyCase{"ErrorThatIsNoObjectIsIgnored", Json{{"error", "x"}, {"result", 2}}, Json(2), ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(AgentClientTest, NotificationsAndStrayMessagesDoNotCompleteACall) {
    // The spy has to be in place before the peer sends, since it records only signals emitted
    // after its creation.
    QSignalSpy states(client.get(), &AgentClient::states);
    auto call = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(2));
    // Of these four messages only the first is a usable state. The second has params that are no
    // object, the third answers an id never issued, and the fourth is not an object at all.
    peer->send(Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", {{"rev", 1}}}});
    peer->send(Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", 5}});
    peer->send(FakeAgentPeer::resultReply(99, "nobody asked"));
    peer->send(Json::array({1, 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.count() == 1; }, 2000));
    // The wait above ends at the first signal; this pause gives a wrongly emitted second one, or a
    // wrongly completed call, time to show.
    QTest::qWait(20);
    EXPECT_FALSE(call.isReady());
    EXPECT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).value<ParsedJson>().toJson(), Json({{"rev", 1}}));

    // The real id still completes the call, so the stray messages did no harm to the pending one.
    peer->send(FakeAgentPeer::resultReply(1, "done"));
    EXPECT_EQ(runTask(std::move(call)), Json("done"));
}

TEST_F(AgentClientTest, FramesReadTogetherCompleteEveryCallButOnlyTheNewestStateIsEmitted) {
    QSignalSpy states(client.get(), &AgentClient::states);
    auto call = client->call("updateProfile");
    ASSERT_TRUE(peer->waitForReceived(2));
    // sendRaw adds no header, so each message is framed here before the frames are joined into one
    // buffer.
    const auto frame = [](const Json& message) { return QByteArray::fromStdString(encodeFrame(message)); };
    const auto notification = [](const Json& params) {
        return Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", params}};
    };
    // One write, so that the client reads the frames at once: the first notification is superseded, a
    // later one that carries no document is not a newer state, and the reply still completes its call.
    peer->sendRaw(frame(notification({{"rev", 1}})) + frame(FakeAgentPeer::resultReply(1, {{"rev", 2}})) +
                  frame(notification({{"rev", 3}})) + frame(notification(5)) +
                  frame(FakeAgentPeer::resultReply(99, "nobody asked")));
    // The call gets the document of its own reply, revision 2, although revision 3 arrived in the
    // same read and is the one emitted as the state.
    EXPECT_EQ(runTask(std::move(call)), Json({{"rev", 2}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return states.count() >= 1; }, 2000));
    // Revision 1 must not follow as a second signal, which the exact count after this pause
    // checks.
    QTest::qWait(20);
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).value<ParsedJson>().toJson(), Json({{"rev", 3}}));
}

TEST_F(AgentClientTest, FramesNestedDeeperThanTheLimitCloseTheClient) {
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    // The reply object is one level, its result the rest.
    auto deepest = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(2));
    // With the object around it, the result reaches exactly maxJsonDepth levels, the deepest that
    // is still accepted.
    peer->sendRaw(QByteArray::fromStdString(
        encodeFrameText(R"({"jsonrpc":"2.0","id":1,"result":)" + nested(maxJsonDepth - 1) + "}")));
    EXPECT_EQ(failureOf(deepest), "");
    EXPECT_FALSE(client->isClosed());

    auto tooDeep = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(3));
    // One level more than before. The id matches the pending call, so nothing but the depth can
    // keep it from completing.
    peer->sendRaw(QByteArray::fromStdString(
        encodeFrameText(R"({"jsonrpc":"2.0","id":2,"result":)" + nested(maxJsonDepth) + "}")));
    // The client treats the frame as fatal: it closes, and the call fails with the disconnection
    // rather than with a parse error.
    EXPECT_EQ(failureOf(tooDeep), "Bad state: Disconnected from the agent");
    EXPECT_TRUE(client->isClosed());
}

TEST_F(AgentClientTest, GetStateDeliversTheDocumentOnBothPaths) {
    QSignalSpy states(client.get(), &AgentClient::states);
    // Answers each request with its own id, so getState can be run to its end without a separate
    // send.
    peer->autoReply = [](const Json& request) {
        return FakeAgentPeer::resultReply(request["id"], Json{{"profiles", Json::array()}});
    };
    const Json state = runTask(client->getState()).toJson();
    EXPECT_EQ(state, Json({{"profiles", Json::array()}}));
    // The same document arrives twice, as the task's result and through the signal, so listeners
    // see a state that someone else asked for.
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).value<ParsedJson>().toJson(), state);

    // A result that is not an object fails the call with a type error and must not reach the
    // listeners; the signal count stays at one.
    peer->autoReply = [](const Json& request) { return FakeAgentPeer::resultReply(request["id"], 42); };
    auto notAnObject = client->getState();
    EXPECT_EQ(failureOf(notAnObject), R"(Type error: "getState result" must be an object)");
    EXPECT_EQ(states.count(), 1);
}

TEST_F(AgentClientTest, PeerClosingFailsPendingCallsAndLaterOnes) {
    auto pending = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(2));
    // Taken before the peer closes, so that the test sees a waiting `done` task complete, not one
    // that was finished from the start.
    auto done = client->done();
    peer->closeConnection();
    EXPECT_EQ(failureOf(pending), "Bad state: Disconnected from the agent");
    runTask(std::move(done));
    EXPECT_TRUE(client->isClosed());
    auto later = client->call("getState");
    // The texts differ on purpose of the check: a call cut off by the closing says "Disconnected",
    // one started afterwards says "Not connected".
    EXPECT_EQ(failureOf(later), "Bad state: Not connected to the agent");
    QTest::qWait(10);
    EXPECT_EQ(peer->received().size(), 2u); // nothing more was written
}

TEST_F(AgentClientTest, MalformedFrameClosesTheClient) {
    QSignalSpy closed(client.get(), &AgentClient::closed);
    auto pending = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(2));
    // The header announces three bytes and the payload is three bytes of broken JSON. The explicit
    // size of 7 is needed because the zero bytes would otherwise end the string.
    peer->sendRaw(QByteArray("\x03\x00\x00\x00{]x", 7));
    EXPECT_EQ(failureOf(pending), "Bad state: Disconnected from the agent");
    EXPECT_TRUE(client->isClosed());
    // The failure must be signalled exactly once, even though it both fails a call and closes the
    // client.
    EXPECT_EQ(closed.count(), 1);
}

// The length a frame header announces, and whether the client must close on it alone.
class AgentClientFrameLimitTest : public AgentClientTest,
                                  public ::testing::WithParamInterface<std::pair<std::size_t, bool>> {};

TEST_P(AgentClientFrameLimitTest, FrameAnnouncedBeyondTheAgentsLimitClosesAtOnce) {
    const auto [length, closes] = GetParam();
    auto pending = client->call("getState");
    ASSERT_TRUE(peer->waitForReceived(2));
    // The header is little-endian, lowest byte first: a length of 258, which is 0x0102, would give
    // 02 01 00 00.
    const char header[] = {static_cast<char>(length & 0xff), static_cast<char>((length >> 8) & 0xff),
                           static_cast<char>((length >> 16) & 0xff),
                           static_cast<char>((length >> 24) & 0xff)};
    // No payload follows, so a client that closes can have judged only by the announced length.
    peer->sendRaw(QByteArray(header, 4));
    if (closes) {
        EXPECT_EQ(failureOf(pending), "Bad state: Disconnected from the agent");
    } else {
        // At exactly the limit the client goes on waiting for the payload. The pause gives it time
        // to close wrongly; the call stays unanswered.
        QTest::qWait(50);
    }
    EXPECT_EQ(client->isClosed(), closes);
}

// The two sides of the boundary: the limit itself is allowed, one byte more is not.
INSTANTIATE_TEST_SUITE_P(Lengths, AgentClientFrameLimitTest,
                         ::testing::Values(std::pair{protocol::maximumFrameBytes, false},
                                           std::pair{protocol::maximumFrameBytes + 1, true}));

TEST_F(AgentClientTest, CloseFlushesWhatWasWrittenThenCloses) {
    auto pending = client->call("shutdown");
    // No reply is ever sent, so close must not wait for the pending call; it fails that call
    // instead.
    runTask(client->close());
    EXPECT_TRUE(client->isClosed());
    EXPECT_EQ(failureOf(pending), "Bad state: Disconnected from the agent");
    // The request written just before closing still reaches the peer.
    ASSERT_TRUE(peer->waitForReceived(2));
    EXPECT_EQ(lastRequest()["method"], "shutdown");
    runTask(client->done()); // already done: returns at once
}

// A request is written out at once: the last one of a run (a rename sent as the window goes) reaches
// the agent although the event loop never turns again and the connection is dropped unflushed.
TEST_F(AgentClientTest, ARequestIsWrittenOutAtOnce) {
    auto pending = client->call("updateProfile", Json{{"id", "p1"}, {"patch", {{"name", "Deep work"}}}});
    // Destroys the client while its call is pending. The task outlives it and must end with an
    // exception instead of waiting forever.
    client.reset();
    EXPECT_EQ(failureOf(pending), "Bad state: Disconnected from the agent");
    ASSERT_TRUE(peer->waitForReceived(2));
    EXPECT_EQ(lastRequest()["params"]["patch"]["name"], "Deep work");
}

TEST(AgentClientConnectTest, FailsWithASocketErrorWhenNothingListens) {
    TempDataDir dir;
    auto connecting = AgentClient::connect(dir.paths());
    // The directory is new and holds no socket file, which the client reports as an agent that
    // isn't running.
    const std::string failure = failureOf(connecting);
    EXPECT_NE(failure.find("Could not connect to " + dir.paths().socket() + ": the agent isn't running"),
              std::string::npos)
        << failure;
}

// A socket error and the words expected after the path in the message.
struct FailureCase {
    const char* name;
    QLocalSocket::LocalSocketError error;
    const char* reason;
};

class ConnectFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConnectFailureTest, SaysWhyInPlainWordsAndKeepsThePath) {
    EXPECT_EQ(connectFailure("/run/vesko/agent.sock", GetParam().error),
              std::string("Could not connect to /run/vesko/agent.sock: ") + GetParam().reason);
}

// An unknown socket error deliberately shares its text with the timeout in this table; the other
// errors each have their own.
INSTANTIATE_TEST_SUITE_P(
    Errors, ConnectFailureTest,
    ::testing::Values(
        FailureCase{"ServerNotFound", QLocalSocket::ServerNotFoundError, "the agent isn't running"},
        FailureCase{"ConnectionRefused", QLocalSocket::ConnectionRefusedError,
                    "the agent isn't accepting connections"},
        FailureCase{"PeerClosed", QLocalSocket::PeerClosedError, "the agent closed the connection"},
        FailureCase{"SocketAccess", QLocalSocket::SocketAccessError, "permission denied"},
        FailureCase{"SocketResource", QLocalSocket::SocketResourceError,
                    "the system has no room for another connection"},
        FailureCase{"SocketTimeout", QLocalSocket::SocketTimeoutError, "the agent did not answer in time"},
        FailureCase{"UnknownSocket", QLocalSocket::UnknownSocketError, "the agent did not answer in time"},
        FailureCase{"UnsupportedSocketOperation", QLocalSocket::UnsupportedSocketOperationError,
                    "this system does not support the connection"},
        FailureCase{"Operation", QLocalSocket::OperationError, "the connection failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgentClientConnectTest, TimesOutWhenTheAgentDoesNotAccept) {
    TempDataDir dir;
    // A listener with a full backlog that never accepts.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so the copied path is followed by a terminating null. The path must be shorter
    // than sun_path, which the copy does not check.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.paths().socket();
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Linux still queues a connection with a backlog of zero, so the sockets below are needed to
    // use up the room.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a blocking connect would hang the test itself once the queue is
        // full. The results are ignored: some of these attempts are meant to fail.
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(filler);
    }

    QElapsedTimer timer;
    timer.start();
    auto connecting = AgentClient::connect(dir.paths());
    EXPECT_NE(failureOf(connecting).find("the agent did not answer in time"), std::string::npos);
    // The lower bound shows that the client kept trying instead of failing at once, the upper one
    // that it gives up; both leave slack for timers and slow machines.
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_LT(timer.elapsed(), 3000);
    for (int filler : fillers) {
        ::close(filler);
    }
    ::close(listener);
}

} // namespace
} // namespace vesko
