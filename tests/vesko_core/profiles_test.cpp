/*
 * Checks schedules, profiles and the filter decision built on them. Schedules are brought to one
 * normal form, whether made from blocks, from weekly times or from JSON. Schedules and profiles
 * can be read both from a Json value and from a simdjson element, and the tests run the same texts
 * through both readers so that they agree on values and on the key named in a type error. The
 * later tests cover how a profile's level and its explicit choices decide whether a filter is on,
 * and how enum names are read.
 */
#include "tests/support/type_error_key.h"
#include "vesko_core/json_access.h"
#include "vesko_core/parsed_json.h"
#include "vesko_core/profiles.h"
#include "vesko_core/type_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unordered_set>

namespace vesko {
namespace {

using Blocks = std::vector<ScheduleBlock>;

using testing::typeErrorKey;

struct NormalCase {
    std::string name;
    Blocks input;
    Blocks expected;
};

void PrintTo(const NormalCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleNormalFormTest : public ::testing::TestWithParam<NormalCase> {};

TEST_P(ScheduleNormalFormTest, Normalises) {
    // Blocks are compared as an ordered list, so the order that Schedule gives them is checked
    // along with the merging.
    EXPECT_EQ(Schedule(GetParam().input).blocks(), GetParam().expected);
}

// A block runs from its start up to but not including its end, so 600-700 and 700-800 join, while
// 700 and 701 leave a minute free. The chain case only works after sorting: 0-100 meets 50-320,
// and that result meets 300-500, giving 0-500. A valid block has a day from 1 to 7, a start of at
// least 0, an end of at most 1440 and a start before its end; others are dropped without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleNormalFormTest,
    ::testing::Values(
        NormalCase{"TouchingMerge", {{1, 600, 700}, {1, 700, 800}}, {{1, 600, 800}}},
        NormalCase{"GapStays", {{1, 600, 700}, {1, 701, 800}}, {{1, 600, 700}, {1, 701, 800}}},
        NormalCase{"ContainedMerges", {{1, 600, 900}, {1, 650, 700}}, {{1, 600, 900}}},
        NormalCase{"SortedByDayThenStart",
                   {{3, 10, 20}, {1, 500, 600}, {1, 100, 200}},
                   {{1, 100, 200}, {1, 500, 600}, {3, 10, 20}}},
        NormalCase{"ChainOfOverlapsMerges", {{2, 300, 500}, {2, 0, 100}, {2, 50, 320}}, {{2, 0, 500}}},
        NormalCase{"SameTimesOnOtherDaysStay", {{1, 0, 60}, {2, 60, 120}}, {{1, 0, 60}, {2, 60, 120}}},
        NormalCase{"InvalidDisappear",
                   {{0, 10, 20}, {8, 10, 20}, {1, -1, 20}, {1, 10, 1441}, {1, 20, 20}, {1, 30, 20}},
                   {}},
        NormalCase{"EdgesOfTheDayStay", {{7, 0, 1440}, {1, 1439, 1440}}, {{1, 1439, 1440}, {7, 0, 1440}}}),
    [](const auto& info) { return info.param.name; });

// The days may come in any order. Start and end are minutes of the day, and an end before the
// start means the following morning.
struct WeeklyCase {
    std::string name;
    std::vector<int> days;
    int start;
    int end;
    Blocks expected;
};

void PrintTo(const WeeklyCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleWeeklyTest : public ::testing::TestWithParam<WeeklyCase> {};

TEST_P(ScheduleWeeklyTest, BuildsBlocks) {
    const auto& c = GetParam();
    EXPECT_EQ(Schedule::weekly(c.days, c.start, c.end).blocks(), c.expected);
}

// A span past midnight is split at 1440: day 5 from 1320 to 420 becomes 1320-1440 on day 5 and
// 0-420 on day 6, and day 7 wraps round to day 1. An end of 0 leaves no morning part, since 0-0
// would be empty. Equal times mean the whole day, not an empty span.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleWeeklyTest,
    ::testing::Values(WeeklyCase{"Daytime", {3, 1}, 540, 1020, {{1, 540, 1020}, {3, 540, 1020}}},
                      WeeklyCase{"Overnight", {5}, 1320, 420, {{5, 1320, 1440}, {6, 0, 420}}},
                      WeeklyCase{"SundayIntoMonday", {7}, 1320, 420, {{1, 0, 420}, {7, 1320, 1440}}},
                      WeeklyCase{"EqualIsWholeDay", {1}, 600, 600, {{1, 0, 1440}}},
                      WeeklyCase{"UntilMidnightHasNoMorning", {1}, 1320, 0, {{1, 1320, 1440}}},
                      // Each morning merges into the evening block of the day it falls on.
                      WeeklyCase{"ConsecutiveNights",
                                 {1, 2},
                                 1320,
                                 420,
                                 {{1, 1320, 1440}, {2, 0, 420}, {2, 1320, 1440}, {3, 0, 420}}},
                      WeeklyCase{"InvalidDayDropped", {0, 9}, 540, 600, {}},
                      WeeklyCase{"NoDays", {}, 540, 600, {}}),
    [](const auto& info) { return info.param.name; });

struct FromJsonCase {
    std::string name;
    std::string json;
    Blocks expected;
};

void PrintTo(const FromJsonCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleFromJsonTest : public ::testing::TestWithParam<FromJsonCase> {};

TEST_P(ScheduleFromJsonTest, Reads) {
    // The same text goes through both readers, which must give the same blocks.
    EXPECT_EQ(Schedule::fromJson(Json::parse(GetParam().json)).blocks(), GetParam().expected);
    // The temporary ParsedJson lives until the end of the full expression, so the element taken
    // from it stays valid while fromElement reads it.
    EXPECT_EQ(Schedule::fromElement(ParsedJson::parse(GetParam().json).value()).blocks(),
              GetParam().expected);
}

// A list under "blocks" is read as it is; otherwise "days" with optional "start" and "end" is
// read, with the overnight split that weekly makes. A repeated day does no harm, as its equal
// blocks merge. Integers too large for a time still count as integers, so they make a block
// invalid instead of raising a type error. Two huge times must not be clamped to one value either,
// because equal times would read as a whole day.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleFromJsonTest,
    ::testing::Values(
        FromJsonCase{
            "Blocks",
            R"({"blocks": [{"day": 2, "start": 60, "end": 120}, {"day": 1, "start": 0, "end": 30}]})",
            {{1, 0, 30}, {2, 60, 120}}},
        FromJsonCase{"EmptyBlocks", R"({"blocks": []})", {}},
        // Blocks in another form than the agent's usual {day, start, end}: any key order, a repeated key
        // (the last counts) and a key more.
        FromJsonCase{"BlocksInOtherForms",
                     R"({"blocks": [{"end": 120, "day": 2, "start": 60},
                                    {"day": 1, "start": 0, "end": 10, "end": 30},
                                    {"day": 3, "start": 0, "end": 30, "note": "x"}]})",
                     {{1, 0, 30}, {2, 60, 120}, {3, 0, 30}}},
        FromJsonCase{"InvalidBlocksDropped",
                     R"({"blocks": [{"day": 9, "start": 0, "end": 30},
                                    {"day": 1, "start": 0, "end": 99999999999999}]})",
                     {}},
        FromJsonCase{
            "OlderForm", R"({"days": [1, 2], "start": 540, "end": 1020})", {{1, 540, 1020}, {2, 540, 1020}}},
        FromJsonCase{"OlderFormOvernight",
                     R"({"days": [7, 7], "start": 1320, "end": 420})",
                     {{1, 0, 420}, {7, 1320, 1440}}},
        FromJsonCase{"OlderFormWithoutTimesIsWholeDays", R"({"days": [6, 7]})", {{6, 0, 1440}, {7, 0, 1440}}},
        FromJsonCase{
            "OlderFormHugeTimesStayInvalid", R"({"days": [1], "start": 3000000000, "end": 4000000000})", {}},
        FromJsonCase{"NoDaysAtAll", R"({})", {}},
        FromJsonCase{"BlocksNotAListFallsBack", R"({"blocks": 3, "days": [1]})", {{1, 0, 1440}}}),
    [](const auto& info) { return info.param.name; });

