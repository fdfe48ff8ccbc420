/*
 * Turns one agent state and the shell's own flags into a fresh plan, keeping nothing between
 * calls. The dismissed episodes are pruned first, the prompt is then chosen among the browsers
 * whose episode was not kept, and the setup list is filled only when no prompt was chosen, so the
 * steps of planShell depend on their order.
 */
#include "shell_plan.h"

#include <QtDebug>
#include <algorithm>
#include <exception>

namespace vesko {

namespace {

// The browser the agent's tests drive; it never asks the user to set anything up.
const QString kTestingBrowser = QStringLiteral("chrome-for-testing");

std::optional<QString> selection(const AgentState& state, const std::optional<QString>& selected) {
    try {
        const auto& profiles = state.profiles();
        if (profiles.empty()) {
            return selected;
        }
        // Looked up by its UTF-8 id, so that no other profile's id is made into a text.
        const bool present = selected && state.profile(selected->toStdString()).has_value();
        // With profiles a and b in the state, a selected c gives way to a, while a selected b
        // stays.
        return present ? selected : std::optional(profiles.front().id());
    } catch (const std::exception& error) {
        qWarning().noquote() << "The agent's profiles could not be read:" << error.what();
        return selected;
    }
}

// The browsers needing Vesko with their episodes, leaving out entries that cannot be read.
std::vector<std::pair<BrowserView, QString>> needing(const AgentState& state) {
    std::vector<std::pair<BrowserView, QString>> result;
    for (const BrowserView& browser : state.browsers()) {
        // Caught per entry, so that one unreadable browser does not hide those after it.
        try {
            if (browser.needsVesko()) {
                result.emplace_back(browser, browser.episode());
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "A browser entry of the agent's state could not be read:" << error.what();
        }
    }
    return result;
}

// A configured browser counts even when it is not running; one that is merely supported counts
// only while it runs.
bool extensionWorksSomewhere(const AgentState& state) {
    if (state.hasConnectedExtension()) {
        return true;
    }
    return std::any_of(state.browsers().begin(), state.browsers().end(), [](const BrowserView& browser) {
        return browser.configured() || (browser.supported() && browser.running());
    });
}

std::vector<BrowserView> pendingSetup(const AgentState& state) {
    std::vector<BrowserView> pending;
    for (const BrowserView& browser : state.browsers()) {
        try {
            // A browser that is both running and guarded is left out even while its setup is
            // pending; one that is not running is listed whatever its guarded value.
            if (browser.id() != kTestingBrowser && browser.setupPending() &&
                (!browser.running() || !browser.guarded())) {
                pending.push_back(browser);
            }
        } catch (const std::exception& error) {
            qWarning().noquote() << "A browser entry of the agent's state could not be read:" << error.what();
        }
    }
    return pending;
}

} // namespace

ShellPlan planShell(const ShellPlanInput& input) {
    ShellPlan plan;
    plan.selectedProfile =
        input.state ? selection(*input.state, input.selectedProfile) : input.selectedProfile;

    const auto needed = input.state ? needing(*input.state) : std::vector<std::pair<BrowserView, QString>>{};
    // If a and b were dismissed and only b is still needed, a is dropped, so a later return of
    // episode a prompts again.
    for (const QString& episode : input.dismissedEpisodes) {
        if (!input.state || std::any_of(needed.begin(), needed.end(),
                                        [&](const auto& each) { return each.second == episode; })) {
            plan.dismissedEpisodes.insert(episode);
        }
    }
    if (input.connected) {
        // The needed list keeps the order of the state's browsers, so the first undismissed one
        // wins and the others wait for a later plan.
        const auto prompt = std::find_if(needed.begin(), needed.end(), [&](const auto& each) {
            return !plan.dismissedEpisodes.contains(each.second);
        });
        if (prompt != needed.end()) {
            plan.promptBrowser = prompt->first;
        }
    }
    if (input.state && input.connected && !input.setupDismissed && !plan.promptBrowser &&
        !extensionWorksSomewhere(*input.state)) {
        plan.pendingSetup = pendingSetup(*input.state);
    }
    return plan;
}

} // namespace vesko
