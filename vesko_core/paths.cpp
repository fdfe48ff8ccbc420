/*
 * Works out the agent's data directory from environment variables, read through a lookup the
 * caller can replace.
 */
#include "paths.h"

#include <cstdlib>

namespace vesko {

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string AgentPaths::defaultDataDir(const EnvironmentLookup& environment) {
    return environment("HOME").value_or("") + "/Library/Application Support/Vesko";
}

bool AgentPaths::isDevelopmentMode(const EnvironmentLookup& environment) {
    return environment("VESKO_DATA_DIR").has_value();
}

AgentPaths AgentPaths::forCurrentUser(const EnvironmentLookup& environment) {
    // An empty override falls through to the default directory, yet isDevelopmentMode() still
    // reports true for it, since that tests only presence.
    if (const auto overridden = environment("VESKO_DATA_DIR"); overridden && !overridden->empty()) {
        return AgentPaths{*overridden};
    }
    return AgentPaths{defaultDataDir(environment)};
}

} // namespace vesko
