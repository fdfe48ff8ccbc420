// "getState" from the reference agent holding 1000 profiles, against an echo of the same number of bytes
// over a Unix socket: what the agent adds to moving its answer through a socket. Both sides read whole
// frames with plain blocking calls, so neither pays for a JSON parser on the client.

#include "support/unix_socket.h"
#include "vesko_core/framing.h"
#include "vesko_core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vesko {
namespace {

// Times a getState round trip to a separate agent process against an echo of equal size between
// the two ends of a socket pair. Both benchmarks share one Fixture: it runs a first agent to
// produce a saved state, multiplies the profile in that file, then starts a second agent on it and
// measures its reply. getStateOurs exchanges frames on that agent's socket, while getStateFloor
// needs only the measured size. A null agent or a size of zero marks a failed setup, and the
// benchmark that meets it skips with an error.
constexpr int profileCount = 1000;

// A stream socket may hand over fewer bytes than asked for, so the loop goes on until `size`
// reaches zero. End of stream (0) and a read error (negative) both give false, possibly with the
// buffer part filled; a size of zero succeeds without reading.
bool readExactly(int fd, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t count = ::read(fd, into, size);
        if (count <= 0) {
            return false;
        }
        into += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// One whole frame's payload into `payload`, whose capacity is reused from call to call.
bool readFrame(int fd, std::string& payload) {
    char header[frameHeaderSize];
    if (!readExactly(fd, header, sizeof header)) {
        return false;
    }
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) {
        // The length is little-endian: the hex bytes 10 27 00 00 give 0x2710, or 10000. Going
        // through unsigned char keeps a byte of 0x80 or more from being sign-extended into the
        // higher bits.
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[i])) << (8 * i);
    }
    payload.resize(length);
    return readExactly(fd, payload.data(), length);
}

class Agent {
public:
    // Only launches the process; its socket may not exist yet on return, so connect() must succeed
    // before call() or fd() is of use.
    explicit Agent(const QString& root) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root + "/home");
        environment.insert("VESKO_DATA_DIR", root + "/data");
        m_process.setProcessEnvironment(environment);
        // Programs are built side by side in bin/.
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/vesko-agent");
        m_process.setArguments({"serve"});
        // With the output discarded, no unread pipe can fill up and stall the agent.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        m_socket = AgentPaths{(root + "/data").toStdString()}.socket();
    }
    ~Agent() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        // QProcess should not be destroyed while its program runs, so a wait follows the kill.
        m_process.kill();
        m_process.waitForFinished();
    }

    // Connects and says hello; false when the agent does not answer within a few seconds.
    bool connect() {
        const sockaddr_un address = bench::socketAddress(m_socket);
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Each attempt takes a new socket, because one whose connect failed cannot be relied
            // on for another try. With 20 ms between tries, 200 refusals come to about 4 s.
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                return bench::writeAll(m_fd, encodeFrameText(R"({"role":"app"})"));
            }
            ::close(m_fd);
            // Back to -1 so that the destructor does not close the same descriptor again.
            m_fd = -1;
            QThread::msleep(20);
        }
        return false;
    }

    // The request's reply, skipping notifications.
    std::optional<Json> call(const std::string& method, const Json& params) {
        const Json request{{"jsonrpc", "2.0"}, {"id", ++m_lastId}, {"method", method}, {"params", params}};
        if (!bench::writeAll(m_fd, encodeFrame(request))) {
            return std::nullopt;
        }
        std::string payload;
        while (readFrame(m_fd, payload)) {
            Json message = Json::parse(payload);
            // The first message with an id ends the wait, without a comparison to m_lastId, so
            // only one request may be outstanding at a time.
            if (message.contains("id")) {
                return message;
            }
        }
        return std::nullopt;
    }

    int fd() const { return m_fd; }
    // Sends nothing itself: a shutdown request has to go first, or this waits out QProcess's
    // default of 30 s.
    void stop() { m_process.waitForFinished(); }

private:
    QProcess m_process;
    std::string m_socket;
    int m_fd = -1;
    int m_lastId = 0;
};

