// "updateProfile" through AgentClient on the reference agent holding 50 profiles, against "getState" on the
// same agent: a change costs its check, its save and the notification on top of the state round trip.

#include "vesko_core/agent_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <csignal>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace vesko {
namespace {

// Times a profile change and a plain state request through the same AgentClient, one call at a
// time. The shared Fixture launches a detached agent, probes its socket until it accepts, connects
// the client and fills the agent with 50 profiles, keeping their ids for the update benchmark. The
// client's calls are coroutines, so runToEnd drives the Qt event loop until each has its result.
// If no client could be connected, both benchmarks skip with an error.
constexpr int profileCount = 50;

// Sleeps in the event loop until something arrives, then checks the task again, so the task's
// progress must come from events on this thread. By the time waitFor runs the task is ready, and
// it only hands over the result.
template <typename T>
T runToEnd(QCoro::Task<T> task) {
    while (!task.isReady()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return QCoro::waitFor(std::move(task));
}

// One agent for both benchmarks, with its own data directory and home, and a client connected to it.
class Fixture {
public:
    Fixture() {
        QDir().mkpath(m_dir.filePath("data"));
        QDir().mkpath(m_dir.filePath("home"));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.filePath("home"));
        environment.insert("VESKO_DATA_DIR", m_dir.filePath("data"));
        process.setProcessEnvironment(environment);
        // Programs are built side by side in bin/.
        process.setProgram(QCoreApplication::applicationDirPath() + "/vesko-agent");
        process.setArguments({"serve"});
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // Detached, so the agent outlives the local QProcess; the pid is all that is kept for
        // stopping it.
        if (!process.startDetached(&m_pid)) {
            return;
        }
        const AgentPaths paths{m_dir.filePath("data").toStdString()};
        // A refused probe costs about 20 ms and a hanging one up to 70 ms, so 100 attempts give up
        // after roughly 2 to 7 s. A null client from connect() also leads to another attempt.
        for (int attempt = 0; attempt < 100 && !m_client; ++attempt) {
            QLocalSocket probe;
            probe.connectToServer(QString::fromStdString(paths.socket()));
            if (probe.waitForConnected(50)) {
                m_client = runToEnd(AgentClient::connect(paths));
            } else {
                QThread::msleep(20);
            }
        }
        if (!m_client) {
            return;
        }
        const Json schedule = Json::parse(R"({"blocks": [{"day": 1, "start": 540, "end": 1020},
            {"day": 2, "start": 540, "end": 1020}, {"day": 3, "start": 540, "end": 1020},
            {"day": 4, "start": 540, "end": 1020}, {"day": 5, "start": 540, "end": 1020}]})");
        for (int i = 0; i < profileCount; ++i) {
            Json state =
                runToEnd(m_client->call("createProfile", {{"name", "Profile " + std::to_string(i)}}));
            // The reply to createProfile is a state that also names the new profile, and that id
            // addresses the update below.
            const std::string id = state["createdProfileId"];
            Json patch = {
                {"schedule", schedule},
                {"networks", {{"youtube", "blocked"}, {"tiktok", "blocked"}, {"instagram", "filtered"}}},
                {"filters", {{"instagram/reels", true}, {"reddit/popular", false}, {"x/trends", true}}},
                {"sites", {"news.example", "video.example", "games.example"}}};
            runToEnd(m_client->call("updateProfile", {{"id", id}, {"patch", patch}}));
            m_ids.push_back(id);
        }
    }

    ~Fixture() {
        // The pid is positive only after a successful start. The check matters because kill() with
        // 0 would signal this program's whole process group.
        if (m_pid > 0) {
            ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        }
    }

    AgentClient* client() const { return m_client.get(); }
    const std::vector<std::string>& ids() const { return m_ids; }

private:
    // Declared first and so destroyed last, after the client has gone.
    QTemporaryDir m_dir{QDir::tempPath() + "/vesko-bench-XXXXXX"};
    qint64 m_pid = 0;
    std::unique_ptr<AgentClient> m_client;
    std::vector<std::string> m_ids;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void updateRoundtripOurs(benchmark::State& state) {
    AgentClient* client = fixture().client();
    if (client == nullptr) {
        state.SkipWithError("the agent did not start");
        return;
    }
    std::vector<bool> shorts(fixture().ids().size(), true);
    // Visits the profiles in turn: with 50 ids, iterations 0 and 50 both reach index 0. The modulo
    // needs a non-empty list, which holds here because the constructor adds the ids whenever it
    // has a client.
    std::size_t next = 0;
    for (auto _ : state) {
        // Every update is a real change: each visit flips one filter of the next profile.
        const std::size_t index = next++ % shorts.size();
        shorts[index] = !shorts[index];
        // Waits for the reply before the next iteration, so requests never overlap and each pass
        // covers one full round trip.
        Json result = runToEnd(
            client->call("updateProfile", {{"id", fixture().ids()[index]},
                                           {"patch", {{"filters", {{"youtube/shorts", shorts[index]}}}}}}));
        benchmark::DoNotOptimize(result);
    }
}

// Shares the agent, client and event loop handling with the update benchmark, so the difference
// between the two comes from the request itself.
void updateRoundtripFloor(benchmark::State& state) {
    AgentClient* client = fixture().client();
    if (client == nullptr) {
        state.SkipWithError("the agent did not start");
        return;
    }
    for (auto _ : state) {
        Json result = runToEnd(client->call("getState"));
        benchmark::DoNotOptimize(result);
    }
}

BENCHMARK(updateRoundtripOurs)->Name("agent_update_roundtrip/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(updateRoundtripFloor)->Name("agent_update_roundtrip/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
