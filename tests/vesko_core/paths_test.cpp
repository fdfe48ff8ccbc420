/*
 * Checks how AgentPaths derives the data directory, and the files below it, from environment
 * variables. The variables come through a lookup function, so each case supplies its own small
 * environment and the real one of the process is never read.
 */
#include "vesko_core/paths.h"

#include <gtest/gtest.h>
#include <map>

namespace vesko {
namespace {

struct PathsCase {
    std::map<std::string, std::string> environment;
    std::string dataDir;
    bool developmentMode;
};

class AgentPathsTest : public ::testing::TestWithParam<PathsCase> {};

TEST_P(AgentPathsTest, FindsTheDataDirectory) {
    const auto& c = GetParam();
    // An unset name gives nullopt while a variable set to nothing gives an empty string. The
    // second case needs that difference: an empty VESKO_DATA_DIR leaves the default directory in
    // place but still turns development mode on.
    const EnvironmentLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = c.environment.find(std::string(name));
        return found == c.environment.end() ? std::nullopt : std::optional(found->second);
    };
    const auto paths = AgentPaths::forCurrentUser(lookup);
    EXPECT_EQ(paths.dataDir, c.dataDir);
    EXPECT_EQ(AgentPaths::isDevelopmentMode(lookup), c.developmentMode);
    EXPECT_EQ(paths.socket(), c.dataDir + "/agent.sock");
    EXPECT_EQ(paths.log(), c.dataDir + "/agent.log");
    EXPECT_EQ(paths.agentExecutable(), c.dataDir + "/bin/vesko-agent");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, AgentPathsTest,
    ::testing::Values(
        PathsCase{{{"HOME", "/home/ana"}}, "/home/ana/Library/Application Support/Vesko", false},
        PathsCase{{{"HOME", "/home/ana"}, {"VESKO_DATA_DIR", ""}},
                  "/home/ana/Library/Application Support/Vesko",
                  true},
        // Taken as it stands: not normalised, not checked.
        PathsCase{{{"HOME", "/home/ana"}, {"VESKO_DATA_DIR", "rel/../dev"}}, "rel/../dev", true},
        PathsCase{{}, "/Library/Application Support/Vesko", false}));

TEST(AgentPathsTest, DefaultDirectoryIgnoresTheOverride) {
    const EnvironmentLookup lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") {
            return "/home/ana";
        }
        if (name == "VESKO_DATA_DIR") {
            return "/tmp/dev";
        }
        return std::nullopt;
    };
    // The lookup does offer an override, so getting the HOME path here shows that defaultDataDir
    // passes it over, unlike forCurrentUser.
    EXPECT_EQ(AgentPaths::defaultDataDir(lookup), "/home/ana/Library/Application Support/Vesko");
}

} // namespace
} // namespace vesko