// The key is the path to the offending value, such as blocks[1].start, counted from the root of
// the text.
struct TypeErrorCase {
    std::string name;
    std::string json;
    std::string key;
};

void PrintTo(const TypeErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleTypeErrorTest : public ::testing::TestWithParam<TypeErrorCase> {};

TEST_P(ScheduleTypeErrorTest, NamesTheKey) {
    // The document is kept in a variable because the lambda below reads an element that belongs to
    // it.
    const ParsedJson parsed = ParsedJson::parse(GetParam().json);
    EXPECT_EQ(typeErrorKey([&] { Schedule::fromElement(parsed.value()); }), GetParam().key);
    try {
        Schedule::fromJson(Json::parse(GetParam().json));
        // Reached only when fromJson returns normally; without it a reader that accepted the text
        // would pass the test.
        FAIL() << "no type error";
    } catch (const TypeError& error) {
        EXPECT_EQ(error.key(), GetParam().key);
    }
}

// The written form of a number decides, not its value: 1.0 and 3e1 are whole but parse as floating
// point, so they are refused. Wrong or missing types raise an error, whereas integers out of range
// merely drop the block. The index names the failing block, so a good first block followed by one
// without a start gives blocks[1].start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleTypeErrorTest,
    ::testing::Values(
        TypeErrorCase{"FractionDay", R"({"blocks": [{"day": 1.0, "start": 0, "end": 30}]})", "blocks[0].day"},
        TypeErrorCase{"ExponentEnd", R"({"blocks": [{"day": 1, "start": 0, "end": 3e1}]})", "blocks[0].end"},
        TypeErrorCase{"MissingStart",
                      R"({"blocks": [{"day": 1, "start": 0, "end": 3}, {"day": 1, "end": 30}]})",
                      "blocks[1].start"},
        TypeErrorCase{"TextStart", R"({"blocks": [{"day": 1, "start": "0", "end": 30}]})", "blocks[0].start"},
        TypeErrorCase{"BlockNotAnObject", R"({"blocks": [[1, 0, 30]]})", "blocks[0]"},
        TypeErrorCase{"DaysNotAList", R"({"days": 1})", "days"},
        TypeErrorCase{"FractionInDays", R"({"days": [1, 2.5]})", "days[1]"},
        TypeErrorCase{"OlderFractionStart", R"({"days": [1], "start": 1.5})", "start"},
        TypeErrorCase{"OlderTextEnd", R"({"days": [1], "end": "20"})", "end"}),
    [](const auto& info) { return info.param.name; });

