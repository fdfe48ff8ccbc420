/*
 * Builds agent states from small JSON documents and checks what their typed readers give for
 * complete, missing and malformed values. Most tests go through stateOf and then read networks,
 * profiles or browsers as views over the state's document. Two outcomes are told apart: a lenient
 * read falls back to a default, while a strict one throws a type error whose key path typeErrorKey
 * returns for comparison. Addresses are compared where lists and records are to be built once and
 * shared between reads and copies. Two parameterised suites cover the browser decisions needsVesko
 * and setupPending.
 */
#include "tests/support/type_error_key.h"
#include "vesko_core/type_error.h"
#include "vesko_desktop/agent/agent_state.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

// Epoch milliseconds at which the documents count as received. The clock offset is the document's
// "now" minus this value, so a "now" of 1'700'000'010'000 gives 10'000.
constexpr std::int64_t receivedAt = 1'700'000'000'000;

// Takes any JSON text, so a test can also pass a root that is not an object. The receive time is
// the same for each state made here, which leaves "now" as the only input to the clock offset.
AgentState stateOf(const char* json) {
    return AgentState(ParsedJson::parse(json), receivedAt);
}

using testing::typeErrorKey;

TEST(AgentStateTest, EmptyDocumentGivesDefaults) {
    // An array, null or a number as the root reads like an empty object: the readers give their
    // defaults and do not throw.
    for (const char* json : {"{}", "[]", "null", "3"}) {
        const AgentState state = stateOf(json);
        EXPECT_TRUE(state.networks().empty()) << json;
        EXPECT_TRUE(state.profiles().empty());
        EXPECT_TRUE(state.browsers().empty());
        EXPECT_EQ(state.today(), Counts{});
        EXPECT_EQ(state.allTime(), Counts{});
        EXPECT_EQ(state.agentVersion(), "");
        EXPECT_EQ(state.rulesRevision(), 0);
        EXPECT_EQ(state.blockScreenStyle(), BlockScreenStyle::staticScreen);
        // The arguments are the grace minutes and whether unsupported browsers are blocked, so an
        // absent guard means two minutes and no blocking.
        EXPECT_EQ(state.guard(), GuardSettings(2, false));
        EXPECT_FALSE(state.strict());
        EXPECT_EQ(state.clockOffset(), 0);
        EXPECT_FALSE(state.hasConnectedExtension());
        EXPECT_FALSE(state.createdProfileId());
    }
    // A state made without a document still holds an empty object, not null.
    EXPECT_EQ(AgentState().document().toJson(), Json::object());
}

