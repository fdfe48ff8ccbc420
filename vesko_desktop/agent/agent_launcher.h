#pragma once

#include "vesko_core/agent_client.h"
#include "vesko_core/paths.h"

#include <QIODevice>
#include <QString>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

namespace vesko {

class AssetBundle;
class Clock;
class CommandRunner;
class UserServiceManager;

// How long the launcher waits; tests shorten these.
struct LauncherTimings {
    int startTries = 50;
    std::chrono::milliseconds startTryInterval{100};
    std::chrono::milliseconds shutdownReplyWait{5000};
    std::chrono::milliseconds shutdownCloseWait{5000};
};

// Turns a wish to talk to the agent into a connected client: installs the agent and, beside it, the
// native-messaging host from the app's assets when the installed copies differ (once per run), stops an
// outdated agent, starts the agent when nothing
// answers, waits for it, and asks it to register the browsers.
class AgentLauncher {
public:
    struct Services {
        const AssetBundle& assets;
        CommandRunner& runner;
        UserServiceManager& userService;
        // Times every wait.
        Clock& clock;
    };

    AgentLauncher(AgentPaths paths, bool developmentMode, Services services, LauncherTimings timings = {});

    // Fails with StateError when the build has no agent or the agent does not start, and with
    // CommandError when an outside program cannot be run.
    QCoro::Task<std::unique_ptr<AgentClient>> connect();

private:
    QCoro::Task<> install();
    QCoro::Task<> installNativeHost();
    // Writes the asset's bytes to `executable`, made executable, through a staged file renamed into place.
    QCoro::Task<> installProgram(QIODevice& asset, QString assetName, QString executable);
    QCoro::Task<std::unique_ptr<AgentClient>> tryConnect();
    QCoro::Task<> start();
    QCoro::Task<> stopRunningAgent();

    AgentPaths m_paths;
    bool m_developmentMode;
    Services m_services;
    LauncherTimings m_timings;
    bool m_installedOnce = false;
};

} // namespace vesko