TEST(ScheduleTest, ReadsItsOwnJson) {
    const Schedule schedule({{1, 0, 30}, {5, 1320, 1440}});
    // Comparing the dump fixes the order of the keys as well as their values.
    EXPECT_EQ(schedule.toJson().dump(),
              R"({"blocks":[{"day":1,"start":0,"end":30},{"day":5,"start":1320,"end":1440}]})");
    EXPECT_EQ(Schedule::fromJson(schedule.toJson()), schedule);
}

TEST(ScheduleTest, OnDayAndCovers) {
    const Schedule schedule({{2, 600, 700}, {1, 0, 30}, {2, 100, 200}});
    EXPECT_EQ(schedule.on(2), (Blocks{{2, 100, 200}, {2, 600, 700}}));
    EXPECT_TRUE(schedule.on(3).empty());
    // The start minute is covered and the end minute is not, matching the rule by which touching
    // blocks merge.
    EXPECT_TRUE(schedule.covers(2, 600));
    EXPECT_FALSE(schedule.covers(2, 700));
    EXPECT_FALSE(schedule.covers(3, 650));
    // Blocks of all days are added up: 30 on day 1 and twice 100 on day 2 make 230.
    EXPECT_EQ(schedule.totalMinutes(), 30 + 100 + 100);
}

