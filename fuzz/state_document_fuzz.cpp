// Feeds arbitrary bytes as an agent state document, parsed as the app parses it, and reads every view,
// every profile and their labels. Type errors are the documented outcome of a malformed document;
// anything else is a finding.

#include "parse_comparison.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/agent/agent_state.h"
#include "vesko_desktop/format.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

using namespace vesko;

template <typename Read>
void tolerate(Read&& read) {
    try {
        read();
    } catch (const TypeError&) {
    }
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void readSchedule(const Schedule& schedule) {
    // The normal form is a fixed point, and the JSON form reads back to the same schedule.
    check(Schedule(schedule.blocks()) == schedule);
    check(Schedule::fromJson(schedule.toJson()) == schedule);
    for (const ScheduleBlock& block : schedule.blocks()) {
        check(block.isValid());
        (void)blockLabel(block);
        (void)block.toString();
    }
    (void)scheduleLabel(schedule);
    (void)weeklyHoursLabel(schedule);
}

void readProfile(const ProfileView& view, const QDateTime& now) {
    const Profile& profile = view.profile();
    // The list's reads without the record follow the record's rules.
    check(view.id() == QString::fromStdString(profile.id()));
    check(view.name() == QString::fromStdString(profile.name()));
    check(view.enabled() == profile.enabled());
    check(view.schedule() == profile.schedule());
    check(view.lockedUntil() ==
          (profile.lockedUntil()
               ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(*profile.lockedUntil()))
               : std::nullopt));
    check(Profile::fromJson(profile.toJson()) == profile);
    if (profile.schedule()) {
        readSchedule(*profile.schedule());
    }
    for (const std::string& site : profile.sites()) {
        (void)normalizeDomain(QString::fromStdString(site));
    }
    (void)view.active();
    (void)view.locked();
    for (const auto& time : {view.lockedUntil(), view.nextStart(), view.runsUntil()}) {
        if (time) {
            (void)momentLabel(*time, now);
            (void)clockTime(*time);
        }
    }
}

void readState(const AgentState& state) {
    const QDateTime now = state.now();
    for (const NetworkView& network : state.networks()) {
        tolerate([&] { (void)network.id(); });
        tolerate([&] { (void)network.name(); });
        (void)network.isBeta();
        (void)network.today();
        tolerate([&] { (void)network.filters(); });
        tolerate([&] {
            const PlatformRules& rules = network.rules();
            tolerate([&] {
                for (const ProfileView& view : state.profiles()) {
                    for (const FilterRule& rule : rules.filters()) {
                        (void)view.profile().isFilterEnabled(rules, rule);
                    }
                    (void)view.profile().mode(rules.id());
                }
            });
        });
    }
    tolerate([&] {
        for (const ProfileView& view : state.profiles()) {
            readProfile(view, now);
        }
    });
    tolerate([&] { (void)state.activeProfiles(); });
    tolerate([&] { (void)state.profile("a"); });
    for (const BrowserView& browser : state.browsers()) {
        tolerate([&] { (void)browser.id(); });
        tolerate([&] { (void)browser.name(); });
        tolerate([&] { (void)browser.episode(); });
        tolerate([&] { (void)browser.incognito(); });
        tolerate([&] { (void)browser.extensionVersion(); });
        (void)browser.status();
        (void)browser.installed();
        (void)browser.running();
        (void)browser.connected();
        (void)browser.configured();
        (void)browser.supported();
        (void)browser.guarded();
        (void)browser.hostRegistered();
        (void)browser.setupPending();
        (void)browser.needsVesko();
        if (const auto deadline = browser.deadline()) {
            (void)countdown(std::chrono::milliseconds(now.msecsTo(*deadline)));
        }
    }
    tolerate([&] { (void)state.guard(); });
    tolerate([&] { (void)state.agentVersion(); });
    (void)state.strict();
    (void)state.today();
    (void)state.allTime();
    (void)state.rulesRevision();
    (void)state.blockScreenStyle();
    (void)state.createdProfileId();
    (void)state.hasConnectedExtension();
    (void)state.browsersNeedingVesko();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The app parses with simdjson; it must accept exactly what nlohmann's rules accept, with the same
    // values.
    const ParseComparison comparison = compareParses(text);
    check(comparison.difference.empty());
    if (!comparison.document) {
        return 0;
    }
    const AgentState state(*comparison.document, 1'700'000'000'000);
    // Twice: a failed read keeps nothing, so the second pass must behave like the first.
    readState(state);
    readState(state);
    return 0;
}