TEST(AgentStateTest, ClockCorrection) {
    const AgentState ahead(Json{{"now", receivedAt + 10'000}}, receivedAt);
    EXPECT_EQ(ahead.clockOffset(), 10'000);
    // now() follows the running system clock, so its result can only be bracketed: it must lie
    // between the readings taken before and after it, both shifted by the offset.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 agentNow = ahead.now().toMSecsSinceEpoch();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(agentNow, before + 10'000);
    EXPECT_LE(agentNow, after + 10'000);

    // The fraction of a millisecond is cut off, not rounded: 2'000.7 gives 2'000.
    EXPECT_EQ(AgentState(Json{{"now", receivedAt + 2'000.7}}, receivedAt).clockOffset(), 2'000);
    // Digits in quotes are not a number, so the document counts as having no "now" and the offset
    // stays 0.
    EXPECT_EQ(stateOf(R"({"now": "1700000010000"})").clockOffset(), 0);
    // Far-off clocks saturate instead of overflowing.
    EXPECT_EQ(stateOf(R"({"now": -9223372036854775808})").clockOffset(),
              std::numeric_limits<std::int64_t>::min());
    // Clamping happens before the subtraction here: 1e300 becomes the largest 64-bit value, and
    // receivedAt is then taken from it. At the other end the subtraction itself would pass the
    // smallest value, so the result is held there.
    EXPECT_EQ(stateOf(R"({"now": 1e300})").clockOffset(),
              std::numeric_limits<std::int64_t>::max() - receivedAt);
}

// Wrong types at the top level mostly give the default instead of an error. The agent version is
// the exception: null counts as absent, but a number throws.
TEST(AgentStateTest, LenientTopLevelReads) {
    const AgentState state = stateOf(R"({
        "strict": 1, "today": {"hidden": 3.9, "blocked": "2", "ads": -1}, "allTime": [1, 2],
        "rulesRevision": 7.8, "blockScreenStyle": "animatedMascot", "agentVersion": null,
        "createdProfileId": "p9", "networks": {"id": "x"}, "browsers": "chrome"})");
    // Only a JSON true counts as strict; the number 1 does not.
    EXPECT_FALSE(state.strict());
    // The three counts are read separately, so one bad member does not spoil the others: 3.9 is
    // cut to 3, the text "2" gives 0, and -1 is kept as it is, with no lower bound.
    EXPECT_EQ(state.today(), (Counts{3, 0, -1}));
    EXPECT_EQ(state.allTime(), Counts{});
    EXPECT_EQ(state.rulesRevision(), 7);
    EXPECT_EQ(state.blockScreenStyle(), BlockScreenStyle::animatedMascot);
    EXPECT_EQ(state.agentVersion(), "");
    EXPECT_EQ(state.createdProfileId(), "p9");
    // An object or a string where a list belongs reads as an empty list.
    EXPECT_TRUE(state.networks().empty());
    EXPECT_TRUE(state.browsers().empty());

    EXPECT_TRUE(stateOf(R"({"strict": true})").strict());
    EXPECT_EQ(stateOf(R"({"blockScreenStyle": "mascot"})").blockScreenStyle(),
              BlockScreenStyle::staticScreen);
    EXPECT_EQ(stateOf(R"({"blockScreenStyle": 1})").blockScreenStyle(), BlockScreenStyle::staticScreen);
    EXPECT_EQ(stateOf(R"({"agentVersion": "1.4.0"})").agentVersion(), "1.4.0");
    EXPECT_EQ(typeErrorKey([] { stateOf(R"({"agentVersion": 14})").agentVersion(); }), "agentVersion");
}

TEST(AgentStateTest, Guard) {
    // A null guard counts as absent, while the number 3 below is an error.
    EXPECT_EQ(stateOf(R"({"guard": null})").guard(), GuardSettings());
    EXPECT_EQ(stateOf(R"({"guard": {"graceMinutes": 0, "blockUnsupported": true}})").guard(),
              GuardSettings(0, true));
    EXPECT_EQ(typeErrorKey([] { stateOf(R"({"guard": 3})").guard(); }), "guard");
    // Grace minutes must be whole: 1.5 throws, although rulesRevision accepts 7.8 as 7. The key in
    // the error is the dotted path from the root.
    EXPECT_EQ(typeErrorKey([] { stateOf(R"({"guard": {"graceMinutes": 1.5}})").guard(); }),
              "guard.graceMinutes");
}

TEST(AgentStateTest, NetworkViews) {
    const AgentState state = stateOf(R"({"networks": [
        {"id": "yt", "name": "YouTube", "status": "beta", "url": "https://www.youtube.com/",
         "today": {"hidden": 4},
         "filters": [{"id": "shorts", "name": "Shorts", "description": "Hide shorts", "level": "always"},
                     7,
                     {"id": "feed", "level": "extreme"},
                     {"id": "comments", "description": null, "level": "full"}]},
        "skipped",
        {"id": "tt", "status": "stable", "filters": {"id": "x"}, "today": 5}]})");
    // The string entry is dropped, so "tt" is at index 1 although it stands third in the document.
    ASSERT_EQ(state.networks().size(), 2u);
    const NetworkView& yt = state.networks()[0];
    EXPECT_EQ(yt.id(), "yt");
    EXPECT_EQ(yt.name(), "YouTube");
    EXPECT_TRUE(yt.isBeta());
    EXPECT_EQ(yt.today(), (Counts{4, 0, 0}));
    // Entries that are not objects, like the 7, are passed over. A missing name falls back to the
    // id, a missing or null description to empty text, and an unknown level such as "extreme" to
    // balanced.
    const std::vector<FilterRule> filters{{"shorts", "Shorts", "Hide shorts", FilterLevel::always},
                                          {"feed", "feed", "", FilterLevel::balanced},
                                          {"comments", "comments", "", FilterLevel::full}};
    EXPECT_EQ(yt.filters(), filters);
    EXPECT_EQ(yt.rules(), PlatformRules("yt", "YouTube", true, "https://www.youtube.com/", filters));
    // Rules read first hold the only list, which filters() then gives.
    const AgentState fresh(state.document(), receivedAt);
    // This needs a state of its own, because the one above has already built its filter list
    // through filters(). Here rules() is the first read.
    const PlatformRules& freshRules = fresh.networks()[0].rules();
    EXPECT_EQ(&fresh.networks()[0].filters(), &freshRules.filters());
    EXPECT_EQ(freshRules.filters(), filters);

    const NetworkView& tt = state.networks()[1];
    EXPECT_EQ(tt.name(), "tt");
    EXPECT_FALSE(tt.isBeta());
    // A "today" that is not an object gives zero counts, as a missing one does.
    EXPECT_EQ(tt.today(), Counts{});
    EXPECT_TRUE(tt.filters().empty());
    EXPECT_EQ(tt.rules().site(), "https://tt.com/");
}

TEST(AgentStateTest, MalformedNetworkFailsTheReadsThatMeetIt) {
    const AgentState state = stateOf(R"({"networks": [
        {"id": "ok", "url": "https://ok.com/"},
        {"name": "No id", "filters": [{"id": "a"}]},
        {"id": "bad", "url": "http://[::1"},
        {"id": "f", "filters": [{"id": "a"}, {"name": "no id"}]},
        {"id": "g", "filters": [{"id": "a", "description": 3}]},
        {"id": 5}]})");
    // Listing the networks succeeds even with broken entries in it. Errors wait until a view reads
    // the member that is wrong, so one bad network does not hide the good ones.
    ASSERT_EQ(state.networks().size(), 6u);
    const auto& networks = state.networks();
    EXPECT_EQ(networks[0].rules().site(), "https://ok.com/");

    EXPECT_EQ(typeErrorKey([&] { networks[1].id(); }), "networks[1].id");
    EXPECT_EQ(typeErrorKey([&] { networks[1].rules(); }), "networks[1].id");
    // The id is needed only as the fallback for a missing name. This entry has a name and can be
    // read, while the last entry has none and so fails on its id.
    EXPECT_EQ(networks[1].name(), "No id");
    EXPECT_EQ(networks[1].filters().size(), 1u);

    // A failed build keeps nothing, so the next read fails the same way.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The url is checked when the rules are built; its unclosed bracket makes it invalid.
        EXPECT_EQ(typeErrorKey([&] { networks[2].rules(); }), "networks[2].url");
        EXPECT_EQ(typeErrorKey([&] { networks[3].filters(); }), "networks[3].filters[1].id");
        // Building the rules also builds the filters, so a bad filter is reported with the same
        // key from either call.
        EXPECT_EQ(typeErrorKey([&] { networks[3].rules(); }), "networks[3].filters[1].id");
    }
    // A null description is accepted as empty, but a number is an error.
    EXPECT_EQ(typeErrorKey([&] { networks[4].filters(); }), "networks[4].filters[0].description");
    EXPECT_EQ(typeErrorKey([&] { networks[5].name(); }), "networks[5].id");
}

TEST(AgentStateTest, ProfileViews) {
    const AgentState state = stateOf(R"({"profiles": [
        {"id": "a", "name": "Work", "active": true, "locked": true, "lockedUntil": 1700000600000,
         "nextStart": 1700000100000.9, "runsUntil": "soon"},
        {"id": "b", "active": 1, "locked": "yes", "enabled": false, "schedule": {"days": [1]}},
        [],
        {"id": "c", "active": true}]})");
    // The empty array is dropped from the list, which moves "c" to index 2.
    ASSERT_EQ(state.profiles().size(), 3u);
    const ProfileView& a = state.profiles()[0];
    EXPECT_EQ(a.profile().name(), "Work");
    EXPECT_TRUE(a.active());
    EXPECT_TRUE(a.locked());
    EXPECT_EQ(a.lockedUntil(), QDateTime::fromMSecsSinceEpoch(1'700'000'600'000));
    // The .9 is cut off. A time given as text, like "soon" for runsUntil, counts as no time at
    // all.
    EXPECT_EQ(a.nextStart(), QDateTime::fromMSecsSinceEpoch(1'700'000'100'000));
    EXPECT_FALSE(a.runsUntil());
    // Comparing two QDateTime values compares the instants, so the local time spec needs a check
    // of its own.
    EXPECT_EQ(a.nextStart()->timeSpec(), Qt::LocalTime);

    // What the sidebar reads, without the record.
    EXPECT_EQ(a.id(), "a");
    EXPECT_EQ(a.name(), "Work");
    // A profile without an "enabled" member is enabled, and one without a schedule has none.
    EXPECT_TRUE(a.enabled());
    EXPECT_FALSE(a.schedule());

    const ProfileView& b = state.profiles()[1];
    // Unlike a network, a nameless profile does not take its id as its name.
    EXPECT_EQ(b.name(), "Profile");
    EXPECT_FALSE(b.enabled());
    // A schedule that gives only its days gets 0 for both remaining arguments.
    EXPECT_EQ(b.schedule(), Schedule::weekly({1}, 0, 0));
    // Neither 1 nor "yes" is a JSON true, so both flags read as false.
    EXPECT_FALSE(b.active());
    EXPECT_FALSE(b.locked());
    EXPECT_FALSE(b.lockedUntil());
    EXPECT_FALSE(b.nextStart());

    std::vector<std::string> active;
    for (const ProfileView& view : state.activeProfiles()) {
        active.push_back(view.profile().id());
    }
    // The active profiles keep the order of the document.
    EXPECT_EQ(active, (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(state.profile("c"));
    EXPECT_EQ(state.profile("c")->profile().id(), "c");
    EXPECT_TRUE(state.profile("c")->active());
    // A lookup gives the same record as the list, not a second one built from the document.
    EXPECT_EQ(&state.profile("b")->profile(), &state.profiles()[1].profile());
    EXPECT_FALSE(state.profile("x"));
}

TEST(AgentStateTest, LookupsFindTheFirstProfileOfAnIdWhetherScannedOrIndexed) {
    // The id "b" stands at positions 0 and 2. An index in which later entries replaced earlier
    // ones would answer "second b" once the lookups switch over to it.
    const AgentState state = stateOf(R"({"profiles": [
        {"id": "b", "name": "first b"}, {"id": "a"}, {"id": "b", "name": "second b"}, {"id": "c"}]})");
    // The first lookups scan the list and later ones use the index; every one gives the same answers.
    for (int lookup = 0; lookup < 8; ++lookup) {
        ASSERT_TRUE(state.profile("b")) << lookup;
        EXPECT_EQ(state.profile("b")->name(), "first b") << lookup;
        // A missing id is asked for in each round too, so that scan and index are both seen to
        // report nothing.
        EXPECT_FALSE(state.profile("d")) << lookup;
    }
}

