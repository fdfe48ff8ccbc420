/*
 * Exercises the agent service end to end through its public calls, on a temporary data directory
 * and a clock that moves when a test moves it. Each test gets a freshly loaded service, changes it
 * with named methods and JSON parameters, then reads the result back from the state document or
 * the policy. Refusals come back as text so that the exact wording can be compared. Time-driven
 * behaviour needs two steps in order: set the shared clock value, then call advance with it. Files
 * written into the data directory stand for browsers, rules and saved state, and a second service
 * on the same directory plays a restart.
 */
#include "agent/agent_files.h"
#include "agent/agent_service.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vesko::agent {
namespace {

using testing::TempDataDir;

// 2024-06-03 is a Monday.
std::int64_t utc(int day, int hour, int minute = 0) {
    // Day 1 is the Monday itself, hence the minus one: utc(1, 10) is Monday 10:00 and utc(2, 0) is
    // the midnight that ends Monday. The numbering matches the "day" values in the schedules
    // below, where 1 is also Monday.
    return QDateTime(QDate(2024, 6, 3).addDays(day - 1), QTime(hour, minute), QTimeZone::utc())
        .toMSecsSinceEpoch();
}

// Milliseconds, the unit of the clock and of every time in the state document, so a lock of 60
// minutes ends at m_now + 60 * minute.
constexpr std::int64_t minute = 60'000;

// A service on a temporary data directory with a clock the test moves.
class AgentServiceTest : public ::testing::Test {
protected:
    // Each call builds another service on the same directory, so whatever an earlier one saved is
    // what the new one loads. That is how the tests restart the agent.
    std::unique_ptr<AgentService> makeService() {
        // The clock captures the fixture and reads m_now on each call, so changing m_now moves the
        // service's time without telling it. UTC as the zone makes the times in messages, such as
        // "11:00", independent of the machine. The closing period of 1000 ms is the step the
        // browser guard test moves by.
        auto service = std::make_unique<AgentService>(AgentServiceOptions{
            .dataDir = m_dir.path(),
            .clock = AgentClock{[this] { return m_now; }, QTimeZone::utc()},
            .agentVersion = "test",
            .browserClosingMs = 1000,
            .world = nullptr,
        });
        service->load();
        return service;
    }

    void SetUp() override { m_service = makeService(); }

    // A refused call throws MethodError out of here and fails the test, so this is for changes
    // that are expected to succeed. Use refusal() where the error is the point.
    Json call(std::string_view method, const Json& params = Json::object()) {
        m_service->call(method, params);
        return m_service->stateDocument(m_now);
    }

    // Works in two calls: the profile is created with its name alone, then the patch goes through
    // updateProfile. The settings therefore meet the same checks and merging as a later edit
    // would.
    std::string create(const std::string& name, const Json& patch = Json::object()) {
        const auto id = *m_service->call("createProfile", Json{{"name", name}}).createdProfileId;
        if (!patch.empty()) {
            m_service->call("updateProfile", Json{{"id", id}, {"patch", patch}});
        }
        return id;
    }

    // Builds a new state document each time, so the result is a snapshot at m_now; fetch it again
    // after a change. An unknown id gives a JSON null, which compares unequal to any real profile.
    Json profile(const std::string& id) {
        const Json state = m_service->stateDocument(m_now);
        for (const Json& entry : state["profiles"]) {
            if (entry["id"] == id) {
                return entry;
            }
        }
        return nullptr;
    }

    // The call is really made, so when it is accepted its effect stays: a deleteProfile that
    // returns "(accepted)" has removed the profile. Exceptions other than MethodError pass through
    // and fail the test.
    std::string refusal(std::string_view method, const Json& params) {
        try {
            m_service->call(method, params);
        } catch (const MethodError& error) {
            return error.what();
        }
        return "(accepted)";
    }

