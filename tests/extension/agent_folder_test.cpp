#include "extension/agent_folder.h"
#include "folder_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::SharedFolder;

// A file the agent puts into the folder once the request has waited `at`; at zero it is there before the
// message arrives.
struct AgentWrite {
    std::chrono::milliseconds at;
    std::string name;
    std::string content;
};

// Stands in for both the clock and the agent: each pause advances time and lets the agent write what is due.
class ScriptedAgent {
public:
    ScriptedAgent(const SharedFolder& folder, std::vector<AgentWrite> writes)
        : m_folder(folder)
        , m_writes(std::move(writes)) {
        writeDue();
    }

    void sleep(std::chrono::milliseconds pause) {
        m_elapsed += pause;
        writeDue();
    }

    std::chrono::milliseconds elapsed() const { return m_elapsed; }

private:
    void writeDue() {
        for (auto& write : m_writes) {
            if (!write.name.empty() && write.at <= m_elapsed) {
                m_folder.write(write.name, write.content);
                write.name.clear();
            }
        }
    }

    const SharedFolder& m_folder;
    std::vector<AgentWrite> m_writes;
    std::chrono::milliseconds m_elapsed{0};
};

// Inbox entries, leaving out temporaries.
std::vector<std::string> inboxFiles(const SharedFolder& folder) {
    std::vector<std::string> names;
    for (auto& name : folder.list("inbox")) {
        if (!name.starts_with(".")) {
            names.push_back(name);
        }
    }
    return names;
}

const std::string policy3 = R"({"policyVersion":3,"rules":["a"]})";
const std::string unreachable = R"({"ok":false,"reason":"Can't reach Vesko. Open the Vesko app."})";
constexpr auto fullWait = (AgentFolder::replyAttempts - 1) * AgentFolder::replyPause;

struct FolderCase {
    std::string name;
    std::optional<std::string> policy; // policy.json, absent when nullopt
    std::string message;               // the inbox copy must be this very text
    std::vector<AgentWrite> agent;
    std::string reply;
    bool inbox;
    std::chrono::milliseconds waited;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

void PrintTo(const FolderCase& c, std::ostream* out) {
    *out << c.name;
}

class AgentFolderCaseTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(AgentFolderCaseTest, AnswersFromTheFolder) {
    const auto& c = GetParam();
    SharedFolder folder;
    if (c.policy) {
        folder.write("policy.json", *c.policy);
    }
    ScriptedAgent agent(folder, c.agent);
    const AgentFolder bridge(folder.path(), [&](std::chrono::milliseconds pause) { agent.sleep(pause); });

    const Json reply = bridge.handle(parseNativeMessage(c.message));