TEST(AgentStateTest, MalformedProfileFailsOnlyTheProfileReads) {
    // The number 1.5e12 has a whole value but is written as a floating-point number, and
    // lockedUntil refuses that. Compare nextStart, which takes a fraction and cuts it off.
    const AgentState state = stateOf(R"({
        "profiles": [{"id": "a"}, {"id": "b", "lockedUntil": 1.5e12}],
        "networks": [{"id": "yt"}], "browsers": [{"id": "chrome"}]})");
    // The second round shows that a failed read does not leave an empty or partial list behind for
    // the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(typeErrorKey([&] { state.profiles(); }), "profiles[1].lockedUntil");
    }
    // Profile "a" is well formed, yet looking it up fails, because the lookup needs the whole list
    // and that cannot be built. The networks and browsers are read separately and still work.
    EXPECT_EQ(typeErrorKey([&] { state.profile("a"); }), "profiles[1].lockedUntil");
    EXPECT_EQ(typeErrorKey([&] { state.activeProfiles(); }), "profiles[1].lockedUntil");
    EXPECT_EQ(state.networks().size(), 1u);
    EXPECT_EQ(state.browsers().size(), 1u);
    EXPECT_EQ(typeErrorKey([] { stateOf(R"({"profiles": [{"name": "x"}]})").profiles(); }), "profiles[0].id");
}

