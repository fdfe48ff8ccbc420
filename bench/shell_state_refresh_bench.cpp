// One state arriving at the whole main window with 100 profiles (the frame parsed, the views read, the
// sidebar reconciled, the open profile page refreshed and the window's one repaint of what changed)
// against parsing the same document alone with nlohmann's parser, the floor its target was set against
// (the app itself parses with simdjson, which the arrival benchmarks take as their floor). Consecutive
// states differ in one profile's name, as a rename elsewhere would.

#include "tests/support/fake_agent_peer.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_client.h"
#include "vesko_core/framing.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

namespace vesko {
namespace {

using namespace std::chrono_literals;

// Fixed, so that the time never adds a second difference between two states.
constexpr std::int64_t kNow = 1767772200000;

// Builds seven networks of six filters each, 100 profiles and seven browsers. Only the name of
// profile 0 depends on the argument, so calls with different names give documents that differ in
// that one string.
Json stateDocument(const std::string& firstName) {
    Json networks = Json::array();
    for (const char* id : {"youtube", "instagram", "tiktok", "facebook", "x", "reddit", "snapchat"}) {
        Json filters = Json::array();
        for (int f = 0; f < 6; ++f) {
            filters.push_back(Json{{"id", "filter-" + std::to_string(f)},
                                   {"name", "Hide section " + std::to_string(f)},
                                   {"description", "Hides one distracting section of the site"},
                                   {"level", f % 2 == 0 ? "balanced" : "full"}});
        }
        networks.push_back(Json{{"id", id},
                                {"name", id},
                                {"filters", std::move(filters)},
                                {"today", {{"hidden", 3}, {"blocked", 1}, {"ads", 7}}}});
    }
    Json profiles = Json::array();
    for (int p = 0; p < 100; ++p) {
        Json blocks = Json::array();
        for (int day = 1; day <= 5; ++day) {
            blocks.push_back(Json{{"day", day}, {"start", 540}, {"end", 1020 + p}});
        }
        Json sites = Json::array();
        for (int s = 0; s < 5; ++s) {
            sites.push_back("site-" + std::to_string(s) + ".example.org");
        }
        // Every third profile, p = 0, 3 and so on up to 99, has a null schedule, 34 in all; the
        // blocks are moved only for the others. Json(nullptr) is spelled out because both branches
        // of the conditional need a common type.
        profiles.push_back(
            Json{{"id", "profile-" + std::to_string(p)},
                 {"name", p == 0 ? firstName : "Focus " + std::to_string(p)},
                 {"enabled", p % 5 != 0},
                 {"schedule", p % 3 == 0 ? Json(nullptr) : Json{{"blocks", std::move(blocks)}}},
                 {"level", "balanced"},
                 {"networks", {{"instagram", "blocked"}}},
                 {"filters", {{"youtube/filter-1", true}}},
                 {"blockAds", true},
                 {"sites", std::move(sites)},
                 {"lockedUntil", nullptr},
                 {"active", p % 4 == 0},
                 {"locked", false}});
    }
    Json browsers = Json::array();
    for (const char* id : {"chrome", "firefox", "edge", "brave", "arc", "vivaldi", "chromium"}) {
        browsers.push_back(Json{{"id", id},
                                {"name", id},
                                {"status", "protected"},
                                {"installed", true},
                                {"running", true},
                                {"connected", true},
                                {"configured", true}});
    }
    return Json{{"now", kNow},
                {"networks", std::move(networks)},
                {"profiles", std::move(profiles)},
                {"browsers", std::move(browsers)},
                {"today", {{"hidden", 12}, {"blocked", 4}, {"ads", 40}}},
                {"allTime", {{"hidden", 1200}, {"blocked", 400}, {"ads", 4000}}},
                {"agentVersion", "1.0.0"},
                {"rulesRevision", 42}};
}

// The "stateChanged" frame carrying the document, as the agent sends it.
QByteArray notification(const Json& document) {
    const std::string frame =
        encodeFrame(Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", document}});
    // The length is passed because a constructor relying on a terminator would stop at a zero
    // byte. The bytes are copied, so the result outlives the local string.
    return QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
}

// Locals are destroyed in reverse order, so the shell goes first, while the controller and system
// it was given pointers to still exist. Keep it declared after them.
void shellStateRefreshOurs(benchmark::State& run) {
    testing::TempDataDir dir;
    testing::FakeAgentPeer agent(QString::fromStdString(dir.paths().socket()));
    const Json first = stateDocument("Work");
    // Set before connectNow, so that the controller's first request finds an answer.
    agent.autoReply = testing::FakeAgentPeer::answeringWith(first);
    AgentController controller([paths = dir.paths()] { return AgentClient::connect(paths); }, 60s);
    int states = 0;
    QObject::connect(&controller, &AgentController::changed, [&] { ++states; });
    controller.connectNow();
    const QDeadlineTimer connecting(5000);
    // No event loop is running here, so the connection advances only while this loop processes
    // events. It ends with the first state or after five seconds, and the check below tells the
    // two apart.
    while (!controller.state() && !connecting.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    if (!controller.state()) {
        run.SkipWithError("the fake agent gave no state");
        return;
    }
    ProcessCommandRunner runner;
    MethodChannels channels;
    System system(runner, channels);
    Shell shell({.controller = &controller, .paths = dir.paths(), .system = &system});
    shell.resize(1040, 720);
    shell.show();
    // Events handled in one pass can post further ones, so several passes let the first layout and
    // paint happen before timing starts.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }

    // The window already shows "Work", so "Deep work" has to come first; the other order would
    // make the first iteration deliver an unchanged state. Both frames are encoded here, outside
    // the timed loop.
    const QByteArray frames[2] = {notification(stateDocument("Deep work")), notification(first)};
    std::size_t bytes = 0;
    int next = 0;
    for (auto _ : run) {
        // Read before sending, so that a change is noticed however soon it arrives. The wait below
        // has no time limit and relies on each frame raising the changed signal.
        const int before = states;
        agent.sendRaw(frames[next]);
        // The two frames carry names of different length, so the bytes are summed as sent rather
        // than multiplied from one size.
        bytes += static_cast<std::size_t>(frames[next].size());
        next = 1 - next;
        while (states == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The queued refreshes of the shell and of its page, then the window's repaint they ask for.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void shellStateRefreshFloor(benchmark::State& run) {
    // The bare document, with no JSON-RPC envelope or frame around it. Its text is made once, so
    // the loop times parsing and freeing the value, not dumping it.
    const std::string text = stateDocument("Deep work").dump();
    for (auto _ : run) {
        Json document = Json::parse(text);
        benchmark::DoNotOptimize(document);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

BENCHMARK(shellStateRefreshOurs)->Name("shell_state_refresh/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(shellStateRefreshFloor)->Name("shell_state_refresh/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
