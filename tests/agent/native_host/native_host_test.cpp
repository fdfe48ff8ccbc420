// The native-messaging host as a browser runs it: the built program on pipes, against the fake agent
// and the reference agent.

#include "tests/support/fake_agent_peer.h"
#include "tests/support/native_message_frame.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace vesko {
namespace {

using testing::FakeAgentPeer;
using testing::runTask;

constexpr const char* origin = "chrome-extension://fcbiboabhnepegccjkngjheocghggblj/";
// Counts the reply's JSON alone, without the four length bytes in front of it:
// RepliesUpToTheBrowsersLimit expects 1048576 bytes to pass and 1048577 to be replaced.
constexpr std::uint32_t maxReplyBytes = 1024 * 1024;
// The largest payload the host takes from a browser, 4 * 1024 * 1024 = 4194304 bytes. InputEndTest
// spells out this number and the next one in the log text it expects, so a new limit has to change
// there too.
constexpr std::uint32_t maxMessageBytes = 4 * 1024 * 1024;
// Compared as a whole value, so a change to the host's wording has to be made here as well.
const Json unreachable = {{"ok", false}, {"reason", "Can't reach Vesko. Open the Vesko app."}};

using testing::nativeMessageFrame;

QByteArray frameOf(const Json& message) {
    return nativeMessageFrame(message.dump());
}

// The host on pipes, as a browser holds it.
class HostTest : public ::testing::Test {
protected:
    // Several tests finish without closing the host's input, and a failed assertion can leave any
    // of them early, so the process may still be running here. It is ended before the fixture's
    // members go away.
    void TearDown() override {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments = {origin}) {
        startProgram(VESKO_NATIVE_HOST_PROGRAM, arguments);
    }

    // The environment has to be set before start(), since the child gets it then. VESKO_DATA_DIR
    // points the host at this test's own directory, where the agent under test has its socket. The
    // function returns void because ASSERT_TRUE can only be used in such a function.
    void startProgram(const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VESKO_DATA_DIR", data.path());
        host.setProcessEnvironment(environment);
        host.start(program, arguments);
        ASSERT_TRUE(host.waitForStarted(5000));
    }

    // The next reply, after checking that it is one whole frame; nullopt when none came in time.
    std::optional<Json> nextReply(int timeoutMs = 10000) {
        std::optional<Json> reply;
        // A reply that does not come in time leaves `reply` empty.
        (void)QTest::qWaitFor(
            [&] {
                // A pipe may deliver a frame in pieces, or the start of the next one along with
                // it. The bytes therefore gather in `output`, which outlives the call, and
                // qWaitFor handles events between two looks at it.
                output += host.readAllStandardOutput();
                std::uint32_t length = 0;
                if (output.size() < 4) {
                    return false;
                }
                // The length is in the machine's own byte order, as native messaging defines it.
                // Copying it out avoids reading an integer from an unaligned address.
                std::memcpy(&length, output.constData(), sizeof length);
                // The sum is made in 64 bits: in 32 bits a length of 4294967295 plus 4 would wrap
                // to 3, and a broken frame would look complete.
                if (static_cast<std::uint64_t>(output.size()) < 4 + std::uint64_t(length)) {
                    return false;
                }
                // The view points into the buffer of `output`, so parsing has to come before the
                // frame is removed.
                reply = parseJson(std::string_view(output.constData() + 4, length));
                output.remove(0, 4 + length);
                return true;
            },
            timeoutMs);
        return reply;
    }

    // Sends one message and waits for its reply before returning, so messages never overlap. When
    // no reply comes the result is a string, which equals none of the objects the tests expect,
    // and the comparison fails showing "no reply".
    Json exchange(const Json& message) {
        host.write(frameOf(message));
        return nextReply().value_or(Json("no reply"));
    }

