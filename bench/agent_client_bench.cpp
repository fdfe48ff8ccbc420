// AgentClient::call against a raw Unix-socket ping-pong of the same bytes, with one peer that answers
// each request at once.

#include "support/unix_socket.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/framing.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vesko {
namespace {

using bench::writeAll;

// A blocking peer on its own thread: every request gets {"jsonrpc":"2.0","id":…,"result":{}} at once.
class EchoPeer {
public:
    // The socket is listening before the thread starts, so a client can connect as soon as the
    // constructor returns; the connection waits in the queue until serve() accepts it.
    explicit EchoPeer(const std::string& path) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = bench::socketAddress(path);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~EchoPeer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        // Shutting the listener down wakes a blocked accept(), which then fails and ends serve().
        // A thread still reading from a connection gets there only after the client closes it, so
        // clients have to be gone before the peer is destroyed.
        m_thread.join();
    }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0) {
                return;
            }
            // One decoder per connection keeps a frame that is split over several reads, and a new
            // connection starts without leftovers.
            FrameDecoder decoder;
            char buffer[64 * 1024];
            ssize_t n = 0;
            while ((n = ::read(connection, buffer, sizeof buffer)) > 0) {
                decoder.push(std::string_view(buffer, static_cast<std::size_t>(n)), [&](Json message) {
                    // A message without an id, such as the role greeting in callRoundtripFloor(),
                    // gets no answer.
                    if (message.contains("id")) {
                        writeAll(connection,
                                 encodeFrame(Json{
                                     {"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", Json::object()}}));
                    }
                });
            }
            ::close(connection);
        }
    }

    int m_listener = -1;
    std::thread m_thread;
};

// The order of the members matters: the paths need the directory and the peer needs the paths.
// Destruction runs the other way, so the peer's thread ends before the directory is removed.
struct Fixture {
    QTemporaryDir dir{QDir::tempPath() + "/vesko-bench-XXXXXX"};
    AgentPaths paths{dir.path().toStdString()};
    EchoPeer peer{paths.socket()};
};

template <typename T>
T runToEnd(QCoro::Task<T> task) {
    while (!task.isReady()) {
        // Sleeps until an event arrives instead of spinning, so the task must be one that events
        // of this thread can finish.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The task is finished by now, so this only takes out its result.
    return QCoro::waitFor(std::move(task));
}

const Json params = Json{{"id", "b7d0a4e2"}, {"patch", {{"enabled", false}}}};

void callRoundtripOurs(benchmark::State& state) {
    Fixture fixture;
    // Connecting stays outside the timed loop, so only calls are measured. The client is declared
    // after the fixture and so is destroyed first, which lets the peer's thread end.
    auto client = runToEnd(AgentClient::connect(fixture.paths));
    for (auto _ : state) {
        Json result = runToEnd(client->call("updateProfile", params));
        benchmark::DoNotOptimize(result);
    }
}

void callRoundtripFloor(benchmark::State& state) {
    Fixture fixture;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = bench::socketAddress(fixture.paths.socket());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    // The peer doesn't answer this greeting, so the first reply read below belongs to the first
    // request.
    writeAll(fd, encodeFrame(Json{{"role", "app"}}));
    std::int64_t id = 1;
    char buffer[64 * 1024];
    for (auto _ : state) {
        // Encoded inside the loop because the id changes every round; the cost of encoding is
        // therefore part of the floor.
        const std::string request = encodeFrame(
            Json{{"jsonrpc", "2.0"}, {"id", id++}, {"method", "updateProfile"}, {"params", params}});
        writeAll(fd, request);
        // A fresh decoder is enough, as only one request is open at a time and its reply is read
        // to the end before the next round.
        FrameDecoder decoder;
        bool answered = false;
        while (!answered) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                state.SkipWithError("peer closed");
                // Leaves only the inner loop; the error set above makes the outer loop stop as
                // well.
                break;
            }
            decoder.push(std::string_view(buffer, static_cast<std::size_t>(n)), [&](Json reply) {
                benchmark::DoNotOptimize(reply);
                answered = true;
            });
        }
    }
    ::close(fd);
}

// Both names share the prefix "call_roundtrip", so the results can be read as a pair: the gap
// between them is what the client and the event loop add to the bare socket exchange.
BENCHMARK(callRoundtripOurs)->Name("call_roundtrip/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(callRoundtripFloor)->Name("call_roundtrip/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
