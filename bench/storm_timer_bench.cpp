// A 10 ms UI timer while a peer pushes 1000 state notifications a second, each the 100-profile document,
// for 10 seconds to the controller, whose screens refresh once per turn of the event loop: the timer's
// 99th percentile of lateness against one frame of 16.7 ms (the floor is that frame). The counters say
// how many documents were adopted and how long after the last notification was written it was adopted.

#include "support/screen_reads.h"
#include "support/state_documents.h"
#include "support/unix_socket.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/framing.h"
#include "vesko_desktop/agent/agent_controller.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace vesko {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto stormLength = std::chrono::seconds(10);
constexpr auto notificationInterval = std::chrono::milliseconds(1);
constexpr double frameSeconds = 1.0 / 60.0;
// The "rulesRevision" of the last notification, which no other carries.
constexpr std::int64_t lastRevision = 1'000'000;

using bench::writeAll;

// Accepts one connection and writes a notification every millisecond (blocking when the app falls
// behind), then the last one, whose writing time it keeps, and closes the connection.
class StormPeer {
public:
    explicit StormPeer(const std::string& path) {
        for (int i = 0; i < 50; ++i) {
            Json state = bench::stateDocument(100, i);
            m_frames.push_back(encodeFrame(bench::stateNotification(state)));
        }
        Json last = bench::stateDocument(100, 50);
        last["rulesRevision"] = lastRevision;
        m_last = encodeFrame(bench::stateNotification(last));

        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = bench::socketAddress(path);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        m_thread = std::thread([this] { serve(); });
    }
    ~StormPeer() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }

    bool finished() const { return m_finished; }
    Clock::time_point lastWritten() const { return m_lastWritten; }

private:
    void serve() {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            m_finished = true;
            return;
        }
        const auto start = Clock::now();
        for (std::size_t i = 0; Clock::now() - start < stormLength; ++i) {
            std::this_thread::sleep_until(start + i * notificationInterval);
            if (!writeAll(connection, m_frames[i % m_frames.size()])) {
                break;
            }
        }
        writeAll(connection, m_last);
        m_lastWritten = Clock::now();
        m_finished = true;
        // What was written still arrives before the end of the stream.
        ::close(connection);
    }

    std::vector<std::string> m_frames;
    std::string m_last;
    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_finished{false};
    std::atomic<Clock::time_point> m_lastWritten{};
};

void stormOurs(benchmark::State& run) {
    for (auto _ : run) {
        QTemporaryDir dir;
        const AgentPaths paths{dir.path().toStdString()};
        StormPeer peer(paths.socket());
        AgentController controller([paths]() { return AgentClient::connect(paths); });

        // The screens: one refresh per turn of the event loop, however many states arrived.
        int adopted = 0;
        bool refreshQueued = false;
        std::optional<Clock::time_point> lastAdopted;
        QObject::connect(&controller, &AgentController::changed, [&] {
            if (!controller.state()) {
                return;
            }
            ++adopted;
            if (controller.state()->rulesRevision() == lastRevision) {
                lastAdopted = Clock::now();
            }
            if (!refreshQueued) {
                refreshQueued = true;
                QTimer::singleShot(0, [&] {
                    refreshQueued = false;
                    bench::readScreens(*controller.state());
                });
            }
        });

        std::vector<double> lateness;
        QTimer uiTimer;
        uiTimer.setTimerType(Qt::PreciseTimer);
        uiTimer.setInterval(10);
        auto due = Clock::now() + std::chrono::milliseconds(10);
        QObject::connect(&uiTimer, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            lateness.push_back(std::max(0.0, std::chrono::duration<double>(now - due).count()));
            due = now + std::chrono::milliseconds(10);
        });
        uiTimer.start();
        controller.connectNow();

        const auto giveUp = Clock::now() + stormLength + std::chrono::seconds(5);
        while (!(peer.finished() && lastAdopted) && Clock::now() < giveUp) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        uiTimer.stop();

        std::sort(lateness.begin(), lateness.end());
        const double p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
        const double p50 = lateness.empty() ? 0 : lateness[lateness.size() / 2];
        run.SetIterationTime(p99);
        run.counters["p50_ms"] = p50 * 1000;
        run.counters["adopted"] = adopted;
        run.counters["last_adopted_after_ms"] =
            lastAdopted ? std::chrono::duration<double, std::milli>(*lastAdopted - peer.lastWritten()).count()
                        : -1;
    }
}

void stormFloor(benchmark::State& run) {
    for (auto _ : run) {
        run.SetIterationTime(frameSeconds);
    }
}

BENCHMARK(stormOurs)
    ->Name("storm_timer_p99/ours")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stormFloor)
    ->Name("storm_timer_p99/floor")
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vesko
