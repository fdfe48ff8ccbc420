// The bridge and the reference agent meeting in the shared folder, both as real programs.

#include "tests/support/native_message_frame.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/json.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using vesko::testing::nativeMessageFrame;

class AgentExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("VESKO_DATA_DIR", data.path());
        agent.setProcessEnvironment(environment);
        agent.start(VESKO_AGENT_PROGRAM, {"serve"});
        ASSERT_TRUE(agent.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(folder() + "/policy.json"); }, 10000));
    }

    void TearDown() override {
        agent.terminate();
        if (!agent.waitForFinished(5000)) {
            agent.kill();
            agent.waitForFinished(2000);
        }
    }

    // The Safari folder lies under the home directory even while the data directory is elsewhere.
    QString folder() const { return home.path() + "/Library/Application Support/Vesko/safari"; }

    Json exchange(const Json& message) {
        QProcess bridge;
        bridge.start(VESKO_EXTENSION_PROGRAM, {"--folder", folder()});
        EXPECT_TRUE(bridge.waitForStarted(5000));
        bridge.write(nativeMessageFrame(message.dump()));
        bridge.closeWriteChannel();
        EXPECT_TRUE(bridge.waitForFinished(10000));
        const QByteArray output = bridge.readAllStandardOutput();
        if (output.size() < 4) {
            return Json();
        }
        return Json::parse(output.constData() + 4, output.constData() + output.size());
    }

    testing::TempDataDir data;
    testing::TempDataDir home;
    QProcess agent;
};

TEST_F(AgentExchangeTest, AgentAnswersARequestThroughTheFolder) {
    const Json reply = exchange(Json{{"type", "request"}, {"id", "r-1"}, {"method", "ping"}});
    ASSERT_TRUE(reply.is_object()) << reply.dump();
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["reply"]["ok"], true);
    EXPECT_EQ(reply["reply"]["method"], "ping");
    // The web extension applies no policy yet, so the reply carries the agent's.
    EXPECT_TRUE(reply["policy"]["policyVersion"].is_number_integer());
    EXPECT_FALSE(QFileInfo::exists(folder() + "/outbox/r-1.json"));
}

TEST_F(AgentExchangeTest, HeartbeatAndAppliedPolicyKeepTheReplyShort) {
    const Json first = exchange(Json{{"type", "sync"}, {"extensionVersion", "1.2.0"}});
    const Json version = first["policy"]["policyVersion"];
    ASSERT_TRUE(version.is_number_integer()) << first.dump();
    const Json current = exchange(Json{{"appliedPolicyVersion", version}});
    EXPECT_EQ(current.dump(), R"({"ok":true})");
    EXPECT_TRUE(QFileInfo::exists(folder() + "/heartbeat.json"));
}

} // namespace
} // namespace vesko