// The agent with 1000 realistic profiles: one is made through the protocol, then copied in the saved
// state, which is much quicker than a thousand saves of a growing file.
class Fixture {
public:
    Fixture() {
        const QString root = m_dir.path();
        QDir().mkpath(root + "/data");
        QDir().mkpath(root + "/home");
        {
            // The inner scope ends this agent and its connection before the state file is read, so
            // it cannot write the file during the rewrite.
            Agent first(root);
            if (!first.connect()) {
                return;
            }
            const auto created = first.call("createProfile", {{"name", "Profile"}});
            if (!created) {
                return;
            }
            const Json patch = Json::parse(R"({
                "schedule": {"blocks": [{"day": 1, "start": 540, "end": 1020}, {"day": 2, "start": 540, "end": 1020},
                                        {"day": 3, "start": 540, "end": 1020}, {"day": 4, "start": 540, "end": 1020},
                                        {"day": 5, "start": 540, "end": 1020}]},
                "networks": {"youtube": "blocked", "tiktok": "blocked", "instagram": "filtered"},
                "filters": {"instagram/reels": true, "reddit/popular": false, "x/trends": true},
                "sites": ["news.example", "video.example", "games.example"]})");
            first.call("updateProfile", {{"id", (*created)["result"]["createdProfileId"]}, {"patch", patch}});
            first.call("shutdown", Json::object());
            first.stop();
        }
        QFile file(root + "/data/agent-data/state.json");
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        Json saved = Json::parse(bytes.constBegin(), bytes.constEnd());
        // A copy, taken before the array that holds the original is replaced.
        const Json model = saved["profiles"][0];
        saved["profiles"] = Json::array();
        for (int i = 0; i < profileCount; ++i) {
            Json profile = model;
            profile["id"] = "profile-" + std::to_string(i);
            profile["name"] = "Profile " + std::to_string(i);
            saved["profiles"].push_back(std::move(profile));
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        file.write(QByteArray::fromStdString(saved.dump()));
        file.close();

        m_agent = std::make_unique<Agent>(root);
        if (!m_agent->connect()) {
            // A null agent is how callers learn that the setup failed.
            m_agent.reset();
            return;
        }
        // The reply's size sets the echo's.
        const auto state = m_agent->call("getState", Json::object());
        // Counts the whole message with its envelope, serialised again, and not just the result.
        m_replyBytes = state ? state->dump().size() : 0;
    }

    Agent* agent() const { return m_agent.get(); }
    std::size_t replyBytes() const { return m_replyBytes; }

private:
    // Declared before m_agent and so destroyed after it: the agent is killed before its directory
    // is removed.
    QTemporaryDir m_dir{QDir::tempPath() + "/vesko-bench-XXXXXX"};
    std::unique_ptr<Agent> m_agent;
    std::size_t m_replyBytes = 0;
};

// Built on the first call and kept, so the setup runs once, outside the timed loops, even when the
// library calls a benchmark function several times to settle its iteration count.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void getStateOurs(benchmark::State& state) {
    Agent* agent = fixture().agent();
    if (agent == nullptr) {
        state.SkipWithError("the agent did not start");
        return;
    }
    const std::string request = encodeFrameText(R"({"jsonrpc":"2.0","id":1,"method":"getState"})");
    std::string payload;
    for (auto _ : state) {
        // Takes the next frame as the reply without parsing it, which holds while no notifications
        // arrive on this connection.
        if (!bench::writeAll(agent->fd(), request) || !readFrame(agent->fd(), payload)) {
            state.SkipWithError("the agent went away");
            return;
        }
        benchmark::DoNotOptimize(payload.data());
    }
    // Uses the size of the last reply for every iteration and leaves out the frame headers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void getStateFloor(benchmark::State& state) {
    const std::size_t size = fixture().replyBytes();
    if (size == 0) {
        state.SkipWithError("the agent did not start");
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    // The thread owns its end of the pair and closes it. It reads a whole frame before writing, so
    // a frame larger than the socket buffers cannot leave both sides blocked in a write.
    std::thread echo([peer = ends[1]] {
        std::string payload;
        while (readFrame(peer, payload) && bench::writeAll(peer, encodeFrameText(payload))) {
        }
        ::close(peer);
    });
    const std::string frame = encodeFrameText(std::string(size, 'x'));
    std::string payload;
    for (auto _ : state) {
        if (!bench::writeAll(ends[0], frame) || !readFrame(ends[0], payload)) {
            break;
        }
        benchmark::DoNotOptimize(payload.data());
    }
    ::shutdown(ends[0], SHUT_RDWR);
    // The shutdown makes the echo's blocked read return, which ends its loop; without it this join
    // would hang.
    echo.join();
    ::close(ends[0]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Real time, because the agent and the echo thread work outside the benchmark thread, whose CPU
// time would miss them.
BENCHMARK(getStateOurs)->Name("agent_getstate_1000/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(getStateFloor)->Name("agent_getstate_1000/floor")->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace vesko