TEST(ScheduleBlockTest, ValueSemantics) {
    const ScheduleBlock block(1, 540, 1020);
    EXPECT_EQ(block.toString(), "ScheduleBlock(1, 540\u20131020)");
    EXPECT_EQ(block.toJson(), Json::parse(R"({"day": 1, "start": 540, "end": 1020})"));
    EXPECT_EQ(block, ScheduleBlock(1, 540, 1020));
    EXPECT_NE(block, ScheduleBlock(1, 540, 1021));

    // Four entries with one duplicate leave three. A ScheduleBlock by itself accepts values such
    // as (3, 2, 1), whose start is after its end; it is Schedule that drops them.
    const std::unordered_set<ScheduleBlock> set{{1, 2, 3}, {3, 2, 1}, {1, 2, 3}, {2, 1, 3}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(set.count(ScheduleBlock(3, 2, 1)), 1u);
    // The hash has to depend on the position of each number. A plain sum or XOR of the three would
    // give the same result for both blocks.
    EXPECT_NE(std::hash<ScheduleBlock>{}({1, 2, 3}), std::hash<ScheduleBlock>{}({3, 2, 1}));
}

// The id is the one key a profile cannot do without; every other field falls back to the value
// checked here.
TEST(ProfileTest, DefaultsForAnIdOnly) {
    const Profile profile = Profile::fromJson(Json::parse(R"({"id": "a"})"));
    EXPECT_EQ(profile.id(), "a");
    EXPECT_EQ(profile.name(), "Profile");
    EXPECT_TRUE(profile.enabled());
    EXPECT_FALSE(profile.schedule().has_value());
    EXPECT_EQ(profile.level(), BlockLevel::balanced);
    EXPECT_TRUE(profile.networks().empty());
    EXPECT_TRUE(profile.filters().empty());
    EXPECT_TRUE(profile.blockAds());
    EXPECT_TRUE(profile.sites().empty());
    EXPECT_FALSE(profile.lockedUntil().has_value());
}

TEST(ProfileTest, NullsAndLenientValuesTakeDefaults) {
    // Unusable values are forgiven in some places only: a schedule that is not an object counts as
    // none, an unknown level becomes balanced, and network entries with an unknown name or a
    // number are left out. A filter set to null is left out as well.
    const Profile profile = Profile::fromJson(Json::parse(R"({
        "id": "a", "name": null, "enabled": null, "schedule": [1], "level": "extreme",
        "networks": {"x": "unknown", "y": 3, "z": "blocked", "w": "feeds"},
        "filters": {"x/a": null}, "blockAds": null, "sites": null, "lockedUntil": null})"));
    // Fields not named here keep the defaults of ProfileFields, so the comparison also shows that
    // the nulls changed nothing.
    const ProfileFields expected{.id = "a",
                                 .networks = {{"w", NetworkMode::feeds}, {"z", NetworkMode::blocked}}};
    EXPECT_EQ(profile.fields(), expected);
    // The entry for x was left out while reading, so mode falls back to filtered, as for a network
    // that was never listed.
    EXPECT_EQ(profile.mode("x"), NetworkMode::filtered);
    EXPECT_EQ(profile.mode("z"), NetworkMode::blocked);
    EXPECT_EQ(profile.mode("w"), NetworkMode::feeds);
}

TEST(ProfileTest, WritesEveryKeyInOrderAndReadsItBack) {
    // The keys come in the reverse of the order expected in the output, with one unknown key that
    // must vanish. The schedule is in the days form and is written back as blocks, and the filters
    // come out sorted by key, ig/reels before yt/shorts.
    const Profile profile = Profile::fromJson(Json::parse(R"({
        "lockedUntil": 1700000000000, "sites": ["a.com", "b.org"], "blockAds": false,
        "filters": {"yt/shorts": false, "ig/reels": true}, "networks": {"yt": "blocked"}, "level": "full",
        "schedule": {"days": [1], "start": 60, "end": 120}, "enabled": false, "name": "Work", "id": "p1",
        "extra": 1})"));
    EXPECT_EQ(
        profile.toJson().dump(),
        R"({"id":"p1","name":"Work","enabled":false,"schedule":{"blocks":[{"day":1,"start":60,"end":120}]},)"
        R"("level":"full","networks":{"yt":"blocked"},"filters":{"ig/reels":true,"yt/shorts":false},)"
        R"("blockAds":false,"sites":["a.com","b.org"],"lockedUntil":1700000000000})");
    EXPECT_EQ(Profile::fromJson(profile.toJson()), profile);

    // A schedule without blocks is written as an empty list and a missing one as null. If both
    // were written alike, reading the profile back would lose the difference.
    const Json bare = Profile::fromJson(Json::parse(R"({"id": "b", "schedule": {"blocks": []}})")).toJson();
    EXPECT_EQ(bare["schedule"], Json::parse(R"({"blocks": []})"));
    EXPECT_TRUE(bare["lockedUntil"].is_null());
    EXPECT_TRUE(Profile::fromJson(Json::parse(R"({"id": "c"})")).toJson()["schedule"].is_null());
}

TEST(ProfileTest, ElementsReadAsTheirParsedJsonDoes) {
    // In the second text x ends as "unknown" and is left out, although its first value was usable.
    // Likewise k ends as true, so the earlier 5 must not raise a type error, and m ends as null
    // and disappears. A reader that handled members one by one as they came would get these wrong.
    const char* texts[] = {
        R"({"id": "a", "name": "Work", "enabled": false, "level": "full", "blockAds": false,
            "networks": {"x": "blocked", "y": 3}, "filters": {"x/f": true, "x/g": null}, "sites": ["a.com"],
            "schedule": {"days": [1, 1, 2], "start": 1320, "end": 60}, "lockedUntil": 1700000000000})",
        // A repeated key decides by its last occurrence, as nlohmann's parser keeps it.
        R"({"id": "a", "id": "b", "networks": {"x": "blocked", "x": "unknown", "y": "feeds", "y": "blocked"},
            "filters": {"k": 5, "k": true, "m": true, "m": null}})",
        R"({"id": "a", "schedule": [], "level": 2})",
    };
    for (const char* text : texts) {
        const ParsedJson parsed = ParsedJson::parse(text);
        // The Json reader serves as the reference, so the expected profiles need not be written
        // out by hand.
        const Profile expected = Profile::fromJson(parseJson(text));
        EXPECT_EQ(Profile::fromElement(parsed.value()), expected) << text;
        // checkElement returns just four fields and no full profile, but those four must match
        // what fromElement would have produced.
        const Profile::Summary summary = Profile::checkElement(parsed.value());
        EXPECT_EQ(summary.id, expected.id());
        EXPECT_EQ(summary.name, expected.name());
        EXPECT_EQ(summary.enabled, expected.enabled());
        EXPECT_EQ(summary.schedule, expected.schedule());
    }
}

