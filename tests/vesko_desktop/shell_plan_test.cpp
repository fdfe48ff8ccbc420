/*
 * Checks planShell, which takes the agent's state together with what the user has selected and
 * dismissed, and returns what the shell should show. One table covers which profile ends up
 * selected, the other which browser is prompted for, which browsers are listed for setup and which
 * dismissals are remembered. A dismissal is a text made of the browser id and either its deadline
 * or "remind", such as "chrome/5000" or "edge/remind". The plan hands back the dismissals still
 * worth keeping, and the tests compare that set as well.
 */
#include "vesko_desktop/shell_plan.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

Json profile(const char* id) {
    return Profile(ProfileFields{.id = id, .name = id}).toJson();
}

// A browser running without its extension while the agent counts down to `deadline` (none: reminders).
Json warned(const char* id, std::optional<std::int64_t> deadline = std::nullopt) {
    // These fields together make a browser that is prompted for. The deadline decides the
    // episode's name: warned("chrome", 5000) belongs to "chrome/5000", and warned("chrome") to
    // "chrome/remind".
    Json browser{{"id", id}, {"status", "needsExtension"}, {"running", true}, {"guarded", true}};
    if (deadline) {
        browser["deadline"] = *deadline;
    }
    return browser;
}

// An installed, supported browser whose setup the agent reports as incomplete.
Json unset(const char* id) {
    return Json{{"id", id},
                {"status", "notRunning"},
                {"installed", true},
                {"configured", false},
                {"supported", true}};
}

AgentState stateOf(Json profiles, Json browsers = Json::array()) {
    return AgentState(Json{{"profiles", std::move(profiles)}, {"browsers", std::move(browsers)}}, 0);
}

struct SelectionCase {
    const char* name;
    std::optional<Json> profiles; // none: no state yet
    std::optional<QString> selected;
    std::optional<QString> expected;
};

void PrintTo(const SelectionCase& value, std::ostream* out) {
    *out << value.name;
}

class ShellSelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ShellSelectionTest, PicksTheProfileToShow) {
    const SelectionCase& c = GetParam();
    std::optional<AgentState> state;
    if (c.profiles) {
        state = stateOf(*c.profiles);
    }
    // A null state stands for the time before the agent's first answer, which must be told apart
    // from a state with an empty profile list.
    const ShellPlan plan = planShell({.state = state ? &*state : nullptr, .selectedProfile = c.selected});
    EXPECT_EQ(plan.selectedProfile, c.expected);
}

const QString kWork = QStringLiteral("work");
const QString kHome = QStringLiteral("home");
const QString kGone = QStringLiteral("gone");

// A selection is replaced only when there is another profile to take: with home and work listed,
// "gone" becomes home, the first entry. With an empty list or no state, "gone" is returned
// unchanged and not cleared.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellSelectionTest,
    ::testing::Values(
        SelectionCase{"KeepsAProfileThatIsStillThere", Json::array({profile("work"), profile("home")}), kHome,
                      kHome},
        SelectionCase{"NoneSelectedTakesTheFirst", Json::array({profile("work"), profile("home")}),
                      std::nullopt, kWork},
        SelectionCase{"DeletedElsewhereTakesTheFirstRemaining",
                      Json::array({profile("home"), profile("work")}), kGone, kHome},
        SelectionCase{"NoProfilesLeavesTheSelectionAlone", Json::array(), kGone, kGone},
        SelectionCase{"NoStateLeavesTheSelectionAlone", std::nullopt, kGone, kGone},
        // One malformed entry makes the whole list unreadable; the shell then has nothing to select.
        SelectionCase{"MalformedProfilesLeaveTheSelectionAlone",
                      Json::array({profile("work"), Json{{"id", 7}}}), kGone, kGone}),
    [](const auto& info) { return std::string(info.param.name); });

// The defaults describe a connected shell with nothing dismissed, and expect no prompt, no pending
// setup and no kept dismissals. A case therefore names only what differs, and a field left out of
// the expected part is still checked as empty. Designated initialisers must follow the order of
// these fields.
struct BrowserCase {
    const char* name;
    Json state; // the whole document
    bool connected = true;
    std::set<QString> dismissed = {};
    bool setupDismissed = false;
    std::optional<QString> prompt = {}; // the prompt browser's id
    QStringList pending = {};           // the pending-setup browsers' ids
    std::set<QString> keptDismissed = {};
};

void PrintTo(const BrowserCase& value, std::ostream* out) {
    *out << value.name;
}

class ShellBrowsersTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(ShellBrowsersTest, DecidesWhatCoversThePageArea) {
    const BrowserCase& c = GetParam();
    const AgentState state(c.state, 0);
    const ShellPlan plan = planShell({.state = &state,
                                      .connected = c.connected,
                                      .dismissedEpisodes = c.dismissed,
                                      .setupDismissed = c.setupDismissed});
    // The id is read only when there is a prompt browser, so a plan without one compares as an
    // empty optional.
    EXPECT_EQ(plan.promptBrowser ? std::optional(plan.promptBrowser->id()) : std::nullopt, c.prompt);
    QStringList pending;
    // Ids are gathered in the plan's order, so the comparison also fails when the right browsers
    // come in the wrong order.
    for (const BrowserView& browser : plan.pendingSetup) {
        pending.append(browser.id());
    }
    EXPECT_EQ(pending, c.pending);
    EXPECT_EQ(plan.dismissedEpisodes, c.keptDismissed);
}

