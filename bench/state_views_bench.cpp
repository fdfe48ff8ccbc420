// Parsing the 100-profile state document and reading every view and record, against simdjson's DOM
// parsing the document alone: what the views add to the parse that every arrival pays anyway. The floor
// was nlohmann's parse while the app parsed with it, and the target of 1.5 was set against that one;
// "state_views_nlohmann_floor" keeps that comparison.

#include "support/state_documents.h"
#include "vesko_core/json.h"
#include "vesko_desktop/agent/agent_state.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <string>

namespace vesko {
namespace {

// Each result goes to DoNotOptimize, so the compiler must produce it although nothing else uses
// it. An accessor without a line here adds nothing to the measured time.
void readEveryView(const AgentState& state) {
    for (const NetworkView& network : state.networks()) {
        benchmark::DoNotOptimize(network.id());
        benchmark::DoNotOptimize(network.name());
        benchmark::DoNotOptimize(network.isBeta());
        benchmark::DoNotOptimize(network.today());
        // The accessor returns a reference, so its address is passed: the call still happens, but
        // only a pointer is kept, not a whole record.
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

// The document is serialised once, ahead of the loop, so building and dumping it stay out of the
// measured time.
void stateViewsOurs(benchmark::State& run) {
    const std::string text = bench::stateDocument(100).dump();
    // Equal to the "now" that stateDocument writes at revision 0, so the state is received at the
    // moment it describes.
    constexpr std::int64_t receivedAt = 1767225600000;
    for (auto _ : run) {
        // Built and destroyed inside the loop, so each iteration pays for the parse, the adoption,
        // the reads and the release.
        const AgentState state(ParsedJson::parse(text), receivedAt);
        readEveryView(state);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

void stateViewsFloor(benchmark::State& run) {
    const std::string text = bench::stateDocument(100).dump();
    // One parser serves all iterations and reuses its buffers, so after the first parse the floor
    // is nearly free of allocation. An element points into the parser and holds only until its
    // next parse.
    simdjson::dom::parser parser;
    for (auto _ : run) {
        simdjson::dom::element root;
        // get() fills root and returns an error code; both are kept, so the parse cannot be
        // dropped.
        benchmark::DoNotOptimize(parser.parse(text).get(root));
        benchmark::DoNotOptimize(root);
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

void stateViewsNlohmannFloor(benchmark::State& run) {
    const std::string text = bench::stateDocument(100).dump();
    for (auto _ : run) {
        // The parsed value is a temporary, so freeing its tree counts in every iteration too.
        benchmark::DoNotOptimize(Json::parse(text));
    }
    run.SetBytesProcessed(static_cast<std::int64_t>(run.iterations() * text.size()));
}

// The part before the slash pairs two benchmarks and the part after it gives the role, which must
// be "ours" or "floor" for a ratio to be printed.
BENCHMARK(stateViewsOurs)->Name("state_views/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(stateViewsFloor)->Name("state_views/floor")->Unit(benchmark::kMicrosecond);
// The same function is registered again under a second name, because a ratio needs both roles
// under one name.
BENCHMARK(stateViewsOurs)->Name("state_views_nlohmann_floor/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(stateViewsNlohmannFloor)->Name("state_views_nlohmann_floor/floor")->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace vesko