TEST(AgentStateTest, BrowserFlags) {
    const AgentState state = stateOf(R"({"browsers": [
        {"id": "chrome"},
        {"id": "firefox", "name": "Firefox", "status": "protected", "installed": true, "running": true,
         "connected": true, "configured": true, "supported": false, "guarded": false, "hostRegistered": false,
         "incognito": false, "extensionVersion": "2.1", "deadline": 1700000050000},
        {"id": "edge", "status": "gone", "installed": 1, "supported": 0, "guarded": null, "hostRegistered": true}]})");
    ASSERT_EQ(state.browsers().size(), 3u);
    const BrowserView& chrome = state.browsers()[0];
    EXPECT_EQ(chrome.name(), "chrome");
    EXPECT_EQ(chrome.status(), BrowserStatus::notRunning);
    // These four flags default to false, while supported, guarded and hostRegistered below default
    // to true. An entry that says little is therefore treated as a supported and guarded browser.
    EXPECT_FALSE(chrome.installed() || chrome.running() || chrome.connected() || chrome.configured());
    EXPECT_TRUE(chrome.supported());
    EXPECT_TRUE(chrome.guarded());
    EXPECT_TRUE(chrome.hostRegistered());
    // The incognito value is optional, and this checks that it is absent. For Firefox it is
    // present and false, hence the comparison with false there.
    EXPECT_FALSE(chrome.incognito());
    EXPECT_FALSE(chrome.extensionVersion());
    EXPECT_FALSE(chrome.deadline());

    const BrowserView& firefox = state.browsers()[1];
    EXPECT_EQ(firefox.name(), "Firefox");
    EXPECT_EQ(firefox.status(), BrowserStatus::protected_);
    EXPECT_TRUE(firefox.installed() && firefox.running() && firefox.connected() && firefox.configured());
    EXPECT_FALSE(firefox.supported());
    EXPECT_FALSE(firefox.guarded());
    EXPECT_FALSE(firefox.hostRegistered());
    EXPECT_EQ(firefox.incognito(), false);
    EXPECT_EQ(firefox.extensionVersion(), "2.1");
    EXPECT_EQ(firefox.deadline(), QDateTime::fromMSecsSinceEpoch(1'700'000'050'000));

    const BrowserView& edge = state.browsers()[2];
    // An unknown status name reads as notRunning, just as a missing one does.
    EXPECT_EQ(edge.status(), BrowserStatus::notRunning);
    EXPECT_FALSE(edge.installed());
    // Neither 0 nor null is a JSON false, so both flags keep their default of true.
    EXPECT_TRUE(edge.supported());
    EXPECT_TRUE(edge.guarded());
    EXPECT_TRUE(edge.hostRegistered());

    const AgentState wrong =
        stateOf(R"({"browsers": [{"id": 1, "incognito": "no", "extensionVersion": 2}]})");
    // The browser is listed although its id is a number; the error comes when the id is read.
    const BrowserView& bad = wrong.browsers()[0];
    EXPECT_EQ(typeErrorKey([&] { bad.id(); }), "browsers[0].id");
    // An episode key starts with the id, so it fails on the same member.
    EXPECT_EQ(typeErrorKey([&] { bad.episode(); }), "browsers[0].id");
    EXPECT_EQ(typeErrorKey([&] { bad.incognito(); }), "browsers[0].incognito");
    EXPECT_EQ(typeErrorKey([&] { bad.extensionVersion(); }), "browsers[0].extensionVersion");
    // With no status in the entry the answer is false, and it comes without touching the bad id.
    EXPECT_FALSE(bad.needsVesko());
}