Json browsers(Json list) {
    return Json{{"browsers", std::move(list)}};
}

// Dismissals are matched by exact episode: chrome/5000 hides the prompt at deadline 5000 but not
// at 9000. One is dropped when the state no longer has its episode, as with edge/remind when only
// chrome is listed. A closed browser that still carries deadline 5000 keeps its episode, and a
// lost connection hides the prompt without forgetting anything. Setup is listed only while nothing
// else speaks against it: a prompt, a dismissal, a lost connection, a connected extension, or a
// configured or running browser each empties the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellBrowsersTest,
    ::testing::Values(
        BrowserCase{.name = "FirstBrowserNeedingVeskoIsPrompted",
                    .state = browsers(Json::array({warned("chrome", 5000), warned("firefox", 6000)})),
                    .prompt = QStringLiteral("chrome")},
        BrowserCase{.name = "DismissedEpisodeMovesOnToTheNextBrowser",
                    .state = browsers(Json::array({warned("chrome", 5000), warned("firefox")})),
                    .dismissed = {QStringLiteral("chrome/5000")},
                    .prompt = QStringLiteral("firefox"),
                    .keptDismissed = {QStringLiteral("chrome/5000")}},
        // A new countdown is a new episode: the old dismissal no longer hides it, and is forgotten.
        BrowserCase{.name = "NewDeadlineBringsThePromptBack",
                    .state = browsers(Json::array({warned("chrome", 9000)})),
                    .dismissed = {QStringLiteral("chrome/5000")},
                    .prompt = QStringLiteral("chrome")},
        BrowserCase{.name = "ReminderEpisodeStaysDismissed",
                    .state = browsers(Json::array({warned("chrome")})),
                    .dismissed = {QStringLiteral("chrome/remind"), QStringLiteral("edge/remind")},
                    .keptDismissed = {QStringLiteral("chrome/remind")}},
        BrowserCase{.name = "ClosedBrowserStaysDismissed",
                    .state = browsers(Json::array({Json{{"id", "chrome"},
                                                        {"status", "closedWithoutExtension"},
                                                        {"running", false},
                                                        {"deadline", 5000}}})),
                    .dismissed = {QStringLiteral("chrome/5000")},
                    .keptDismissed = {QStringLiteral("chrome/5000")}},
        BrowserCase{.name = "NoPromptWhileDisconnected",
                    .state = browsers(Json::array({warned("chrome", 5000)})),
                    .connected = false,
                    .dismissed = {QStringLiteral("chrome/5000")},
                    .keptDismissed = {QStringLiteral("chrome/5000")}},
        BrowserCase{
            .name = "PendingSetupListsUnsetBrowsersInOrder",
            .state = browsers(Json::array({unset("firefox"), unset("chrome-for-testing"),
                                           Json{{"id", "edge"}, {"installed", false}}, unset("brave")})),
            .pending = {QStringLiteral("firefox"), QStringLiteral("brave")}},
        BrowserCase{.name = "PendingSetupNeverBesideThePrompt",
                    .state = browsers(Json::array({unset("firefox"), warned("chrome", 5000)})),
                    .prompt = QStringLiteral("chrome")},
        BrowserCase{.name = "PendingSetupNotWhileDisconnected",
                    .state = browsers(Json::array({unset("firefox")})),
                    .connected = false},
        BrowserCase{.name = "PendingSetupNotOnceDismissed",
                    .state = browsers(Json::array({unset("firefox")})),
                    .setupDismissed = true},
        BrowserCase{.name = "PendingSetupNotOnceAnExtensionIsConnected",
                    .state = Json{{"browsers", Json::array({unset("firefox")})},
                                  {"extensions", Json::array({Json{{"extensionVersion", "2.0"}}})}}},
        BrowserCase{
            .name = "PendingSetupNotOnceABrowserIsConfigured",
            .state = browsers(Json::array({unset("firefox"), Json{{"id", "chrome"}, {"configured", true}}}))},
        BrowserCase{
            .name = "PendingSetupNotWhileASupportedBrowserRuns",
            .state = browsers(Json::array({unset("firefox"), Json{{"id", "chrome"}, {"running", true}}}))},
        BrowserCase{
            .name = "UnreadableBrowserIsLeftOut",
            .state = browsers(Json::array({Json{{"id", 12}, {"status", "needsExtension"}, {"running", true}},
                                           warned("chrome", 5000)})),
            .prompt = QStringLiteral("chrome")}),
    [](const auto& info) { return std::string(info.param.name); });

// Before the first state nothing says an episode has ended: those remembered from the last run are kept.
TEST(ShellPlanTest, WithoutAStateEveryDismissedEpisodeIsKept) {
    // One episode of each kind, with a deadline and with a reminder. Dropping them here would
    // bring back prompts the user had already closed as soon as the first state arrived.
    const std::set<QString> dismissed{QStringLiteral("chrome/5000"), QStringLiteral("edge/remind")};
    EXPECT_EQ(planShell({.dismissedEpisodes = dismissed}).dismissedEpisodes, dismissed);
}

} // namespace
} // namespace vesko
