// Parsing a large state document and reading every view, against simdjson's DOM parsing the document
// alone: the views must add little to the parse that every arrival pays anyway. (The floor was
// nlohmann's parse while the app parsed with it.)

#include "vesko_desktop/agent/agent_state.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <string>

namespace vesko {
namespace {

std::string largeStateDocument() {
    Json networks = Json::array();
    for (int n = 0; n < 12; ++n) {
        Json filters = Json::array();
        for (int f = 0; f < 30; ++f) {
            filters.push_back(Json{{"id", "filter-" + std::to_string(f)},
                                   {"name", "Hide section " + std::to_string(f)},
                                   {"description", "Hides one distracting section of the site"},
                                   {"level", f % 3 == 0   ? "always"
                                             : f % 3 == 1 ? "balanced"
                                                          : "full"}});
        }
        networks.push_back(Json{{"id", "network-" + std::to_string(n)},
                                {"name", "Network " + std::to_string(n)},
                                {"status", n % 4 == 0 ? "beta" : "stable"},
                                {"url", "https://network-" + std::to_string(n) + ".example.com/"},
                                {"filters", std::move(filters)},
                                {"today", {{"hidden", n * 3}, {"blocked", n}, {"ads", n * 7}}}});
    }

    Json profiles = Json::array();
    for (int p = 0; p < 100; ++p) {
        Json blocks = Json::array();
        for (int day = 1; day <= 7; ++day) {
            blocks.push_back(Json{{"day", day}, {"start", 360 + p}, {"end", 480 + p}});
            blocks.push_back(Json{{"day", day}, {"start", 1200}, {"end", 1440}});
        }
        Json modes = Json::object();
        Json filters = Json::object();
        for (int n = 0; n < 12; ++n) {
            const std::string network = "network-" + std::to_string(n);
            modes[network] = (n + p) % 3 == 0 ? "blocked" : "filtered";
            for (int f = 0; f < 30; f += 6) {
                filters[network + "/filter-" + std::to_string(f)] = (f + p) % 2 == 0;
            }
        }
        Json sites = Json::array();
        for (int s = 0; s < 10; ++s) {
            sites.push_back("site-" + std::to_string(s) + ".example.org");
        }
        profiles.push_back(Json{{"id", "profile-" + std::to_string(p)},
                                {"name", "Focus " + std::to_string(p)},
                                {"enabled", p % 5 != 0},
                                {"schedule", {{"blocks", std::move(blocks)}}},
                                {"level", p % 3 == 0   ? "light"
                                          : p % 3 == 1 ? "balanced"
                                                       : "full"},
                                {"networks", std::move(modes)},
                                {"filters", std::move(filters)},
                                {"blockAds", p % 2 == 0},
                                {"sites", std::move(sites)},
                                {"lockedUntil", p % 10 == 0 ? Json(1767225600000 + p) : Json(nullptr)},
                                {"active", p % 4 == 0},
                                {"locked", p % 10 == 0},
                                {"nextStart", 1767225600000 + p * 60000},
                                {"runsUntil", 1767229200000 + p * 60000}});
    }

    Json browsers = Json::array();
    for (int b = 0; b < 20; ++b) {
        browsers.push_back(Json{{"id", "browser-" + std::to_string(b)},
                                {"name", "Browser " + std::to_string(b)},
                                {"status", b % 3 == 0 ? "needsExtension" : "protected"},
                                {"installed", true},
                                {"running", b % 2 == 0},
                                {"connected", b % 3 != 0},
                                {"configured", b % 5 != 0},
                                {"supported", true},
                                {"guarded", true},
                                {"incognito", false},
                                {"hostRegistered", true},
                                {"extensionVersion", "2.4.1"},
                                {"deadline", 1767225720000 + b}});
    }

    return Json{{"now", 1767225600000},
                {"networks", std::move(networks)},
                {"profiles", std::move(profiles)},
                {"browsers", std::move(browsers)},
                {"extensions", Json::array({Json{{"extensionVersion", "2.4.1"}}})},
                {"guard", {{"graceMinutes", 2}, {"blockUnsupported", false}}},
                {"strict", false},
                {"today", {{"hidden", 12}, {"blocked", 4}, {"ads", 40}}},
                {"allTime", {{"hidden", 1200}, {"blocked", 400}, {"ads", 4000}}},
                {"agentVersion", "1.0.0"},
                {"rulesRevision", 42},
                {"blockScreenStyle", "staticScreen"}}
        .dump();
}

void readEveryView(const AgentState& state) {
    for (const NetworkView& network : state.networks()) {
        benchmark::DoNotOptimize(network.id());
        benchmark::DoNotOptimize(network.name());
        benchmark::DoNotOptimize(network.isBeta());
        benchmark::DoNotOptimize(network.today());
        benchmark::DoNotOptimize(&network.rules());
    }
    for (const ProfileView& profile : state.profiles()) {
        benchmark::DoNotOptimize(&profile.profile());
        benchmark::DoNotOptimize(profile.active());
        benchmark::DoNotOptimize(profile.locked());
        benchmark::DoNotOptimize(profile.lockedUntil());
        benchmark::DoNotOptimize(profile.nextStart());
        benchmark::DoNotOptimize(profile.runsUntil());
    }
    for (const BrowserView& browser : state.browsers()) {
        benchmark::DoNotOptimize(browser.id());
        benchmark::DoNotOptimize(browser.name());
        benchmark::DoNotOptimize(browser.status());
        benchmark::DoNotOptimize(browser.incognito());
        benchmark::DoNotOptimize(browser.extensionVersion());
        benchmark::DoNotOptimize(browser.deadline());
        benchmark::DoNotOptimize(browser.setupPending());
        benchmark::DoNotOptimize(browser.needsVesko());
        benchmark::DoNotOptimize(browser.hostRegistered());
        benchmark::DoNotOptimize(browser.episode());
    }
    benchmark::DoNotOptimize(&state.guard());
    benchmark::DoNotOptimize(state.today());
    benchmark::DoNotOptimize(state.allTime());
    benchmark::DoNotOptimize(state.agentVersion());
    benchmark::DoNotOptimize(state.rulesRevision());
    benchmark::DoNotOptimize(state.blockScreenStyle());
    benchmark::DoNotOptimize(state.strict());
    benchmark::DoNotOptimize(state.activeProfiles());
    benchmark::DoNotOptimize(state.hasConnectedExtension());
    benchmark::DoNotOptimize(state.browsersNeedingVesko());
}

void stateViewsOurs(benchmark::State& run) {
    const std::string text = largeStateDocument();
    const QDateTime receivedAt = QDateTime::fromMSecsSinceEpoch(1767225600000);
    for (auto _ : run) {
        const AgentState state(ParsedJson::parse(text), receivedAt);
        readEveryView(state);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

void stateViewsFloor(benchmark::State& run) {
    const std::string text = largeStateDocument();
    simdjson::dom::parser parser;
    for (auto _ : run) {
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(text).get(root));
        benchmark::DoNotOptimize(root);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

BENCHMARK(stateViewsOurs)->Name("state_views/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(stateViewsFloor)->Name("state_views/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
