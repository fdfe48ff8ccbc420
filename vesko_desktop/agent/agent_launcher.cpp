#include "agent_launcher.h"

#include "vesko_core/agent_errors.h"
#include "vesko_core/agent_protocol.h"
#include "vesko_core/one_shot.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/user_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotimer.h>
#include <unistd.h>

namespace vesko {

namespace {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

// Awaits the task for at most `limit`; true when it ended in time, failures included. A task that is
// still running afterwards goes its own way.
QCoro::Task<bool> finishesWithin(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto settled = std::make_shared<OneShot>();
    auto finished = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [settled] { settled->fire(); });
    timer.start(limit);
    [](QCoro::Task<> inner, std::shared_ptr<OneShot> done, std::shared_ptr<bool> ended) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            // Failing counts as ending: the caller only waits.
        }
        *ended = true;
        done->fire();
    }(std::move(task), settled, finished);
    co_await *settled;
    co_return *finished;
}

// The launcher's own clients go through deleteLater: their signals may be on the stack when the launcher
// is done with them.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QString qtPath(const std::string& path) {
    return QString::fromStdString(path);
}

} // namespace

AgentLauncher::AgentLauncher(AgentPaths paths, bool developmentMode, Services services,
                             LauncherTimings timings)
    : m_paths(std::move(paths))
    , m_developmentMode(developmentMode)
    , m_services(services)
    , m_timings(timings) {}

QCoro::Task<std::unique_ptr<AgentClient>> AgentLauncher::connect() {
    if (!m_installedOnce) {
        co_await install();
        m_installedOnce = true;
    }
    auto client = co_await tryConnect();
    if (!client) {
        co_await start();
        for (int attempt = 0; attempt < m_timings.startTries && !client; ++attempt) {
            co_await sleepFor(m_timings.startTryInterval);
            client = co_await tryConnect();
        }
    }
    if (!client) {
        throw StateError("Vesko's agent didn't start. See " + m_paths.log() + ".");
    }
    if (!m_developmentMode) {
        // Fire and forget: the reply and any failure are ignored.
        [](QPointer<AgentClient> target) -> QCoro::Task<> {
            try {
                if (target) {
                    co_await target->call(std::string(protocol::method::registerBrowsers));
                }
            } catch (...) {
            }
        }(client.get());
    }
    co_return client;
}

QCoro::Task<std::unique_ptr<AgentClient>> AgentLauncher::tryConnect() {
    try {
        co_return co_await AgentClient::connect(m_paths);
    } catch (const SocketError&) {
        co_return std::unique_ptr<AgentClient>();
    }
}

QCoro::Task<> AgentLauncher::install() {
    const QString executable = qtPath(m_paths.agentExecutable());
    const auto asset = m_services.assets.load(agentAssetName());
    if (!asset) {
        if (QFileInfo::exists(executable)) {
            co_return;
        }
        throw StateError("This build has no agent. Build the vesko-agent target (tools/run does) and start "
                         "again.");
    }
    {
        QFile installed(executable);
        if (installed.open(QIODevice::ReadOnly) && installed.size() == asset->size() &&
            installed.readAll() == *asset) {
            co_return;
        }
    }
    const QString directory = QFileInfo(executable).absolutePath();
    if (!QDir().mkpath(directory)) {
        throw StateError("Could not create " + directory.toStdString());
    }

    const QString staged = executable + ".new";
    {
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(*asset) != asset->size() ||
            !file.flush() || ::fsync(file.handle()) != 0) {
            throw StateError("Could not write " + staged.toStdString() + ": " +
                             file.errorString().toStdString());
        }
    }
    // Arguments are built before each co_await: GCC 12 cannot keep string literals alive across one.
    const QStringList chmodArguments{QString("755"), staged};
    co_await m_services.runner.run(QString("chmod"), chmodArguments);
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(executable).constData()) != 0) {
        throw StateError("Could not move the agent into " + executable.toStdString());
    }
    co_await stopRunningAgent();
}

QCoro::Task<> AgentLauncher::stopRunningAgent() {
    const std::unique_ptr<AgentClient, DeleteLater> client((co_await tryConnect()).release());
    if (!client) {
        co_return;
    }
    QPointer<AgentClient> target(client.get());
    co_await finishesWithin(
        [](QPointer<AgentClient> agent) -> QCoro::Task<> {
            if (agent) {
                co_await agent->call(std::string(protocol::method::shutdown));
            }
        }(target),
        m_timings.shutdownReplyWait);
    if (!client->isClosed()) {
        co_await finishesWithin(client->done(), m_timings.shutdownCloseWait);
    }
    if (!client->isClosed()) {
        co_await client->close();
    }
}

QCoro::Task<> AgentLauncher::start() {
    if (m_developmentMode) {
        m_services.runner.startDetached(qtPath(m_paths.dataDir + "/bin/vesko-agent"),
                                        {QStringLiteral("serve")});
        co_return;
    }
    if (m_services.userService.isDefined()) {
        co_await m_services.userService.start();
        co_return;
    }
    const QStringList installArguments{QString("install")};
    co_await m_services.runner.run(qtPath(m_paths.agentExecutable()), installArguments);
}

} // namespace vesko