TEST(ProfileTest, EmptyScheduleIsKeptApartFromNone) {
    const Profile profile = Profile::fromJson(Json::parse(R"({"id": "a", "schedule": {"blocks": []}})"));
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(profile.schedule().has_value());
    EXPECT_TRUE(profile.schedule()->isEmpty());
}

// A fixture of its own lets the same case type be used with another set of texts and another test
// body.
class ProfileTypeErrorTest : public ::testing::TestWithParam<TypeErrorCase> {};

TEST_P(ProfileTypeErrorTest, NamesTheKey) {
    // Read from a simdjson element, whether the record is made or only checked, the same error.
    const ParsedJson parsed = ParsedJson::parse(GetParam().json);
    EXPECT_EQ(typeErrorKey([&] { Profile::fromElement(parsed.value()); }), GetParam().key);
    // checkElement must find errors even in fields its summary does not hold, such as sites or
    // filters.
    EXPECT_EQ(typeErrorKey([&] { Profile::checkElement(parsed.value()); }), GetParam().key);
    try {
        Profile::fromJson(Json::parse(GetParam().json));
        FAIL() << "no type error";
    } catch (const TypeError& error) {
        EXPECT_EQ(error.key(), GetParam().key);
        EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().key));
    }
}

// Null takes the default for other fields but is an error for the id. Nested errors carry the full
// path, so a block without a start gives schedule.blocks[0].start, and a filter key keeps its
// slash as in filters.x/y. A filter value of 0 is refused, while a network value of the wrong type
// is only skipped, though networks itself must be an object. The lock time must fit a signed
// 64-bit integer, which 18446744073709551615 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTypeErrorTest,
    ::testing::Values(TypeErrorCase{"MissingId", R"({"name": "x"})", "id"},
                      TypeErrorCase{"NullId", R"({"id": null})", "id"},
                      TypeErrorCase{"NumberId", R"({"id": 1})", "id"},
                      TypeErrorCase{"NumberName", R"({"id": "a", "name": 2})", "name"},
                      TypeErrorCase{"TextEnabled", R"({"id": "a", "enabled": "true"})", "enabled"},
                      TypeErrorCase{"NumberBlockAds", R"({"id": "a", "blockAds": 1})", "blockAds"},
                      TypeErrorCase{"FractionLock", R"({"id": "a", "lockedUntil": 1.5})", "lockedUntil"},
                      TypeErrorCase{"ExponentLock", R"({"id": "a", "lockedUntil": 1e12})", "lockedUntil"},
                      TypeErrorCase{"TextLock", R"({"id": "a", "lockedUntil": "1"})", "lockedUntil"},
                      TypeErrorCase{"LockBeyond64Bits", R"({"id": "a", "lockedUntil": 18446744073709551615})",
                                    "lockedUntil"},
                      TypeErrorCase{"ScheduleField", R"({"id": "a", "schedule": {"blocks": [{"day": 1}]}})",
                                    "schedule.blocks[0].start"},
                      TypeErrorCase{"NumberSite", R"({"id": "a", "sites": ["a.com", 1]})", "sites[1]"},
                      TypeErrorCase{"SitesNotAList", R"({"id": "a", "sites": "a.com"})", "sites"},
                      TypeErrorCase{"NumberFilter", R"({"id": "a", "filters": {"x/y": 0}})", "filters.x/y"},
                      TypeErrorCase{"FiltersNotAnObject", R"({"id": "a", "filters": []})", "filters"},
                      TypeErrorCase{"NetworksNotAnObject", R"({"id": "a", "networks": ["x"]})", "networks"},
                      TypeErrorCase{"NotAnObject", R"(["id"])", ""}),
    [](const auto& info) { return info.param.name; });