    // Closes the host's input and waits for it to end; its exit code, or -1 when it did not end normally.
    int exitCode(int timeoutMs = 10000) {
        // The end of its input is how the host learns that the browser is done with it. QProcess
        // closes the channel only after the bytes already written have gone out, so a test may
        // write and call this straight away.
        host.closeWriteChannel();
        // A host that crashed or still runs gives -1, which cannot be mistaken for the codes 0, 1
        // and 2 that the tests expect.
        if (!QTest::qWaitFor([&] { return host.state() == QProcess::NotRunning; }, timeoutMs) ||
            host.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return host.exitCode();
    }

    // Reading takes the text out of the process's buffer, so a second call returns only what was
    // logged since the first. Call it after the step that makes the host log, best once the host
    // has ended or replied.
    std::string errors() { return host.readAllStandardError().toStdString(); }

    testing::TempDataDir data;
    QProcess host;
    QByteArray output;
};

// The host against the scriptable fake agent.
class NativeHostTest : public HostTest {
protected:
    // The messages the agent was asked about, in order, on its current connection.
    std::vector<Json> forwarded() const {
        std::vector<Json> messages;
        for (const Json& frame : agent.received()) {
            // The hello holds a role and an origin but no method, which keeps it out of the
            // result.
            if (frame.contains("method")) {
                messages.push_back(frame["params"]["message"]);
            }
        }
        return messages;
    }

    // The base class is built first, so `data` already exists when its socket path is needed here,
    // and it is destroyed after the agent.
    FakeAgentPeer agent{QString::fromStdString(data.paths().socket())};
};

TEST_F(NativeHostTest, SaysHelloOnceAndAnswersEachMessageWithTheAgentsResult) {
    int answered = 0;
    // The counter ties each reply to its message. The first answer is expected to be 1, so the
    // hello must not pass through autoReply.
    agent.autoReply = [&](const Json& request) {
        return FakeAgentPeer::resultReply(request["id"], Json{{"ok", true}, {"answer", ++answered}});
    };
    start();

    const Json sync = {{"type", "sync"}, {"extensionVersion", "1.2.0"}, {"tabs", {{"open", 3}}}};
    const Json events = {{"type", "events"}, {"events", Json::array({{{"kind", "blocked"}}})}};
    EXPECT_EQ(exchange(sync), (Json{{"ok", true}, {"answer", 1}}));
    EXPECT_EQ(exchange(events), (Json{{"ok", true}, {"answer", 2}}));

    const std::vector<Json>& frames = agent.received();
    // One hello and two requests: a hello before each message would make four frames.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], (Json{{"role", "nativeHost"}, {"origin", origin}}));
    for (const Json& request : {frames[1], frames[2]}) {
        EXPECT_EQ(request["jsonrpc"], "2.0");
        EXPECT_EQ(request["method"], "extensionMessage");
    }
    // The host matches answers to requests by id, so two requests on one connection must not share
    // one.
    EXPECT_NE(frames[1]["id"], frames[2]["id"]);
    EXPECT_EQ(forwarded(), (std::vector<Json>{sync, events}));
    EXPECT_EQ(agent.disconnections(), 0);
    EXPECT_EQ(exitCode(), 0);
}

TEST_F(NativeHostTest, IgnoresNotificationsAndAnswersForOtherMessages) {
    start();
    host.write(frameOf(Json{{"type", "sync"}}));
    // No autoReply is set, so the host stays waiting while the test chooses what arrives and in
    // which order. Frame 0 is the hello and frame 1 the request, whose id is needed to build the
    // replies.
    ASSERT_TRUE(agent.waitForReceived(2, 5000));
    const Json id = agent.received()[1]["id"];
    agent.notifyState(Json{{"browsers", Json::array()}});
    // This id belongs to no request that was sent. If the host took any reply as its answer, the
    // browser would see the "wrong" field.
    agent.send(FakeAgentPeer::resultReply(id.get<std::int64_t>() + 1, Json{{"ok", true}, {"wrong", true}}));
    agent.send(FakeAgentPeer::resultReply(id, Json{{"ok", true}}));
    EXPECT_EQ(nextReply(), (Json{{"ok", true}}));
}

// Input that is not a JSON object is answered as an empty message would be, and the host goes on.
struct OddMessage {
    const char* name;
    std::string payload;
};

void PrintTo(const OddMessage& value, std::ostream* out) {
    *out << value.name;
}

class OddMessageTest : public NativeHostTest, public ::testing::WithParamInterface<OddMessage> {};

TEST_P(OddMessageTest, IsForwardedAsAnEmptyObject) {
    agent.autoReply = FakeAgentPeer::answeringWith(Json{{"ok", true}});
    start();
    // The payload is framed as it stands, since a Json value could not hold broken text.
    host.write(nativeMessageFrame(GetParam().payload));
    EXPECT_EQ(nextReply(), (Json{{"ok", true}}));
    // A second, sound message shows that the host dropped exactly the odd frame and is still
    // reading at a frame boundary.
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), (Json{{"ok", true}}));
    EXPECT_EQ(forwarded(), (std::vector<Json>{Json::object(), Json{{"type", "sync"}}}));
    EXPECT_EQ(exitCode(), 0);
    EXPECT_NE(errors().find("answering it as an empty message"), std::string::npos);
}

