#pragma once

#include "vesko_core/paths.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/agent/agent_launcher.h"
#include "vesko_desktop/analytics.h"
#include "vesko_desktop/analytics/capture_client.h"
#include "vesko_desktop/updates/desktop_updates.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <memory>

class QMainWindow;
class QWidget;

namespace vesko {

class AssetBundle;
class Clock;
class CommandRunner;
class Environment;
class MethodChannels;
class PluginRegistry;
class SystemAppearance;
class UserServiceManager;

// Everything the library needs from the operating system, handed over by the host program, which
// keeps it alive for longer than the app.
struct PlatformServices {
    const Environment& environment;
    CommandRunner& runner;
    const AssetBundle& assets;
    UserServiceManager& userService;
    MethodChannels& channels;
    const PluginRegistry& plugins;
    SystemAppearance& appearance;
    Clock& clock;
};

// What start-up creates and keeps for the whole run of the process, in the order it creates them;
// the members are declared in that order, so they are destroyed in the reverse one. The root screen
// goes first of all, since its screens hold on to everything here.
//
// A service joins at its place in the order: the analytics client right after the paths (it keeps its
// installation id in the data directory, and is set up first), the update service after the
// controller. Each one that talks HTTP uses `network()`.
class DesktopApp {
public:
    DesktopApp(PlatformServices platform, QMainWindow& window);
    ~DesktopApp();

    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    const PlatformServices& platform() const { return m_platform; }
    // The one HTTP client the services share.
    QNetworkAccessManager& network() { return m_network; }
    const AgentPaths& paths() const { return m_paths; }
    AgentController& controller() { return m_controller; }
    DesktopAnalytics& analytics() { return m_analytics; }
    // None when this build or run has updates off.
    DesktopUpdates* updates() { return m_updates.get(); }

    // Puts `root` in the window as its content, replacing the one before; the app owns it from here
    // and deletes it before anything else it holds.
    void setRoot(QWidget* root);
    QWidget* root() const { return m_root; }

private:
    PlatformServices m_platform;
    QMainWindow& m_window;
    QNetworkAccessManager m_network;
    AgentPaths m_paths;
    CaptureClient m_analyticsClient;
    DesktopAnalytics m_analytics;
    AgentLauncher m_launcher;
    AgentController m_controller;
    std::unique_ptr<DesktopUpdates> m_updates;
    QPointer<QWidget> m_root;
};

// The app's entry: creates what start-up owns, sets analytics up, starts the first connection to the
// agent without waiting for it and shows the app in the window.
std::unique_ptr<DesktopApp> runDesktopApp(PlatformServices platform, QMainWindow& window);

} // namespace vesko