    void writeFile(const QString& name, const std::string& text) {
        testing::writeFile(m_dir.filePath(name), QByteArray::fromStdString(text));
    }

    TempDataDir m_dir;
    // Monday 10:00, which falls inside the 09:00 to 17:00 block of workdaySchedule, so a profile
    // with that schedule is running from the start. Declared before m_service so that it outlives
    // the service whose clock reads it.
    std::int64_t m_now = utc(1, 10);
    std::unique_ptr<AgentService> m_service;
};

// Block times are minutes from midnight: 540 is 09:00 and 1020 is 17:00, on Monday and Tuesday.
const Json workdaySchedule = Json::parse(R"({"blocks": [{"day": 1, "start": 540, "end": 1020},
                                                        {"day": 2, "start": 540, "end": 1020}]})");

TEST_F(AgentServiceTest, PatchReplacesTopLevelAndMergesNetworksAndFilters) {
    const std::string id =
        create("Work", Json::parse(R"({"networks": {"youtube": "blocked", "tiktok": "blocked"},
                                                         "filters": {"youtube/shorts": false, "x/trends": true},
                                                         "sites": ["a.com"]})"));
    // The three rules side by side: networks merges, so youtube keeps "blocked" while tiktok
    // changes; filters merges too, and a null removes its key, so youtube/shorts disappears; sites
    // is replaced whole, leaving b.com without a.com.
    call("updateProfile", Json{{"id", id}, {"patch", Json::parse(R"({"networks": {"tiktok": "filtered"},
                                                        "filters": {"youtube/shorts": null, "reddit/popular": false},
                                                        "sites": ["b.com"], "level": "full"})")}});
    const Json entry = profile(id);
    EXPECT_EQ(entry["networks"], Json::parse(R"({"tiktok": "filtered", "youtube": "blocked"})"));
    EXPECT_EQ(entry["filters"], Json::parse(R"({"reddit/popular": false, "x/trends": true})"));
    EXPECT_EQ(entry["sites"], Json::parse(R"(["b.com"])"));
    EXPECT_EQ(entry["level"], "full");
    EXPECT_EQ(entry["name"], "Work");
}

TEST_F(AgentServiceTest, BadPatchIsRefusedAndChangesNothing) {
    const std::string id = create("Work", Json{{"sites", {"a.com"}}});
    const Json before = profile(id);
    // The first three patches put a valid change beside a bad one. Were the valid part applied
    // before the bad part was found, the comparison with the earlier profile would show it. The
    // lockedUntil case keeps locking out of updateProfile, where it would bypass the rules of
    // lockProfile.
    for (const char* patch : {
             R"({"sites": ["b.com"], "schedule": {"blocks": [{"day": "monday", "start": 0, "end": 60}]}})",
             R"({"name": "Other", "networks": {"youtube": "sometimes"}})",
             R"({"blockAds": false, "filters": {"youtube/shorts": 1}})",
             R"({"level": "extreme"})",
             R"({"enabled": "yes"})",
             R"({"colour": "red"})",
             R"({"lockedUntil": 99999999999999})",
             R"({"name": "  "})",
             R"([1, 2])",
         }) {
        SCOPED_TRACE(patch);
        EXPECT_NE(refusal("updateProfile", Json{{"id", id}, {"patch", Json::parse(patch)}}), "(accepted)");
        EXPECT_EQ(profile(id), before);
    }
    // The message names the path down to the bad value, including the block's index, and 1.5 is
    // refused rather than rounded.
    EXPECT_EQ(
        refusal("updateProfile",
                Json{{"id", id}, {"patch", Json::parse(R"({"schedule": {"blocks": [{"day": 1.5}]}})")}}),
        "\u201cschedule.blocks[0].day\u201d must be an integer.");
}

TEST_F(AgentServiceTest, CopyKeepsTheRecordButNotIdNameOrLock) {
    const std::string original = create("Work", Json{{"schedule", workdaySchedule}, {"level", "full"}});
    // The lock has to be on the original before the copy is made, otherwise the null lockedUntil
    // expected of the copy would prove nothing.
    call("lockProfile", Json{{"id", original}, {"minutes", 30}});
    const auto copy =
        *m_service->call("createProfile", Json{{"name", "Copy"}, {"copyOf", original}}).createdProfileId;
    Json copied = profile(copy);
    Json source = profile(original);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copied["name"], "Copy");
    EXPECT_EQ(copied["lockedUntil"], nullptr);
    EXPECT_EQ(copied["locked"], false);
    for (const char* key : {"enabled", "schedule", "level", "networks", "filters", "blockAds", "sites"}) {
        EXPECT_EQ(copied[key], source[key]) << key;
    }
}

TEST_F(AgentServiceTest, LockGrowsNeverShrinksAndRefusesChangesUntilItEnds) {
    const std::string id = create("Work");
    call("lockProfile", Json{{"id", id}, {"minutes", 60}});
    EXPECT_EQ(profile(id)["lockedUntil"], m_now + 60 * minute);
    EXPECT_EQ(profile(id)["locked"], true);

    // The clock stands at 10:00, so a 60 minute lock ends at 11:00, and asking for 30 would end it
    // at 10:30. Each kind of change has its own ending to the message; a patch that sets enabled
    // to false counts as turning off, not as a plain change.
    EXPECT_EQ(refusal("lockProfile", Json{{"id", id}, {"minutes", 30}}),
              "\u201cWork\u201d is locked until 11:00. A lock can be made longer, never shorter.");
    EXPECT_EQ(refusal("updateProfile", Json{{"id", id}, {"patch", {{"name", "Play"}}}}),
              "\u201cWork\u201d is locked until 11:00 and can't be changed.");
    EXPECT_EQ(refusal("updateProfile", Json{{"id", id}, {"patch", {{"enabled", false}}}}),
              "\u201cWork\u201d is locked until 11:00 and can't be turned off.");
    EXPECT_EQ(refusal("deleteProfile", Json{{"id", id}}),
              "\u201cWork\u201d is locked until 11:00 and can't be deleted.");

    // The new length counts from now and isn't added to the old one: 90 minutes at 10:00 gives
    // 11:30, not 12:30.
    call("lockProfile", Json{{"id", id}, {"minutes", 90}});
    EXPECT_EQ(profile(id)["lockedUntil"], m_now + 90 * minute);

    // Tests both sides of the boundary. One millisecond before the end the lock still holds; at
    // the end itself it is over, so lockedUntil is an exclusive limit.
    m_now += 90 * minute - 1;
    EXPECT_NE(refusal("deleteProfile", Json{{"id", id}}), "(accepted)");
    m_now += 1;
    m_service->advance(m_now);
    EXPECT_EQ(profile(id)["locked"], false);
    EXPECT_EQ(profile(id)["lockedUntil"], nullptr);
    EXPECT_EQ(refusal("deleteProfile", Json{{"id", id}}), "(accepted)");
}

TEST_F(AgentServiceTest, LockUntilScheduleEndsTakesTheRunsEnd) {
    const std::string running = create("Work", Json{{"schedule", workdaySchedule}});
    call("lockProfile", Json{{"id", running}, {"untilScheduleEnds", true}});
    // The run in progress is Monday's 09:00 to 17:00 block, so the lock ends at 17:00 that day.
    // Tuesday's block doesn't extend it.
    EXPECT_EQ(profile(running)["lockedUntil"], utc(1, 17));

    // The block is 20:00 to 21:40, so at 10:00 there is no current run whose end could be used.
    const std::string idle = create(
        "Evening", Json::parse(R"({"schedule": {"blocks": [{"day": 1, "start": 1200, "end": 1300}]}})"));
    EXPECT_EQ(refusal("lockProfile", Json{{"id", idle}, {"untilScheduleEnds", true}}),
              "\u201cEvening\u201d isn't running now, so there is no schedule end to lock it until.");
    // Without a schedule the profile runs all the time and has no end to lock until, so this is
    // refused for a different reason than the idle one.
    const std::string always = create("Always");
    EXPECT_NE(refusal("lockProfile", Json{{"id", always}, {"untilScheduleEnds", true}}), "(accepted)");
    // A lock needs exactly one of a positive whole number of minutes or untilScheduleEnds set to
    // true. Neither, both, or false is refused, and the null check after the loop shows that no
    // attempt left a lock behind.
    for (const char* params :
         {R"({"minutes": 0})", R"({"minutes": 1.5})", R"({})", R"({"untilScheduleEnds": false})",
          R"({"minutes": 5, "untilScheduleEnds": true})"}) {
        Json withId = Json::parse(params);
        withId["id"] = always;
        EXPECT_NE(refusal("lockProfile", withId), "(accepted)") << params;
    }
    EXPECT_EQ(profile(always)["lockedUntil"], nullptr);
}

// One attempted change to the guard: grace and blockUnsupported are the settings in force
// beforehand, params is the request made while strict, and accepted is whether it should pass. The
// name becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct GuardCase {
    const char* name;
    int grace;
    bool blockUnsupported;
    const char* params;
    bool accepted;
};