// Four different ways to miss an object: text cut off in the middle, a frame of length zero, valid
// JSON of another kind, and a byte that cannot occur in UTF-8.
INSTANTIATE_TEST_SUITE_P(NativeHost, OddMessageTest,
                         ::testing::Values(OddMessage{"NotJson", "{\"type\": "}, OddMessage{"Empty", ""},
                                           OddMessage{"AnArray", "[{\"type\": \"events\"}]"},
                                           OddMessage{"InvalidUtf8", "{\"type\": \"\xff\"}"}),
                         [](const auto& info) { return std::string(info.param.name); });

// How the host ends when its input stops or cannot be trusted.
struct InputEnd {
    const char* name;
    QByteArray input;
    int exitCode;
    const char* logged; // empty when nothing need be said
};

void PrintTo(const InputEnd& value, std::ostream* out) {
    *out << value.name;
}

class InputEndTest : public NativeHostTest, public ::testing::WithParamInterface<InputEnd> {};

TEST_P(InputEndTest, EndsTheHost) {
    agent.autoReply = FakeAgentPeer::answeringWith(Json{{"ok", true}});
    start();
    host.write(GetParam().input);
    // exitCode() closes the pipe right behind the input, so a frame that announces more bytes than
    // follow can never be completed.
    EXPECT_EQ(exitCode(), GetParam().exitCode);
    EXPECT_NE(errors().find(GetParam().logged), std::string::npos);
    // Nothing of a broken or refused message reaches the agent.
    EXPECT_TRUE(forwarded().empty());
}

