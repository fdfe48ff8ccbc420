/*
 * Reads from an AgentState what the screens use and hands the results to DoNotOptimize, so a
 * benchmark can charge each arriving state with the reads that follow it. One call walks the whole
 * profile list, then checks a single profile against the filter rules of every network.
 */
#pragma once

#include "vesko_desktop/agent/agent_state.h"

#include <benchmark/benchmark.h>

namespace vesko::bench {

// What the sidebar shows of every profile and the browsers, and what the profile page reads of one.
inline void readScreens(const AgentState& state) {
    for (const ProfileView& view : state.profiles()) {
        benchmark::DoNotOptimize(view.id());
        benchmark::DoNotOptimize(view.name());
        benchmark::DoNotOptimize(view.enabled());
        benchmark::DoNotOptimize(view.schedule());
        benchmark::DoNotOptimize(view.locked());
    }
    benchmark::DoNotOptimize(state.activeProfiles());
    for (const BrowserView& browser : state.browsersNeedingVesko()) {
        benchmark::DoNotOptimize(browser.name());
    }

    // The state must hold this id, as the result is used directly. stateDocument numbers profiles
    // from 0, so it needs a count of at least 2.
    const auto page = state.profile("profile-1");
    const Profile& profile = page->profile();
    benchmark::DoNotOptimize(page->lockedUntil());
    benchmark::DoNotOptimize(page->nextStart());
    benchmark::DoNotOptimize(page->runsUntil());
    for (const NetworkView& network : state.networks()) {
        const PlatformRules& rules = network.rules();
        benchmark::DoNotOptimize(profile.mode(rules.id()));
        for (const FilterRule& rule : rules.filters()) {
            benchmark::DoNotOptimize(profile.isFilterEnabled(rules, rule));
        }
    }
    benchmark::DoNotOptimize(&state.guard());
    benchmark::DoNotOptimize(state.strict());
}

} // namespace vesko::bench
