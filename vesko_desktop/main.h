#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/agent/agent_launcher.h"

#include <memory>

class QMainWindow;

namespace vesko {

class AssetBundle;
class CommandRunner;
class Environment;
class MethodChannels;
class PluginRegistry;
class UserServiceManager;

// Everything the library needs from the operating system, handed over by the host program.
struct PlatformServices {
    const Environment& environment;
    CommandRunner& runner;
    const AssetBundle& assets;
    UserServiceManager& userService;
    MethodChannels& channels;
    const PluginRegistry& plugins;
};

// What start-up creates and keeps for the whole run of the process.
class DesktopApp {
public:
    DesktopApp(PlatformServices platform, QMainWindow& window);

    const AgentPaths& paths() const { return m_paths; }
    AgentController& controller() { return m_controller; }

private:
    AgentPaths m_paths;
    AgentLauncher m_launcher;
    AgentController m_controller;
};

// The app's entry: computes the paths, creates the launcher and the controller, starts the first
// connection without waiting for it and shows the app in the window.
std::unique_ptr<DesktopApp> runDesktopApp(PlatformServices platform, QMainWindow& window);

} // namespace vesko
