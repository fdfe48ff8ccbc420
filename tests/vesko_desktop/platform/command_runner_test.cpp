#include "tests/support/run_task.h"
#include "vesko_desktop/platform/command_runner.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::runTask;

TEST(ProcessCommandRunnerTest, ReportsExitsAndSignalsAsExitCodes) {
    ProcessCommandRunner runner;
    const auto shell = [&](const char* script) {
        return runTask(runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(script)}));
    };
    const CommandResult finished = shell("echo out; exit 3");
    EXPECT_EQ(finished.exitCode, 3);
    EXPECT_EQ(finished.standardOutput, "out\n");
    // Killed by a signal: the program started, so this is an outcome and not a failure to run it.
    EXPECT_EQ(shell("kill -SEGV $$").exitCode, 128 + 11);
    EXPECT_THROW(runTask(runner.run(QStringLiteral("/nonexistent/program"), {})), CommandError);
}

} // namespace
} // namespace vesko