TEST(AgentStateTest, BrowserStatusNames) {
    for (const auto status :
         {BrowserStatus::protected_, BrowserStatus::starting, BrowserStatus::needsExtension,
          BrowserStatus::closing, BrowserStatus::closedWithoutExtension, BrowserStatus::notRunning,
          BrowserStatus::unsupported, BrowserStatus::notInstalled}) {
        // Each status must survive the trip to its name and back. A new status has to be added to
        // the list above to be covered.
        EXPECT_EQ(parseBrowserStatus(browserStatusName(status)), status);
    }
    // The enumerator ends in an underscore because protected is a C++ keyword; the name in the
    // document has none.
    EXPECT_EQ(browserStatusName(BrowserStatus::protected_), "protected");
    // Names are matched by exact case, and one that does not match gives notRunning.
    EXPECT_EQ(browserStatusFromName("Protected"), BrowserStatus::notRunning);
}

// One browser entry as JSON text with the answer expected for it, shared by both suites below.
// GoogleTest uses the name as part of the test's name, so it must be unique within its suite and
// hold only letters and digits.
struct BrowserCase {
    std::string name;
    std::string entry;
    bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrowserCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BrowserCase& c, std::ostream* out) {
    *out << c.entry;
}

class NeedsVeskoTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(NeedsVeskoTest, Decides) {
    const AgentState state(Json{{"browsers", Json::array({Json::parse(GetParam().entry)})}}, receivedAt);
    EXPECT_EQ(state.browsers().front().needsVesko(), GetParam().expected);
    // The state's filtered list must agree with the browser's own answer.
    EXPECT_EQ(state.browsersNeedingVesko().size(), GetParam().expected ? 1u : 0u);
}

