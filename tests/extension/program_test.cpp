#include "folder_fixture.h"
#include "tests/support/native_message_frame.h"
#include "vesko_core/json.h"

#include <QProcess>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::nativeMessageFrame;
using testing::SharedFolder;

// The reply's JSON text, after checking that the output is exactly one frame in the machine's byte order.
std::string replyOf(const QByteArray& output) {
    EXPECT_GE(output.size(), 4);
    if (output.size() < 4) {
        return {};
    }
    std::uint32_t length = 0;
    std::memcpy(&length, output.constData(), sizeof length);
    EXPECT_EQ(length, static_cast<std::uint32_t>(output.size() - 4));
    return parseJson(std::string_view(output.constData() + 4, static_cast<std::size_t>(output.size() - 4)))
        .dump();
}

class Program {
public:
    explicit Program(const QStringList& arguments) {
        m_process.start(QStringLiteral(VESKO_EXTENSION_PROGRAM), arguments);
    }

    QProcess& process() { return m_process; }

    void send(const QByteArray& bytes) {
        m_process.write(bytes);
        m_process.closeWriteChannel();
    }

    bool finish() {
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QProcess m_process;
};

const std::string policy = R"({"policyVersion":2})";

struct FramingCase {
    std::string name;
    QByteArray input;
    std::string reply;
};

void PrintTo(const FramingCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(ProgramFramingTest, AnswersOneMessageWithOneFrame) {
    const auto& c = GetParam();
    SharedFolder folder;
    folder.write("policy.json", policy);
    Program program({"--folder", QString::fromStdString(folder.path().string())});
    ASSERT_TRUE(program.process().waitForStarted());
    program.send(c.input);
    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(replyOf(program.process().readAllStandardOutput()), c.reply);
}

const std::string withPolicy = R"({"ok":true,"policy":)" + policy + "}";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFramingTest,
    ::testing::Values(
        FramingCase{"Sync", nativeMessageFrame(R"({"type":"sync","appliedPolicyVersion":2})"),
                    R"({"ok":true})"},
        // Whatever is not a JSON object is answered as an empty message.
        FramingCase{"NotJson", nativeMessageFrame(R"({"type":)"), withPolicy},
        FramingCase{"NotAnObject", nativeMessageFrame(R"([{"appliedPolicyVersion":2}])"), withPolicy},
        FramingCase{"NotUtf8", nativeMessageFrame("{\"appliedPolicyVersion\":2,\"x\":\"\xff\"}"), withPolicy},
        FramingCase{"HostileLength", nativeMessageFrame("", 0xFFFFFFFFu), withPolicy},
        FramingCase{"JustOverTheLimit", nativeMessageFrame("", 1024 * 1024 + 1), withPolicy},
        FramingCase{"CutShort", nativeMessageFrame(R"({"appliedPolicyVersion":2})", 100), withPolicy},
        FramingCase{"NoInput", QByteArray(), withPolicy}),
    [](const auto& info) { return info.param.name; });

// The agent's side is played by the test: it answers once the request has reached the inbox.
TEST(ProgramTest, RequestIsAnsweredThroughTheFolder) {
    SharedFolder folder;
    folder.write("policy.json", policy);
    Program program({"--folder", QString::fromStdString(folder.path().string())});
    ASSERT_TRUE(program.process().waitForStarted());
    const std::string request = R"({"type":"request","id":"r-1","appliedPolicyVersion":1,"op":"pause"})";
    program.send(nativeMessageFrame(request));

    std::vector<std::string> inbox;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            inbox.clear();
            for (const auto& name : folder.list("inbox")) {
                if (!name.starts_with(".")) {
                    inbox.push_back(name);
                }
            }
            return !inbox.empty();
        },
        2000));
    EXPECT_EQ(folder.read("inbox/" + inbox.front()), request);
    folder.write("outbox/r-1.json", R"({"paused":true})");

    ASSERT_TRUE(program.finish());
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_EQ(replyOf(program.process().readAllStandardOutput()),
              R"({"ok":true,"reply":{"paused":true},"policy":)" + policy + "}");
    EXPECT_FALSE(folder.exists("outbox/r-1.json"));
}

TEST(ProgramTest, CommandLine) {
    Program help({"--help"});
    ASSERT_TRUE(help.finish());
    EXPECT_EQ(help.process().exitCode(), 0);
    EXPECT_TRUE(help.process().readAllStandardOutput().contains("--folder DIR"));

    for (const QStringList& wrong : {QStringList{"--folder"}, QStringList{"--verbose"}}) {
        Program program(wrong);
        program.send(nativeMessageFrame("{}"));
        ASSERT_TRUE(program.finish());
        EXPECT_EQ(program.process().exitCode(), 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(program.process().readAllStandardOutput().isEmpty());
    }
}

} // namespace
} // namespace vesko