struct FilterCase {
    BlockLevel profileLevel;
    FilterLevel filterLevel;
    // Without a value the profile has no choice of its own for the filter and the levels decide.
    std::optional<bool> choice;
    bool expected;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << blockLevelName(c.profileLevel) << " profile, " << filterLevelName(c.filterLevel) << " filter";
}

class IsFilterEnabledTest : public ::testing::TestWithParam<FilterCase> {};

// GoogleTest accepts only letters, digits and underscores in a test name and needs each name to be
// unique within its suite, so the name is put together from both levels and the choice.
std::string filterCaseName(const ::testing::TestParamInfo<FilterCase>& info) {
    const auto& c = info.param;
    const std::string choice = !c.choice ? "NoChoice" : *c.choice ? "ChosenOn" : "ChosenOff";
    return std::string(blockLevelName(c.profileLevel)) + "Profile_" +
           std::string(filterLevelName(c.filterLevel)) + "Filter_" + choice;
}

// The network under test is yt, and ig always gets the opposite of the choice for it. With no
// choice ig is set to true, so a lookup that ignored the network would turn on a filter that a
// light profile leaves off.
TEST_P(IsFilterEnabledTest, FollowsLevelsAndChoices) {
    const auto& c = GetParam();
    ProfileFields fields{.id = "p", .level = c.profileLevel};
    if (c.choice) {
        fields.filters.emplace("yt/shorts", *c.choice);
    }
    // A choice for the same filter id on another network must not count.
    fields.filters.emplace("ig/shorts", !c.choice.value_or(false));
    const FilterRule rule("shorts", "Shorts", "", c.filterLevel);
    const PlatformRules rules("yt", "YouTube", false, "https://yt.com/", {rule});
    EXPECT_EQ(Profile(fields).isFilterEnabled(rules, rule), c.expected);
}