// The statuses needsExtension and closing count only while the browser runs, and
// closedWithoutExtension counts in either case. An unguarded browser is left out even when its
// status would count.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeedsVeskoTest,
    ::testing::Values(
        BrowserCase{"RunningNeedsExtension", R"({"id": "b", "status": "needsExtension", "running": true})",
                    true},
        BrowserCase{"StoppedNeedsExtension", R"({"id": "b", "status": "needsExtension"})", false},
        BrowserCase{"RunningClosing", R"({"id": "b", "status": "closing", "running": true})", true},
        BrowserCase{"StoppedClosing", R"({"id": "b", "status": "closing", "running": false})", false},
        BrowserCase{"ClosedRunning", R"({"id": "b", "status": "closedWithoutExtension", "running": true})",
                    true},
        BrowserCase{"ClosedStopped", R"({"id": "b", "status": "closedWithoutExtension"})", true},
        BrowserCase{"Unguarded", R"({"id": "b", "status": "closedWithoutExtension", "guarded": false})",
                    false},
        BrowserCase{"RunningProtected", R"({"id": "b", "status": "protected", "running": true})", false},
        BrowserCase{"RunningStarting", R"({"id": "b", "status": "starting", "running": true})", false}),
    [](const auto& info) { return info.param.name; });

class SetupPendingTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(SetupPendingTest, Decides) {
    const AgentState state(Json{{"browsers", Json::array({Json::parse(GetParam().entry)})}}, receivedAt);
    EXPECT_EQ(state.browsers().front().setupPending(), GetParam().expected);
}

// Set-up is pending only for an installed, supported and unconnected browser whose "configured" is
// an explicit false. Absent, null and 0 do not count, although configured() itself reads an absent
// value as false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupPendingTest,
    ::testing::Values(
        BrowserCase{"ConfiguredFalse", R"({"id": "b", "installed": true, "configured": false})", true},
        BrowserCase{"ConfiguredAbsent", R"({"id": "b", "installed": true})", false},
        BrowserCase{"ConfiguredNull", R"({"id": "b", "installed": true, "configured": null})", false},
        BrowserCase{"ConfiguredZero", R"({"id": "b", "installed": true, "configured": 0})", false},
        BrowserCase{"Connected", R"({"id": "b", "installed": true, "configured": false, "connected": true})",
                    false},
        BrowserCase{"NotInstalled", R"({"id": "b", "configured": false})", false},
        BrowserCase{"Unsupported",
                    R"({"id": "b", "installed": true, "configured": false, "supported": false})", false}),
    [](const auto& info) { return info.param.name; });

TEST(AgentStateTest, Episode) {
    const AgentState state = stateOf(R"({"browsers": [
        {"id": "chrome"}, {"id": "chrome", "deadline": 1700000050000}, {"id": "arc", "deadline": 17.5},
        {"id": "edge", "deadline": "1700000050000"}]})");
    const auto& browsers = state.browsers();
    // The key is the id, a slash and the deadline, or "remind" when there is no numeric deadline.
    // The number keeps its fraction, as in arc/17.5, while a deadline in quotes counts as none.
    EXPECT_EQ(browsers[0].episode(), "chrome/remind");
    EXPECT_EQ(browsers[1].episode(), "chrome/1700000050000");
    EXPECT_EQ(browsers[2].episode(), "arc/17.5");
    EXPECT_EQ(browsers[3].episode(), "edge/remind");
}

