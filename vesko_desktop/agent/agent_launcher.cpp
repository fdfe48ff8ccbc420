#include "agent_launcher.h"

#include "vesko_core/agent_errors.h"
#include "vesko_core/agent_protocol.h"
#include "vesko_core/plain_file.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/clock_wait.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/user_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>
#include <cstring>
#include <qcoro/qcorosignal.h>
#include <unistd.h>
#include <vector>

namespace vesko {

namespace {

// Emits `ended` once the task it runs has ended, failures included. A task still running when the
// watch goes keeps running on its own.
class TaskEnd final : public QObject {
    Q_OBJECT

public:
    explicit TaskEnd(QCoro::Task<> task) { watch(std::move(task)); }

    bool hasEnded() const { return m_ended; }

signals:
    void ended();

private:
    QCoro::Task<> watch(QCoro::Task<> task) {
        QPointer<TaskEnd> self(this);
        try {
            co_await std::move(task);
        } catch (...) {
            // Failing counts as ending: the owner only waits.
        }
        if (self) {
            m_ended = true;
            emit self->ended();
        }
    }

    bool m_ended = false;
};

// Waits until `sender` emits `signal` or `limit` has passed on the clock; true when the signal came
// first.
template <typename Sender, typename Signal>
QCoro::Task<bool> emitsWithin(Clock& clock, Sender* sender, Signal signal, std::chrono::milliseconds limit) {
    OneShot emitted;
    const QMetaObject::Connection connection =
        QObject::connect(sender, signal, [&emitted] { emitted.fire(); });
    const bool inTime = co_await awaitWithin(emitted, limit, clock);
    QObject::disconnect(connection);
    co_return inTime;
}

QCoro::Task<> sleepFor(Clock& clock, std::chrono::milliseconds interval) {
    const std::unique_ptr<ClockTimer> timer = clock.createTimer();
    timer->start(interval);
    co_await qCoro(timer.get(), &ClockTimer::timeout);
}

// Awaits the task for at most `limit` on the clock; true when it ended in time.
QCoro::Task<bool> finishesWithin(Clock& clock, QCoro::Task<> task, std::chrono::milliseconds limit) {
    TaskEnd end(std::move(task));
    if (end.hasEnded()) {
        co_return true;
    }
    co_return co_await emitsWithin(clock, &end, &TaskEnd::ended, limit);
}

// The launcher's own clients go through deleteLater: their signals may be on the stack when the launcher
// is done with them.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QString qtPath(const std::string& path) {
    return QString::fromStdString(path);
}

// Whether the file at `path` holds exactly the bytes `expected` reads, compared a piece at a time: at
// almost every start the installed agent is the one bundled, and neither needs to be held in memory
// for finding that out.
bool holdsTheSameBytes(const QString& path, QIODevice& expected) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != expected.size()) {
        return false;
    }
    constexpr qint64 pieceSize = 64 * 1024;
    std::vector<char> wanted(pieceSize);
    std::vector<char> found(pieceSize);
    while (true) {
        const qint64 length = expected.read(wanted.data(), pieceSize);
        if (length <= 0) {
            return length == 0 && file.atEnd();
        }
        if (file.read(found.data(), length) != length ||
            std::memcmp(wanted.data(), found.data(), length) != 0) {
            return false;
        }
    }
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
            co_await sleepFor(m_services.clock, m_timings.startTryInterval);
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
    co_await installNativeHost();
    const QString executable = qtPath(m_paths.agentExecutable());
    const std::unique_ptr<QIODevice> asset = m_services.assets.open(agentAssetName());
    if (!asset) {
        if (QFileInfo::exists(executable)) {
            co_return;
        }
        throw StateError("This build has no agent. Build the vesko-agent target (tools/run does) and start "
                         "again.");
    }
    if (holdsTheSameBytes(executable, *asset)) {
        co_return;
    }
    co_await installProgram(*asset, agentAssetName(), executable);
    co_await stopRunningAgent();
}

QCoro::Task<> AgentLauncher::installNativeHost() {
    // The agent's manifests name the host beside it. A build without the host leaves the installed one.
    const std::unique_ptr<QIODevice> asset = m_services.assets.open(nativeHostAssetName());
    const QString executable = qtPath(m_paths.dataDir + "/bin/vesko-native-host");
    if (!asset || holdsTheSameBytes(executable, *asset)) {
        co_return;
    }
    co_await installProgram(*asset, nativeHostAssetName(), executable);
}

QCoro::Task<> AgentLauncher::installProgram(QIODevice& asset, QString assetName, QString executable) {
    const std::optional<QByteArray> bytes = AssetBundle::readWhole(asset);
    if (!bytes) {
        throw StateError("Could not read the asset " + assetName.toStdString());
    }
    const QString directory = QFileInfo(executable).absolutePath();
    if (!QDir().mkpath(directory)) {
        throw StateError("Could not create " + directory.toStdString());
    }

    const QString staged = executable + ".new";
    // Staged whole and synced, never written through a link left at the staging path.
    if (const auto error = writeFileAtomically(
            QFile::encodeName(staged).toStdString(),
            std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())), 0700)) {
        throw StateError("Could not write " + staged.toStdString() + ": " + *error);
    }
    // Arguments are built before each co_await: GCC 12 cannot keep string literals alive across one.
    const QStringList chmodArguments{QString("755"), staged};
    co_await m_services.runner.run(QString("chmod"), chmodArguments);
    if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(executable).constData()) != 0) {
        throw StateError("Could not move " + assetName.toStdString() + " into " + executable.toStdString());
    }
}

QCoro::Task<> AgentLauncher::stopRunningAgent() {
    const std::unique_ptr<AgentClient, DeleteLater> client((co_await tryConnect()).release());
    if (!client) {
        co_return;
    }
    QPointer<AgentClient> target(client.get());
    co_await finishesWithin(
        m_services.clock,
        [](QPointer<AgentClient> agent) -> QCoro::Task<> {
            if (agent) {
                co_await agent->call(std::string(protocol::method::shutdown));
            }
        }(target),
        m_timings.shutdownReplyWait);
    if (!client->isClosed()) {
        co_await emitsWithin(m_services.clock, client.get(), &AgentClient::closed,
                             m_timings.shutdownCloseWait);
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

#include "agent_launcher.moc"
