#pragma once

#include "vesko_desktop/agent/agent_state.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace vesko {

// What the shell's own state and the latest agent state decide on each refresh, before anything is
// laid out: which profile is selected, which dismissed prompt episodes still matter, and what covers
// the page area. Pure, so that every rule can be checked from a table.
struct ShellPlanInput {
    // The latest state; null before the first one arrives.
    const AgentState* state = nullptr;
    bool connected = false;
    std::optional<QString> selectedProfile = {};
    std::set<QString> dismissedEpisodes = {};
    bool setupDismissed = false;
};

struct ShellPlan {
    // The first profile when the selected one is not in the state (or none is selected); unchanged
    // when the state has no profiles.
    std::optional<QString> selectedProfile;
    // The dismissed episodes that a browser needing Vesko still has; an answered prompt stays hidden
    // only while its episode lasts. Without a state, all of them: nothing says an episode has ended.
    std::set<QString> dismissedEpisodes;
    // The first browser needing Vesko whose episode is not dismissed; none while disconnected.
    std::optional<BrowserView> promptBrowser;
    // Browsers whose setup is pending, when nothing else says that the extension works somewhere.
    std::vector<BrowserView> pendingSetup;
};

// A malformed profile list counts as no profiles, and a browser entry that cannot be read is left out;
// both are logged.
ShellPlan planShell(const ShellPlanInput& input);

} // namespace vesko