// Input that ends between two frames is a normal end, code 0; a cut or oversized frame gives 1.
// The second argument of nativeMessageFrame sets the announced length apart from the payload:
// {"type" is 7 bytes but announces 20, hence "after 7 of 20". In the oversized cases only two
// bytes follow the length, so the refusal has to come from the length alone. QByteArray gets its
// size explicitly because the bytes contain a zero.
INSTANTIATE_TEST_SUITE_P(
    NativeHost, InputEndTest,
    ::testing::Values(
        InputEnd{"Nothing", QByteArray(), 0, ""},
        InputEnd{"InsideTheLength", QByteArray("\x05\x00", 2), 1, "inside a message length"},
        InputEnd{"InsideThePayload", nativeMessageFrame("{\"type\"", 20), 1, "after 7 of 20 message bytes"},
        InputEnd{"OverTheLimit", nativeMessageFrame("{}", maxMessageBytes + 1), 1,
                 "refused a message of 4194305 bytes, over the limit of 4194304"},
        InputEnd{"HugeLength", nativeMessageFrame("{}", 0xFFFFFFFFu), 1, "refused a message of 4294967295"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeHostTest, TakesAMessageOfTheLargestSize) {
    agent.autoReply = FakeAgentPeer::answeringWith(Json{{"ok", true}});
    start();
    const std::string opening = R"({"type":"events","padding":")";
    // The opening takes 28 bytes and the closing quote and brace 2, so 4194304 - 28 - 2 = 4194274
    // padding characters fill the message to the limit exactly.
    const std::string payload = opening + std::string(maxMessageBytes - opening.size() - 2, 'x') + "\"}";
    ASSERT_EQ(payload.size(), maxMessageBytes);
    host.write(nativeMessageFrame(payload));
    EXPECT_EQ(nextReply(), (Json{{"ok", true}}));
    ASSERT_EQ(forwarded().size(), 1u);
    // Comparing text rather than values also covers the order of the keys, "type" before
    // "padding".
    EXPECT_EQ(forwarded()[0].dump(), payload);
}

// A reply of exactly the browsers' limit goes out whole; one byte more is replaced by an error.
TEST_F(NativeHostTest, RepliesUpToTheBrowsersLimit) {
    const std::string opening = R"({"ok":true,"padding":")";
    // Here the opening takes 22 bytes, which leaves 1048576 - 22 - 2 = 1048552 padding characters.
    // The size is asserted below because the test means nothing if dump() writes the object
    // differently.
    const Json largest =
        Json{{"ok", true}, {"padding", std::string(maxReplyBytes - opening.size() - 2, 'x')}};
    ASSERT_EQ(largest.dump().size(), maxReplyBytes);
    Json tooLarge = largest;
    tooLarge["padding"] = largest["padding"].get<std::string>() + "x";
    std::vector<Json> results{largest, tooLarge, Json{{"ok", true}}};
    // Hands out the prepared results in order, one for each request, so the calls to exchange()
    // below must follow the same order.
    agent.autoReply = [&](const Json& request) {
        Json result = results.front();
        results.erase(results.begin());
        return FakeAgentPeer::resultReply(request["id"], result);
    };
    start();

    EXPECT_EQ(exchange(Json::object()), largest);
    EXPECT_EQ(exchange(Json::object()),
              (Json{{"ok", false}, {"reason", "Vesko's answer is too large for the browser."}}));
    // The oversized answer must cost only its own message: the next one is served as usual.
    EXPECT_EQ(exchange(Json::object()), (Json{{"ok", true}}));
    EXPECT_NE(errors().find("longer than a browser takes"), std::string::npos);
}

// Whatever keeps the agent's answer from arriving, the extension hears that Vesko cannot be reached,
// and the next message connects afresh and gets through.
enum class AgentFault {
    answersWithAnError,
    answersWithoutAResult,
    sendsAMalformedFrame,
    closesTheConnection,
    neverAnswers
};

struct FaultCase {
    const char* name;
    AgentFault fault;
    // Text expected in the host's error output. The extension gets the same reply for each fault,
    // so only this shows that the intended one happened.
    const char* logged;
};

void PrintTo(const FaultCase& value, std::ostream* out) {
    *out << value.name;
}

class AgentFaultTest : public NativeHostTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AgentFaultTest, TellsTheExtensionVeskoIsUnreachableAndRecovers) {
    // Only the first request meets the fault; clearing the flag lets the second be answered
    // properly, which is how recovery is tested.
    bool faulty = true;
    agent.autoReply = [&](const Json& request) -> std::optional<Json> {
        if (!faulty) {
            return FakeAgentPeer::resultReply(request["id"], Json{{"ok", true}});
        }
        faulty = false;
        switch (GetParam().fault) {
        case AgentFault::answersWithAnError:
            return FakeAgentPeer::errorReply(request["id"], "Unknown browser.");
        case AgentFault::answersWithoutAResult:
            // A well-formed reply with the right id, but its result is an array where the host
            // needs an object.
            return FakeAgentPeer::resultReply(request["id"], Json::array());
        case AgentFault::sendsAMalformedFrame:
            // The length says 3 and three bytes follow, so the frame is complete and only its JSON
            // is cut off. The size 7 is given because the length bytes contain zeros.
            agent.sendRaw(QByteArray("\x03\x00\x00\x00{\"o", 7));
            return std::nullopt;
        case AgentFault::closesTheConnection:
            agent.closeConnection();
            return std::nullopt;
        case AgentFault::neverAnswers:
            return std::nullopt;
        }
        return std::nullopt;
    };
    start();