class StrictGuardTest : public AgentServiceTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(StrictGuardTest, OnlyStricterSettingsWhileALockedProfileRuns) {
    const GuardCase& c = GetParam();
    // The starting settings go in before the lock exists, so that they aren't themselves judged by
    // the strict rule.
    call("setGuard", Json{{"graceMinutes", c.grace}, {"blockUnsupported", c.blockUnsupported}});
    const std::string id = create("Work");
    call("lockProfile", Json{{"id", id}, {"minutes", 10}});
    ASSERT_EQ(m_service->stateDocument(m_now)["strict"], true);

    const std::string outcome = refusal("setGuard", Json::parse(c.params));
    EXPECT_EQ(outcome == "(accepted)", c.accepted) << outcome;

    // Once the lock is over, anything goes again.
    m_now += 10 * minute;
    // Strictness is worked out for the time passed in, so it ends with the lock even though
    // advance hasn't been called.
    EXPECT_EQ(m_service->stateDocument(m_now)["strict"], false);
    EXPECT_EQ(refusal("setGuard", Json{{"graceMinutes", 30}, {"blockUnsupported", false}}), "(accepted)");
}

// A shorter grace is stricter, except that 0 means remind only and is the loosest setting. So 5 to
// 2 passes and 5 to 6 fails, but 5 to 0 also fails and 0 to 9 passes. In the last case one
// stricter value doesn't make up for a looser one: the request is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Settings, StrictGuardTest,
    ::testing::Values(GuardCase{"shorterGrace", 5, false, R"({"graceMinutes": 2})", true},
                      GuardCase{"sameGrace", 5, false, R"({"graceMinutes": 5})", true},
                      GuardCase{"longerGrace", 5, false, R"({"graceMinutes": 6})", false},
                      GuardCase{"graceOffIsLooser", 5, false, R"({"graceMinutes": 0})", false},
                      GuardCase{"anyGraceAfterRemindOnly", 0, false, R"({"graceMinutes": 9})", true},
                      GuardCase{"startBlockingUnsupported", 5, false, R"({"blockUnsupported": true})", true},
                      GuardCase{"stopBlockingUnsupported", 5, true, R"({"blockUnsupported": false})", false},
                      GuardCase{"stricterGraceButLooserBlock", 5, true,
                                R"({"graceMinutes": 1, "blockUnsupported": false})", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AgentServiceTest, LockedProfileOutsideItsScheduleIsNotStrict) {
    const std::string id = create(
        "Evening", Json::parse(R"({"schedule": {"blocks": [{"day": 1, "start": 1200, "end": 1300}]}})"));
    // 660 minutes from 10:00 lasts until 21:00, so the lock covers the start of the 20:00 run.
    // Strict mode needs both at once: at 10:00 the profile is locked but idle, at 20:00 it is
    // locked and running.
    call("lockProfile", Json{{"id", id}, {"minutes", 660}});
    EXPECT_EQ(m_service->stateDocument(m_now)["strict"], false);
    m_now = utc(1, 20);
    EXPECT_EQ(m_service->stateDocument(m_now)["strict"], true);
}

TEST_F(AgentServiceTest, WakesAtTheNextBoundary) {
    // Each step adds a boundary nearer than the one before, so the expected answer moves from
    // midnight to 17:00, 10:30 and 10:05. With no profiles, midnight still counts because the
    // daily totals start over then.
    EXPECT_EQ(m_service->nextWake(m_now), utc(2, 0)); // midnight
    create("Work", Json{{"schedule", workdaySchedule}});
    EXPECT_EQ(m_service->nextWake(m_now), utc(1, 17)); // the run ends
    const std::string later =
        create("Later", Json::parse(R"({"schedule": {"blocks": [{"day": 1, "start": 630, "end": 700}]}})"));
    EXPECT_EQ(m_service->nextWake(m_now), utc(1, 10, 30)); // a run starts
    call("lockProfile", Json{{"id", later}, {"minutes", 5}});
    EXPECT_EQ(m_service->nextWake(m_now), utc(1, 10, 5)); // a lock ends
}

TEST_F(AgentServiceTest, TodaysCountsStartOverAtMidnightAndAllTimeStays) {
    // Three of the six entries count: hidden with 3, ads with no count, taken as 1, and blocked
    // for an unknown network, which goes into the totals without belonging to a listed network.
    // The unknown kind, the negative count and the entry that isn't an object are skipped without
    // refusing the rest.
    EXPECT_EQ(m_service->recordEvents(Json::parse(R"({"type": "events", "events": [
        {"kind": "hidden", "network": "youtube", "count": 3}, {"kind": "ads"}, {"kind": "blocked", "network": "nowhere"},
        {"kind": "sparkles"}, {"kind": "hidden", "count": -2}, "junk"]})")),
              3);
    Json state = m_service->stateDocument(m_now);
    EXPECT_EQ(state["today"], Json::parse(R"({"hidden": 3, "blocked": 1, "ads": 1})"));
    EXPECT_EQ(state["networks"][0]["id"], "youtube");
    EXPECT_EQ(state["networks"][0]["today"], Json::parse(R"({"hidden": 3, "blocked": 0, "ads": 0})"));

    m_now = utc(2, 0);
    m_service->advance(m_now);
    state = m_service->stateDocument(m_now);
    EXPECT_EQ(state["today"], Json::parse(R"({"hidden": 0, "blocked": 0, "ads": 0})"));
    EXPECT_EQ(state["allTime"], Json::parse(R"({"hidden": 3, "blocked": 1, "ads": 1})"));
    EXPECT_EQ(state["networks"][0]["today"]["hidden"], 0);

    // Kept across a restart.
    m_service = makeService();
    EXPECT_EQ(m_service->stateDocument(m_now)["allTime"]["hidden"], 3);
}

