#pragma once

#include "paths.h"

#include <string>
#include <string_view>

namespace vesko {

// The per-user service that keeps the agent running, as the system's service manager knows it: a
// launchd agent on macOS, a systemd user unit on Linux. The agent's "install" writes its definition;
// the app starts it by name.
inline constexpr std::string_view agentServiceLabel = "com.vesko.agent";

// "com.vesko.agent.service"
std::string agentServiceUnitName();

// {home}/Library/LaunchAgents/com.vesko.agent.plist
std::string launchAgentPlistPath(std::string_view home);

// {configHome}/systemd/user/com.vesko.agent.service
std::string systemdUnitPath(std::string_view configHome);

// XDG_CONFIG_HOME when it is an absolute path (a relative one is invalid and ignored, as the
// base-directory rules say), otherwise {HOME}/.config.
std::string userConfigHome(const EnvironmentLookup& environment);

} // namespace vesko