    // nextReply() would wait up to 10 seconds, so without this clock a host that gives up too late
    // would still pass.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), unreachable);
    // Every wait is bounded, the longest by the time an answer may take.
    EXPECT_LT(timer.elapsed(), 7000);
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), (Json{{"ok", true}}));
    // The list of received frames starts over with each connection, so its first frame is a hello
    // whether the host kept the connection or opened a new one.
    EXPECT_EQ(agent.received().front(), (Json{{"role", "nativeHost"}, {"origin", origin}}));
    EXPECT_NE(errors().find(GetParam().logged), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(NativeHost, AgentFaultTest,
                         ::testing::Values(FaultCase{"AnswersWithAnError", AgentFault::answersWithAnError,
                                                     "the agent refused the message: Unknown browser."},
                                           FaultCase{"AnswersWithoutAResult",
                                                     AgentFault::answersWithoutAResult, "no result object"},
                                           FaultCase{"SendsAMalformedFrame", AgentFault::sendsAMalformedFrame,
                                                     "the agent sent a malformed frame"},
                                           FaultCase{"ClosesTheConnection", AgentFault::closesTheConnection,
                                                     "the agent closed the connection"},
                                           FaultCase{"NeverAnswers", AgentFault::neverAnswers,
                                                     "the agent did not answer in time"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeHostTest, TellsTheExtensionVeskoIsUnreachableWithoutAnAgent) {
    // Has to come before start(), so that the host finds nobody to connect to.
    agent.stopListening();
    start();
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), unreachable);
    // Asked twice because the first failure must not end the host; it goes on answering, and its
    // exit code stays 0.
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), unreachable);
    EXPECT_EQ(exitCode(), 0);
    EXPECT_NE(errors().find("could not connect to " + data.paths().socket()), std::string::npos);
}

// An agent that restarted while the host was idle is reached again at once, with a new hello.
TEST_F(NativeHostTest, ReconnectsWhenTheAgentLeftWhileIdle) {
    agent.autoReply = FakeAgentPeer::answeringWith(Json{{"ok", true}});
    start();
    ASSERT_EQ(exchange(Json{{"type", "sync"}}), (Json{{"ok", true}}));
    agent.closeConnection();
    // Makes sure the old connection is really gone before the next message, so that message has to
    // travel over a new one.
    ASSERT_TRUE(agent.waitForDisconnections(1));
    EXPECT_EQ(exchange(Json{{"type", "events"}}), (Json{{"ok", true}}));
    // The new hello and the "events" message. The frames of the first connection are no longer
    // counted.
    ASSERT_EQ(agent.received().size(), 2u);
    EXPECT_EQ(agent.received()[0]["role"], "nativeHost");
}

TEST_F(NativeHostTest, RefusesToStartWithoutAnOrigin) {
    // An empty list replaces the default argument, so the host starts without an origin. It ends
    // with 2, unlike the 1 for broken input, and before it has connected to the agent.
    start({});
    EXPECT_EQ(exitCode(), 2);
    EXPECT_NE(errors().find("started without the extension's origin"), std::string::npos);
    EXPECT_FALSE(agent.hasConnection());
}