TEST_F(AgentServiceTest, DamagedStateFileIsSetAsideAndTheAgentStartsClean) {
    create("Work");
    // The old service goes first, so it can't write its own state over the damaged file.
    m_service.reset();
    QFile file(m_dir.filePath("agent-data/state.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The JSON breaks off before the list and the outer object are closed, so it can't be parsed
    // at all.
    file.write("{\"format\": 1, \"profiles\": [{\"name\": 5}");
    file.close();

    m_service = makeService();
    EXPECT_TRUE(m_service->stateDocument(m_now)["profiles"].empty());
    const QStringList aside = QDir(m_dir.filePath("agent-data")).entryList({"state.json.bad-*"});
    ASSERT_EQ(aside.size(), 1);
    // Loading puts a new state.json in place as well as keeping the damaged one under another
    // name.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("agent-data/state.json")));
}

TEST_F(AgentServiceTest, AStateFileThatIsALinkIsNeitherWrittenThroughNorReplaced) {
    const QString state = m_dir.filePath("agent-data/state.json");
    const QString elsewhere = m_dir.filePath("elsewhere.json");
    // No profile has been made yet, so this rename also relies on the service having written
    // state.json while it was being set up.
    ASSERT_TRUE(QFile::rename(state, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, state));
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    const QByteArray before = target.readAll();
    target.close();

    try {
        m_service->call("createProfile", Json{{"name", "Work"}});
        ADD_FAILURE() << "the change was saved through the link";
    } catch (const MethodError& error) {
        // Three things must hold after the refusal: the link is still a link, the file it points
        // to has the same bytes, and the profile that couldn't be saved isn't left in memory
        // either.
        EXPECT_EQ(error.code(), ErrorCode::failed);
        EXPECT_NE(std::string(error.what()).find("symbolic link"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(QFileInfo(state).isSymLink());
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), before);
    EXPECT_TRUE(m_service->stateDocument(m_now)["profiles"].empty());
}

TEST_F(AgentServiceTest, GuardGivesTheGraceThenClosesTheBrowser) {
    writeFile("browsers.json", R"({"browsers": [{"id": "chrome", "name": "Chrome", "running": true},
                                               {"id": "firefox", "running": true, "extension": true, "extensionVersion": "2.0"}]})");
    call("setGuard", Json{{"graceMinutes", 2}});
    ASSERT_TRUE(m_service->reloadBrowsers());
    // Reads the state anew on each use, so the same expression follows the browser through its
    // statuses as m_now moves. Index 0 is chrome's place in browsers.json.
    const auto chrome = [&] { return m_service->stateDocument(m_now)["browsers"][0]; };
    EXPECT_EQ(chrome()["status"], "needsExtension");
    // The grace starts when the browser is first seen running without the extension, here 10:00,
    // so the deadline is 10:02. That is earlier than midnight and becomes the next wake. Firefox
    // reports its extension and gets no countdown.
    const std::int64_t deadline = m_now + 2 * minute;
    EXPECT_EQ(chrome()["deadline"], deadline);
    EXPECT_EQ(m_service->stateDocument(m_now)["browsers"][1]["status"], "protected");
    EXPECT_EQ(m_service->stateDocument(m_now)["extensions"],
              Json::parse(R"([{"browser": "firefox", "extensionVersion": "2.0"}])"));
    EXPECT_EQ(m_service->nextWake(m_now), deadline);

    // Closing starts at the deadline itself and lasts the 1000 ms set in makeService. The clock
    // goes there in two steps because each status needs its own advance. The deadline stays in the
    // state after the browser has closed.
    m_now = deadline;
    m_service->advance(m_now);
    EXPECT_EQ(chrome()["status"], "closing");
    EXPECT_EQ(chrome()["deadline"], deadline);
    m_now += 1000;
    m_service->advance(m_now);
    EXPECT_EQ(chrome()["status"], "closedWithoutExtension");
    EXPECT_EQ(chrome()["running"], false);
    EXPECT_EQ(chrome()["deadline"], deadline);
    // The simulated world now has chrome closed.
    const auto saved = parseJson(*readFileBytes(m_dir.filePath("browsers.json")));
    EXPECT_EQ((*saved)["browsers"][0]["running"], false);
    // The service wrote browsers.json itself when it closed chrome, so reading it again brings no
    // change and returns false.
    EXPECT_FALSE(m_service->reloadBrowsers());
}

TEST_F(AgentServiceTest, GraceZeroOnlyReminds) {
    writeFile("browsers.json", R"({"browsers": [{"id": "chrome", "running": true}]})");
    call("setGuard", Json{{"graceMinutes", 0}});
    m_service->reloadBrowsers();
    // A whole day passes, far beyond any short grace, and the browser is still just reminded. The
    // deadline key is absent, not null, so readers must check for it.
    m_now += 24 * 60 * minute;
    m_service->advance(m_now);
    const Json chrome = m_service->stateDocument(m_now)["browsers"][0];
    EXPECT_EQ(chrome["status"], "needsExtension");
    EXPECT_FALSE(chrome.contains("deadline"));
}

// The revision follows the content of the catalogue, not the number of refreshes. A rules file
// replaces the catalogue whole, which is why one network is left afterwards. A file with an
// unknown level is refused, and both the revision and the previous catalogue stay in use.
TEST_F(AgentServiceTest, RulesRevisionRisesOnlyWhenTheCatalogueChanges) {
    const auto revision = [&] { return m_service->stateDocument(m_now)["rulesRevision"].get<int>(); };
    EXPECT_EQ(revision(), 1);
    call("refreshRules");
    EXPECT_EQ(revision(), 1);
    writeFile("rules.json",
              R"({"networks": [{"id": "youtube", "filters": [{"id": "shorts", "level": "always"}]}]})");
    call("refreshRules");
    EXPECT_EQ(revision(), 2);
    call("refreshRules");
    EXPECT_EQ(revision(), 2);
    EXPECT_EQ(m_service->stateDocument(m_now)["networks"].size(), 1u);

    writeFile("rules.json",
              R"({"networks": [{"id": "youtube", "filters": [{"id": "shorts", "level": "loud"}]}]})");
    EXPECT_NE(refusal("refreshRules", Json::object()), "(accepted)");
    EXPECT_EQ(revision(), 2);
    EXPECT_EQ(m_service->stateDocument(m_now)["networks"][0]["filters"][0]["level"], "always");
}

TEST_F(AgentServiceTest, PolicyVersionRisesWithWhatActiveProfilesFilter) {
    const auto version = [&] { return m_service->policy()["policyVersion"].get<int>(); };
    const int first = version();
    // Asking twice with nothing changed must give the same number, or the later rise couldn't be
    // put down to the new profile.
    EXPECT_EQ(version(), first);
    const std::string id =
        create("Work", Json{{"networks", {{"tiktok", "blocked"}}}, {"sites", {"news.example"}}});
    const Json policy = m_service->policy();
    EXPECT_GT(policy["policyVersion"].get<int>(), first);
    EXPECT_EQ(policy["activeProfiles"], Json::array({id}));
    EXPECT_EQ(policy["networks"]["tiktok"]["mode"], "blocked");
    // The profile mentions tiktok alone, yet reddit's filters are in the policy: a network the
    // profile leaves out gets its default filters.
    EXPECT_EQ(policy["networks"]["reddit"]["filters"],
              Json::parse(R"(["trending", "popular", "app_prompts"])"));
    EXPECT_EQ(policy["sites"], Json::parse(R"(["news.example"])"));
}

TEST_F(AgentServiceTest, ANativeHostConnectionProtectsItsBrowserAndGetsTheSafariBridgesReplies) {
    writeFile("browsers.json",
              R"({"browsers": [{"id": "chrome", "name": "Google Chrome", "running": true}]})");
    m_service->reloadBrowsers();
    const auto chrome = [&] { return m_service->stateDocument(m_now)["browsers"][0]; };
    EXPECT_EQ(chrome()["status"], "needsExtension");

    m_service->connectExtension(7, "chrome");
    EXPECT_EQ(chrome()["status"], "protected");
    // This message names no applied policy version, so the reply carries the full policy. The same
    // message also supplies the extension version and the incognito flag shown in the state.
    const Json first =
        m_service
            ->answerExtensionMessage(7, Json::parse(R"({"extensionVersion": "3.1", "incognito": false})"))
            .reply;
    EXPECT_EQ(first["ok"], true);
    const Json policy = m_service->policy();
    EXPECT_EQ(first["policy"], policy);
    EXPECT_EQ(chrome()["extensionVersion"], "3.1");
    EXPECT_EQ(chrome()["incognito"], false);
    EXPECT_EQ(m_service->stateDocument(m_now)["extensions"],
              Json::parse(R"([{"browser": "chrome", "extensionVersion": "3.1"}])"));

    // Once the extension reports the current version as applied, the reply shrinks to ok. The
    // events and ping messages below carry it too, so that their replies aren't padded with the
    // policy.
    const Json applied = {{"appliedPolicyVersion", policy["policyVersion"]}};
    EXPECT_EQ(m_service->answerExtensionMessage(7, applied).reply, Json::parse(R"({"ok": true})"));
    Json events = Json::parse(R"({"type": "events", "events": [{"kind": "hidden", "count": 4}]})");
    events.update(applied);
    EXPECT_EQ(m_service->answerExtensionMessage(7, events).reply, Json::parse(R"({"ok": true})"));
    EXPECT_EQ(m_service->stateDocument(m_now)["today"]["hidden"], 4);
    Json ping = Json::parse(R"({"type": "request", "id": 5, "method": "ping"})");
    ping.update(applied);
    const Json pong = m_service->answerExtensionMessage(7, ping).reply;
    EXPECT_EQ(pong["reply"]["id"], 5);
    EXPECT_EQ(pong["reply"]["method"], "ping");
    // An id of this form gets no reply object, whereas the number 5 above is echoed back.
    EXPECT_FALSE(
        m_service
            ->answerExtensionMessage(7, Json::parse(R"({"type": "request", "id": "../x", "method": "ping"})"))
            .reply.contains("reply"));

    // Protection lasts as long as the connection: when it drops, the browser needs the extension
    // again, although it reported its version earlier.
    m_service->disconnectExtension(7);
    EXPECT_EQ(chrome()["status"], "needsExtension");
    EXPECT_EQ(chrome()["connected"], false);
}

TEST_F(AgentServiceTest, AnExtensionsMessageSaysWhetherItChangedTheState) {
    writeFile("browsers.json",
              R"({"browsers": [{"id": "chrome", "name": "Google Chrome", "running": true}]})");
    m_service->reloadBrowsers();
    m_service->connectExtension(7, "chrome");
    // In order: each message meets the state the ones before it left.
    const std::pair<const char*, bool> messages[] = {
        {R"({"extensionVersion": "3.1", "incognito": false})", true},
        {R"({"extensionVersion": "3.1", "incognito": false})", false},
        {R"({"type": "sync"})", false},
        {R"({"type": "events", "events": [{"kind": "hidden", "count": 4}]})", true},
        {R"({"type": "events", "events": [{"kind": "unheard-of", "count": 4}, {"kind": "hidden", "count": 0}]})",
         false},
        {R"({"type": "request", "id": 5, "method": "ping"})", false},
        {R"({"type": "request", "id": 6, "method": "policy"})", false},
        {R"({"incognito": true})", true},
    };
    // Checks the flag against the facts: the state text is compared before and after with the
    // clock standing still, so a difference can come from the message alone. Repeated details,
    // unknown kinds and zero counts must report no change, while a changed incognito flag must
    // report one.
    for (const auto& [text, changes] : messages) {
        const std::string before = m_service->stateText(m_now);
        const ExtensionAnswer answer = m_service->answerExtensionMessage(7, Json::parse(text));
        EXPECT_EQ(answer.stateChanged, changes) << text;
        EXPECT_EQ(m_service->stateText(m_now) != before, changes) << text;
    }
}

} // namespace
} // namespace vesko::agent
