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
    const auto overridden = environment("VESKO_DATA_DIR");
    return overridden && !overridden->empty();
}

AgentPaths AgentPaths::forCurrentUser(const EnvironmentLookup& environment) {
    if (isDevelopmentMode(environment)) {
        return AgentPaths{*environment("VESKO_DATA_DIR")};
    }
    return AgentPaths{defaultDataDir(environment)};
}

} // namespace vesko