    EXPECT_EQ(reply.dump(), c.reply);
    EXPECT_EQ(agent.elapsed(), c.waited);
    const auto inbox = inboxFiles(folder);
    if (c.inbox) {
        ASSERT_EQ(inbox.size(), 1u);
        EXPECT_EQ(folder.read("inbox/" + inbox.front()), c.message);
    } else {
        EXPECT_TRUE(inbox.empty());
    }
    EXPECT_EQ(folder.exists("heartbeat.json"), reply.value("ok", false));
    for (const auto& name : c.present) {
        EXPECT_TRUE(folder.exists(name)) << name;
    }
    for (const auto& name : c.absent) {
        EXPECT_FALSE(folder.exists(name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AgentFolderCaseTest,
    ::testing::Values(
        FolderCase{"PolicyMissing",
                   std::nullopt,
                   R"({"type":"events","appliedPolicyVersion":3})",
                   {},
                   unreachable,
                   false,
                   0ms,
                   {},
                   {}},
        // Nothing is consumed either: the agent's answer stays for a later try.
        FolderCase{"PolicyNotAnObject",
                   "[3]",
                   R"({"type":"request","id":"r1"})",
                   {{0ms, "outbox/r1.json", R"({"done":true})"}},
                   unreachable,
                   false,
                   0ms,
                   {"outbox/r1.json"},
                   {}},
        FolderCase{"PolicyNotJson",
                   R"({"policyVersion":3)",
                   R"({"type":"sync"})",
                   {},
                   unreachable,
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"EqualVersionsGiveJustOk",
                   policy3,
                   R"({"type":"sync","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"OtherVersionGetsThePolicy",
                   policy3,
                   R"({"type":"sync","appliedPolicyVersion":2})",
                   {},
                   R"({"ok":true,"policy":)" + policy3 + "}",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"NoAppliedVersionGetsThePolicy",
                   policy3,
                   R"({"type":"sync"})",
                   {},
                   R"({"ok":true,"policy":)" + policy3 + "}",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{
            "NoVersionOnEitherSide", R"({"rules":[]})", R"({})", {}, R"({"ok":true})", false, 0ms, {}, {}},
        FolderCase{"FractionIsCutOff",
                   policy3,
                   R"({"appliedPolicyVersion":3.75})",
                   {},
                   R"({"ok":true})",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"TextVersionIsNoVersion",
                   R"({"policyVersion":"3"})",
                   R"({"appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true,"policy":{"policyVersion":"3"}})",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"UnknownTypeIsSync",
                   policy3,
                   R"({"type":"poll","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   false,
                   0ms,
                   {},
                   {}},
        FolderCase{"NonTextTypeIsSync",
                   policy3,
                   R"({"type":["request"],"id":"r1","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   false,
                   0ms,
                   {},
                   {}},
        // The message reaches the agent as the text that arrived, numbers and escapes included.
        FolderCase{"EventsGoToTheInboxAndAreAnsweredAtOnce",
                   policy3,
                   R"({"type":"events", "appliedPolicyVersion":3,"hits":[1.50,2e3,-0],"who":"\u0001\u00e9"})",
                   {},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {},
                   {}},
        FolderCase{"RequestWithoutId",
                   policy3,
                   R"({"type":"request","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {},
                   {}},
        // outbox/../policy.json is the policy itself: it must be neither taken as the answer nor deleted.
        FolderCase{"RequestIdLeavingTheOutbox",
                   policy3,
                   R"({"type":"request","id":"../policy","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {"policy.json"},
                   {}},
        FolderCase{"RequestIdDotDot",
                   policy3,
                   R"({"type":"request","id":"..","appliedPolicyVersion":3})",
                   {{0ms, "outbox/...json", R"({"done":true})"}},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {"outbox/...json"},
                   {}},
        FolderCase{"RequestIdEmpty",
                   policy3,
                   R"({"type":"request","id":"","appliedPolicyVersion":3})",
                   {{0ms, "outbox/.json", R"({"done":true})"}},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {"outbox/.json"},
                   {}},
        // A NUL would cut the file name short at "outbox/a": another request's answer.
        FolderCase{"RequestIdWithNul",
                   policy3,
                   R"({"type":"request","id":"a\u0000b","appliedPolicyVersion":3})",
                   {{0ms, "outbox/a", R"({"done":true})"}},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {"outbox/a"},
                   {}},
        FolderCase{"RequestIdObject",
                   policy3,
                   R"({"type":"request","id":{"n":1},"appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {},
                   {}},
        FolderCase{"AnsweredAfterOneSecond",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":3})",
                   {{1000ms, "outbox/r1.json", R"({"done":true,"n":2.0})"}},
                   R"({"ok":true,"reply":{"done":true,"n":2.0}})",
                   true,
                   1000ms,
                   {},
                   {"outbox/r1.json"}},
        FolderCase{"IntegerIdNamesTheFile",
                   policy3,
                   R"({"type":"request","id":42,"appliedPolicyVersion":3})",
                   {{0ms, "outbox/42.json", R"({"done":true})"}},
                   R"({"ok":true,"reply":{"done":true}})",
                   true,
                   0ms,
                   {},
                   {"outbox/42.json"}},
        FolderCase{"NegativeZeroIdIsZero",
                   policy3,
                   R"({"type":"request","id":-0,"appliedPolicyVersion":3})",
                   {{0ms, "outbox/0.json", R"({"done":true})"}},
                   R"({"ok":true,"reply":{"done":true}})",
                   true,
                   0ms,
                   {},
                   {}},
        FolderCase{"FractionIdIsNotWaitedFor",
                   policy3,
                   R"({"type":"request","id":4.5,"appliedPolicyVersion":3})",
                   {{0ms, "outbox/4.5.json", R"({"done":true})"}},
                   R"({"ok":true})",
                   true,
                   0ms,
                   {"outbox/4.5.json"},
                   {}},
        FolderCase{"Unanswered",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":3})",
                   {},
                   R"({"ok":true})",
                   true,
                   fullWait,
                   {},
                   {}},
        FolderCase{"UnansweredAfterThePolicyChanged",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":3})",
                   {{500ms, "policy.json", R"({"policyVersion":4})"}},
                   R"({"ok":true,"policy":{"policyVersion":4}})",
                   true,
                   fullWait,
                   {},
                   {}},
        FolderCase{"AnsweredAfterThePolicyChanged",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":3})",
                   {{500ms, "policy.json", R"({"policyVersion":4})"},
                    {1000ms, "outbox/r1.json", R"({"done":true})"}},
                   R"({"ok":true,"reply":{"done":true},"policy":{"policyVersion":4}})",
                   true,
                   1000ms,
                   {},
                   {"outbox/r1.json"}},
        // A policy broken meanwhile does not replace the one read at the start.
        FolderCase{"PolicyBrokenDuringTheWait",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":2})",
                   {{500ms, "policy.json", R"({"policyVersion":)"}},
                   R"({"ok":true,"policy":)" + policy3 + "}",
                   true,
                   fullWait,
                   {},
                   {}},
        FolderCase{"OutboxNotAnObjectIsLeftInPlace",
                   policy3,
                   R"({"type":"request","id":"r1","appliedPolicyVersion":3})",
                   {{0ms, "outbox/r1.json", "[1]"}},
                   R"({"ok":true})",
                   true,
                   fullWait,
                   {"outbox/r1.json"},
                   {}},
        // A file where the inbox folder belongs makes the inbox write fail; the reply still goes out.
        FolderCase{"InboxWriteFailureIsIgnored",
                   policy3,
                   R"({"type":"events","appliedPolicyVersion":3})",
                   {{0ms, "inbox", "not a folder"}},
                   R"({"ok":true})",
                   false,
                   0ms,
                   {},
                   {}}),
    [](const auto& info) { return info.param.name; });

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class AgentFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder.write("policy.json", policy3); }