TEST(AgentStateTest, ABrowserClosedInASettledEpisodeNoLongerNeedsVesko) {
    const AgentState state(
        Json{{"browsers",
              Json::array({
                  Json{{"id", "chrome"}, {"status", "closedWithoutExtension"}, {"deadline", 5000}},
                  Json{{"id", "edge"}, {"status", "closedWithoutExtension"}},
                  Json{{"id", "brave"}, {"status", "needsExtension"}, {"running", true}, {"deadline", 7000}},
              })}},
        0);
    // Collects the ids in list order, so the comparisons below check the order as well as the
    // members.
    const auto ids = [](const std::vector<BrowserView>& browsers) {
        QStringList result;
        for (const BrowserView& browser : browsers) {
            result.append(browser.id());
        }
        return result;
    };
    // Settled episodes are given by the keys that episode() makes: chrome with the deadline 5000
    // is "chrome/5000".
    const AgentState settled = state.settling({QStringLiteral("chrome/5000"), QStringLiteral("brave/7000")});
    // Edge's episode was not put away, and Brave still runs.
    EXPECT_EQ(ids(settled.browsersNeedingVesko()), (QStringList{"edge", "brave"}));
    // Settling returns a new state and leaves the one it was called on as it was.
    EXPECT_EQ(ids(state.browsersNeedingVesko()), (QStringList{"chrome", "edge", "brave"})) << "the original";
    EXPECT_EQ(ids(state.settling({QStringLiteral("chrome/6000")}).browsersNeedingVesko()),
              (QStringList{"chrome", "edge", "brave"}))
        << "another episode of the browser";
}

TEST(AgentStateTest, ConnectedExtension) {
    EXPECT_TRUE(
        stateOf(R"({"browsers": [{"id": "a"}, {"id": "b", "connected": true}]})").hasConnectedExtension());
    // Either source is enough: a connected browser, or an "extensions" entry with a text version.
    // The entry 1 is not an object and is passed over.
    EXPECT_TRUE(stateOf(R"({"extensions": [1, {"extensionVersion": "1.0"}]})").hasConnectedExtension());
    // The text "true" is not a JSON true and the version 1 is not text, so neither source counts.
    EXPECT_FALSE(stateOf(R"({"browsers": [{"id": "a", "connected": "true"}],
                             "extensions": [{"extensionVersion": 1}, {"id": "x"}]})")
                     .hasConnectedExtension());
    EXPECT_FALSE(stateOf(R"({"extensions": {"extensionVersion": "1.0"}})").hasConnectedExtension());
}

TEST(AgentStateTest, CopiesShareOneDocumentAndItsLists) {
    const AgentState state = stateOf(R"({"networks": [{"id": "yt", "filters": [{"id": "a"}]}],
                                         "profiles": [{"id": "p"}], "browsers": [{"id": "b"}]})");
    const AgentState copy = state;
    // Equal addresses show that copying a state does not copy its document.
    EXPECT_EQ(&copy.document(), &state.document());
    EXPECT_EQ(&copy.networks(), &state.networks());
    EXPECT_EQ(&copy.profiles(), &state.profiles());
    EXPECT_EQ(&state.networks()[0].rules(), &copy.networks()[0].rules());
    // One record is reached through the list and the other through a lookup on the copy, so the
    // two paths share their records as well.
    EXPECT_EQ(&state.profiles()[0].profile(), &copy.profile("p")->profile());

    // Views keep the document alive after every state that held it is gone.
    std::optional<AgentState> owner = stateOf(R"({"networks": [{"id": "yt", "filters": [{"id": "a"}]}],
                                                   "profiles": [{"id": "p", "name": "Kept"}]})");
    // The views are copied out by value, since references into the owner's lists would not outlive
    // it. The network's rules are first read after the reset, so the view must hold on to what it
    // needs to build them.
    const NetworkView network = owner->networks()[0];
    const ProfileView profile = owner->profiles()[0];
    owner.reset();
    EXPECT_EQ(network.rules().filters().size(), 1u);
    EXPECT_EQ(profile.profile().name(), "Kept");
}

} // namespace
} // namespace vesko
