#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vesko {

// Reads one environment variable; nullopt when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

// Where the per-user data directory is, and the agent's files in it.
struct AgentPaths {
    std::string dataDir; // absolute, without a trailing slash

    std::string socket() const { return dataDir + "/agent.sock"; }
    std::string log() const { return dataDir + "/agent.log"; }
    std::string agentExecutable() const { return dataDir + "/bin/vesko-agent"; }

    // VESKO_DATA_DIR when it is set and not empty, taken as it stands; otherwise the default directory.
    static AgentPaths forCurrentUser(const EnvironmentLookup& environment = processEnvironment);

    // The default data directory under HOME, whatever VESKO_DATA_DIR says. An unset HOME counts as empty.
    static std::string defaultDataDir(const EnvironmentLookup& environment = processEnvironment);

    // Development mode: the environment holds VESKO_DATA_DIR at all, even with an empty value.
    static bool isDevelopmentMode(const EnvironmentLookup& environment = processEnvironment);
};

} // namespace vesko