    Json heartbeat() const { return parseJson(m_folder.read("heartbeat.json").value_or("")); }

    SharedFolder m_folder;
    AgentFolder m_bridge{m_folder.path(), [](std::chrono::milliseconds) {}};
};

TEST_F(AgentFolderTest, HeartbeatKeepsEarlierValuesForKeysTheMessageLacks) {
    m_folder.write(
        "heartbeat.json",
        R"({"at":1,"extensionVersion":"1.0","appliedPolicyVersion":2,"tabs":[{"id":1}],"seen":"agent"})");

    const auto before = nowMs();
    m_bridge.handle(parseNativeMessage(R"({"type":"sync","extensionVersion":"1.1"})"));
    const auto after = nowMs();

    auto beat = heartbeat();
    const auto at = beat.value("at", std::int64_t{0});
    EXPECT_GE(at, before);
    EXPECT_LE(at, after);
    beat["at"] = 0;
    EXPECT_EQ(
        beat.dump(),
        R"({"at":0,"extensionVersion":"1.1","appliedPolicyVersion":2,"tabs":[{"id":1}],"seen":"agent"})");

    m_bridge.handle(parseNativeMessage(R"({"type":"events","appliedPolicyVersion":3,"tabs":[]})"));
    beat = heartbeat();
    beat["at"] = 0;
    EXPECT_EQ(beat.dump(),
              R"({"at":0,"extensionVersion":"1.1","appliedPolicyVersion":3,"tabs":[],"seen":"agent"})");
}

TEST_F(AgentFolderTest, BrokenHeartbeatIsStartedAfresh) {
    m_folder.write("heartbeat.json", R"({"at":1,"tabs":)");
    m_bridge.handle(parseNativeMessage(R"({"tabs":[1]})"));
    auto beat = heartbeat();
    beat["at"] = 0;
    EXPECT_EQ(beat.dump(), R"({"at":0,"tabs":[1]})");
}

TEST_F(AgentFolderTest, InboxFilesAreNamedByMicrosecondsAndUuidAndAreOwnerOnly) {
    const auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    m_bridge.handle(parseNativeMessage(R"({"type":"events","n":1})"));
    m_bridge.handle(parseNativeMessage(R"({"type":"events","n":2})"));
    const auto after = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();

    const auto names = m_folder.list("inbox");
    ASSERT_EQ(names.size(), 2u);
    static const QRegularExpression pattern(
        R"(^(\d+)-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.json$)");
    for (const auto& name : names) {
        const auto match = pattern.match(QString::fromStdString(name));
        ASSERT_TRUE(match.hasMatch()) << name;
        const auto t = match.captured(1).toLongLong();
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);

        struct stat status {};
        ASSERT_EQ(::stat((m_folder.path() / "inbox" / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
    EXPECT_NE(names[0].substr(names[0].find('-')), names[1].substr(names[1].find('-')));

    struct stat status {};
    ASSERT_EQ(::stat((m_folder.path() / "heartbeat.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    for (const auto& name : m_folder.list("")) {
        EXPECT_FALSE(name.starts_with(".")) << name;
    }
}

TEST_F(AgentFolderTest, MessageThatIsNotAnObjectIsHandledAsEmpty) {
    EXPECT_EQ(m_bridge.handle(parseNativeMessage(R"(["request"])")).dump(),
              R"({"ok":true,"policy":)" + policy3 + "}");
    EXPECT_TRUE(m_folder.list("inbox").empty());
}

// Whoever can write the shared folder must not steer the bridge to files elsewhere through links.
class AgentFolderLinkTest : public AgentFolderTest {
protected:
    std::filesystem::path elsewhere() const { return m_elsewhere.path().toStdString(); }
    void link(const std::filesystem::path& target, const std::string& name) const {
        std::filesystem::create_symlink(target, m_folder.path() / name);
    }

    testing::TempDataDir m_elsewhere;
};

TEST_F(AgentFolderLinkTest, LinkedOutboxOrAnswerIsNeitherReadNorDeleted) {
    std::ofstream(elsewhere() / "r1.json") << R"({"secret":1})";
    link(elsewhere(), "outbox");
    const auto request = R"({"type":"request","id":"r1","appliedPolicyVersion":3})";
    EXPECT_EQ(m_bridge.handle(parseNativeMessage(request)).dump(), R"({"ok":true})");

    std::filesystem::remove(m_folder.path() / "outbox");
    std::filesystem::create_directory(m_folder.path() / "outbox");
    link(elsewhere() / "r1.json", "outbox/r1.json");
    EXPECT_EQ(m_bridge.handle(parseNativeMessage(request)).dump(), R"({"ok":true})");
    EXPECT_TRUE(std::filesystem::exists(elsewhere() / "r1.json"));
}

TEST_F(AgentFolderLinkTest, NothingIsWrittenThroughALinkedInbox) {
    link(elsewhere(), "inbox");
    EXPECT_EQ(m_bridge.handle(parseNativeMessage(R"({"type":"events","appliedPolicyVersion":3})")).dump(),
              R"({"ok":true})");
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere()));
}

TEST_F(AgentFolderLinkTest, LinkedFolderOrPolicyCannotBeReached) {
    std::ofstream(elsewhere() / "policy.json") << policy3;
    std::filesystem::remove(m_folder.path() / "policy.json");
    link(elsewhere() / "policy.json", "policy.json");
    EXPECT_EQ(m_bridge.handle(parseNativeMessage("{}")).dump(), unreachable);

    const AgentFolder linkedFolder(m_folder.path() / "linked", [](std::chrono::milliseconds) {});
    link(elsewhere(), "linked");
    EXPECT_EQ(linkedFolder.handle(parseNativeMessage("{}")).dump(), unreachable);
    EXPECT_FALSE(std::filesystem::exists(elsewhere() / "heartbeat.json"));
}

TEST(AgentFolderRealTimeTest, UnansweredRequestWaitsAboutThreeSeconds) {
    SharedFolder folder;
    folder.write("policy.json", policy3);
    const AgentFolder bridge(folder.path());

    const auto start = std::chrono::steady_clock::now();
    const auto reply =
        bridge.handle(parseNativeMessage(R"({"type":"request","id":"r1","appliedPolicyVersion":3})"));
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(reply.dump(), R"({"ok":true})");
    EXPECT_GE(waited, 2900ms);
    EXPECT_LT(waited, 4500ms);
}

} // namespace
} // namespace vesko