// The reference agent watching a browser root of its own, where Chromium is a copy of the shell: a host
// that this shell starts is a host that Chromium started.
class NativeHostAgentTest : public HostTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(root.filePath("usr/lib/chromium")));
        ASSERT_TRUE(QFile::copy("/bin/sh", chromium()));
        ASSERT_TRUE(QDir().mkpath(root.filePath("home")));
        // The home, data directory and browser root all lie in temporary directories, so the agent
        // does not work on those of the user who runs the tests.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root.filePath("home"));
        environment.insert("VESKO_DATA_DIR", data.path());
        environment.insert("VESKO_BROWSER_ROOT", root.path());
        environment.insert("VESKO_SIMULATED_BROWSERS", "0");
        agentProcess.setProcessEnvironment(environment);
        agentProcess.start(VESKO_AGENT_PROGRAM, {"serve"});
        ASSERT_TRUE(agentProcess.waitForStarted(5000));
        // A started process is not yet a listening one. The socket file is the sign that the agent
        // can be reached, and connecting before it exists would fail.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return QFileInfo(QString::fromStdString(data.paths().socket())).exists(); }, 10000));
        // A second connection, apart from the host's, through which the tests read what the agent
        // has recorded.
        client = runTask(AgentClient::connect(data.paths()));
    }

    void TearDown() override {
        // The base class ends the host first, then the client lets go of its connection, and only
        // then is the agent killed, so neither of them sees it vanish.
        HostTest::TearDown();
        client.reset();
        agentProcess.kill();
        agentProcess.waitForFinished(5000);
    }

    QString chromium() const { return root.filePath("usr/lib/chromium/chromium"); }

    // "; exit" keeps the shell from replacing itself with the host: the host stays its child.
    void startFromChromium() {
        // With -c, the shell takes the arguments after the script as $0 and $1, here the host's
        // path and the origin; the quotes keep a path with spaces in one piece. A bare exit passes
        // on the status of the last command, so exitCode() still reports the host's own code.
        startProgram(chromium(), {"-c", "\"$0\" \"$1\"; exit", VESKO_NATIVE_HOST_PROGRAM, origin});
    }

    // Asks the agent anew on each call, so it can be polled. When Chromium is not listed the
    // result is null, which callers see as not connected.
    Json chromiumEntry() {
        const Json state = runTask(client->getState()).toJson();
        for (const Json& browser : state["browsers"]) {
            if (browser["id"] == "chromium") {
                return browser;
            }
        }
        return Json();
    }

    testing::TempDataDir root;
    QProcess agentProcess;
    std::unique_ptr<AgentClient> client;
};

TEST_F(NativeHostAgentTest, ConnectsTheExtensionOfTheBrowserThatStartedIt) {
    startFromChromium();
    const Json first = exchange(Json{{"type", "sync"}, {"extensionVersion", "3.1.4"}});
    ASSERT_EQ(first["ok"], true) << first.dump();
    // The first sync names no applied version and is answered with the policy. Once the extension
    // reports this version, the reply is just {"ok": true}, without the policy.
    const Json version = first["policy"]["policyVersion"];
    ASSERT_TRUE(version.is_number_integer()) << first.dump();
    EXPECT_EQ(exchange(Json{{"type", "sync"}, {"appliedPolicyVersion", version}}), (Json{{"ok", true}}));

    const Json request = exchange(
        Json{{"type", "request"}, {"id", "r-1"}, {"method", "ping"}, {"appliedPolicyVersion", version}});
    EXPECT_EQ(request["reply"]["method"], "ping") << request.dump();
    EXPECT_EQ(exchange(Json{{"type", "events"},
                            {"appliedPolicyVersion", version},
                            {"events", Json::array({{{"kind", "blocked"}, {"count", 2}}})}}),
              (Json{{"ok", true}}));

    // Polled because the state comes over the client's connection, which keeps no order with the
    // replies on the host's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chromiumEntry()["connected"] == true; }, 5000));
    EXPECT_EQ(chromiumEntry()["extensionVersion"], "3.1.4");
    // The total of the single event sent above, which had a count of 2.
    EXPECT_EQ(runTask(client->getState()).toJson()["today"]["blocked"], 2);

    // Once the browser lets go of the host, the extension is no longer connected.
    EXPECT_EQ(exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chromiumEntry()["connected"] != true; }, 5000));
}

TEST_F(NativeHostAgentTest, AHostNoBrowserStartedCannotReachVesko) {
    // Started by the test program itself and not by the copied shell, so the agent drops the
    // connection and the extension is told that Vesko is unreachable.
    start();
    EXPECT_EQ(exchange(Json{{"type", "sync"}}), unreachable);
    EXPECT_EQ(exitCode(), 0);
    EXPECT_NE(errors().find("the agent closed the connection"), std::string::npos);
    EXPECT_NE(chromiumEntry()["connected"], true);
}

} // namespace
} // namespace vesko