TEST(ProfileTest, ChoiceForAFilterWithALongKeyIsFound) {
    // Keys of any length, not only those that fit the short path.
    const std::string network(300, 'n');
    ProfileFields fields;
    fields.id = "p";
    // At this level a filter of level full is off by default, so the result can be true only if
    // the long key was found among the choices.
    fields.level = BlockLevel::light;
    fields.filters.emplace(filterKey(network, "shorts"), true);
    const FilterRule rule("shorts", "Shorts", "", FilterLevel::full);
    const PlatformRules rules(network, "Long", false, "https://long.example/", {rule});
    EXPECT_TRUE(Profile(fields).isFilterEnabled(rules, rule));
}

// All nine pairs of levels without a choice: a filter is on when the profile's level is at least
// the filter's, in the order light, balanced, full. FilterLevel::always is on for each of them.
INSTANTIATE_TEST_SUITE_P(Levels, IsFilterEnabledTest,
                         ::testing::Values(FilterCase{BlockLevel::light, FilterLevel::always, {}, true},
                                           FilterCase{BlockLevel::balanced, FilterLevel::always, {}, true},
                                           FilterCase{BlockLevel::full, FilterLevel::always, {}, true},
                                           FilterCase{BlockLevel::light, FilterLevel::balanced, {}, false},
                                           FilterCase{BlockLevel::balanced, FilterLevel::balanced, {}, true},
                                           FilterCase{BlockLevel::full, FilterLevel::balanced, {}, true},
                                           FilterCase{BlockLevel::light, FilterLevel::full, {}, false},
                                           FilterCase{BlockLevel::balanced, FilterLevel::full, {}, false},
                                           FilterCase{BlockLevel::full, FilterLevel::full, {}, true}),
                         filterCaseName);

// A choice outweighs the level in both directions, turning a full filter on in a light profile and
// a balanced one off in a full profile. The exception is FilterLevel::always, which stays on even
// when switched off.
INSTANTIATE_TEST_SUITE_P(Choices, IsFilterEnabledTest,
                         ::testing::Values(FilterCase{BlockLevel::full, FilterLevel::always, false, true},
                                           FilterCase{BlockLevel::light, FilterLevel::always, false, true},
                                           FilterCase{BlockLevel::light, FilterLevel::full, true, true},
                                           FilterCase{BlockLevel::full, FilterLevel::balanced, false,
                                                      false}));

TEST(EnumNamesTest, RoundTripAndDefaults) {
    for (const auto mode : {NetworkMode::feeds, NetworkMode::filtered, NetworkMode::blocked}) {
        // The parse functions return an optional, so this comparison fails for an unrecognised
        // name too.
        EXPECT_EQ(parseNetworkMode(networkModeName(mode)), mode);
    }
    for (const auto level : {BlockLevel::light, BlockLevel::balanced, BlockLevel::full}) {
        EXPECT_EQ(parseBlockLevel(blockLevelName(level)), level);
    }
    for (const auto level : {FilterLevel::always, FilterLevel::balanced, FilterLevel::full}) {
        EXPECT_EQ(parseFilterLevel(filterLevelName(level)), level);
    }
    // Names are case-sensitive, so "Blocked" is unknown. The FromName functions replace an unknown
    // name with a default, while the parse functions return nothing and leave the decision to the
    // caller.
    EXPECT_EQ(networkModeFromName("Blocked"), NetworkMode::filtered);
    EXPECT_EQ(blockLevelFromName(""), BlockLevel::balanced);
    EXPECT_EQ(filterLevelFromName("never"), FilterLevel::balanced);
    EXPECT_FALSE(parseNetworkMode("unknown"));
}

} // namespace
} // namespace vesko
