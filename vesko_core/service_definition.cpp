#include "service_definition.h"

namespace vesko {

std::string agentServiceUnitName() {
    return std::string(agentServiceLabel) + ".service";
}

std::string launchAgentPlistPath(std::string_view home) {
    return std::string(home) + "/Library/LaunchAgents/" + std::string(agentServiceLabel) + ".plist";
}

std::string systemdUnitPath(std::string_view configHome) {
    return std::string(configHome) + "/systemd/user/" + agentServiceUnitName();
}

std::string userConfigHome(const EnvironmentLookup& environment) {
    const std::string configHome = environment("XDG_CONFIG_HOME").value_or("");
    if (configHome.starts_with('/')) {
        return configHome;
    }
    return environment("HOME").value_or("") + "/.config";
}

} // namespace vesko
