/*
 * Checks how a weekly schedule becomes a status at one instant: whether it is active, when the
 * current run ends and when the next one starts. The cases give weekdays and clock times, which
 * weekDay() and at() turn into epoch milliseconds around one fixed week, so no result depends on
 * today's date. A block has a day, 1 for Monday to 7 for Sunday, and a start and end in minutes
 * after midnight, the end not included. Blocks that touch form one run, even across midnight or
 * from Sunday into Monday.
 */
#include "agent/schedule_status.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace vesko::agent {
namespace {

// 2024-06-03 is a Monday.
QDate weekDay(int day, int weeks = 0) {
    // Day 1 of week 0 is 3 June and day 7 is 9 June; day 1 with weeks = 1 is 3 + 0 + 7, so 10
    // June.
    return QDate(2024, 6, 3).addDays(day - 1 + 7 * weeks);
}

// The clock time is read in `zone`, so the same arguments give different instants in different
// zones.
std::int64_t at(const QTimeZone& zone, int day, int hour, int minute = 0, int second = 0, int weeks = 0) {
    return QDateTime(weekDay(day, weeks), QTime(hour, minute, second), zone).toMSecsSinceEpoch();
}

struct Moment {
    int day;
    int hour;
    int minute = 0;
    int weeks = 0;
};

struct StatusCase {
    const char* name;
    std::vector<ScheduleBlock> blocks;
    Moment now;
    // Kept apart from Moment because only the current time needs seconds; the expected starts and
    // ends fall on whole minutes.
    int nowSecond;
    bool active;
    // Empty when the schedule is not active, and also when it runs without end.
    std::optional<Moment> runsUntil;
    // The start of the run after the current one, so while a weekly block is running this is a
    // week after its own start.
    std::optional<Moment> nextStart;
};

class ScheduleStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ScheduleStatusTest, GivesRunAndNextStart) {
    const StatusCase& c = GetParam();
    const QTimeZone zone = QTimeZone::utc();
    const auto moment = [&](const Moment& m) { return at(zone, m.day, m.hour, m.minute, 0, m.weeks); };
    const ScheduleStatus status =
        scheduleStatus(Schedule(c.blocks), at(zone, c.now.day, c.now.hour, c.now.minute, c.nowSecond), zone);
    EXPECT_EQ(status.active, c.active);
    EXPECT_EQ(status.runsUntil, c.runsUntil ? std::optional(moment(*c.runsUntil)) : std::nullopt);
    EXPECT_EQ(status.nextStart, c.nextStart ? std::optional(moment(*c.nextStart)) : std::nullopt);
}

// Monday to Friday from 9 * 60 = 540 to 17 * 60 = 1020, so 09:00 to 17:00.
const std::vector<ScheduleBlock> workdays = {
    {1, 540, 1020}, {2, 540, 1020}, {3, 540, 1020}, {4, 540, 1020}, {5, 540, 1020}};

// Minutes 1320 to 1440 are 22:00 to 24:00 and 0 to 360 are 00:00 to 06:00, so Friday's and
// Saturday's blocks make one run that ends on Saturday at 06:00. In the wrapped case, Monday 01:00
// belongs to the run that began the evening before the week, so the next start is Sunday of the
// same week. In the last case minute 700 is 11:40 and 701 is 11:41: one free minute is enough to
// end a run.
INSTANTIATE_TEST_SUITE_P(
    Days, ScheduleStatusTest,
    ::testing::Values(
        StatusCase{"insideAWorkday", workdays, {1, 10}, 0, true, Moment{1, 17}, Moment{2, 9}},
        StatusCase{"aSecondBeforeTheStart", workdays, {1, 8, 59}, 59, false, std::nullopt, Moment{1, 9}},
        StatusCase{"theEndIsNotInside", workdays, {1, 17}, 0, false, std::nullopt, Moment{2, 9}},
        StatusCase{
            "fridayEveningWaitsForMonday", workdays, {5, 18}, 0, false, std::nullopt, Moment{1, 9, 0, 1}},
        StatusCase{"onlyBlockNextStartsInAWeek",
                   {{3, 600, 660}},
                   {3, 10, 30},
                   0,
                   true,
                   Moment{3, 11},
                   Moment{3, 10, 0, 1}},
        StatusCase{"pastMidnightIsOneRun",
                   {{5, 1320, 1440}, {6, 0, 360}},
                   {5, 23},
                   0,
                   true,
                   Moment{6, 6},
                   Moment{5, 22, 0, 1}},
        StatusCase{"afterMidnightOfThatRun",
                   {{5, 1320, 1440}, {6, 0, 360}},
                   {6, 3},
                   0,
                   true,
                   Moment{6, 6},
                   Moment{5, 22, 0, 1}},
        StatusCase{"sundayIntoMondayIsOneRun",
                   {{7, 1320, 1440}, {1, 0, 360}},
                   {7, 23},
                   0,
                   true,
                   Moment{1, 6, 0, 1},
                   Moment{7, 22, 0, 1}},
        StatusCase{"mondayMorningOfTheWrappedRun",
                   {{7, 1320, 1440}, {1, 0, 360}},
                   {1, 1},
                   0,
                   true,
                   Moment{1, 6},
                   Moment{7, 22}},
        StatusCase{"wholeDaysChain",
                   {{1, 0, 1440}, {2, 0, 1440}, {3, 0, 600}},
                   {1, 12},
                   0,
                   true,
                   Moment{3, 10},
                   Moment{1, 0, 0, 1}},
        StatusCase{"aGapOfOneMinuteSplitsRuns",
                   {{1, 600, 700}, {1, 701, 800}},
                   {1, 11},
                   0,
                   true,
                   Moment{1, 11, 40},
                   Moment{1, 11, 41}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScheduleStatus, WholeWeekRunsWithoutEnd) {
    std::vector<ScheduleBlock> blocks;
    // Seven whole days leave no gap, and the week wraps onto itself, so there is neither an end
    // nor a next start to give.
    for (int day = 1; day <= 7; ++day) {
        blocks.emplace_back(day, 0, 1440);
    }
    const QTimeZone zone = QTimeZone::utc();
    const ScheduleStatus status = scheduleStatus(Schedule(blocks), at(zone, 3, 12), zone);
    EXPECT_TRUE(status.active);
    EXPECT_EQ(status.runsUntil, std::nullopt);
    EXPECT_EQ(status.nextStart, std::nullopt);
}

TEST(ScheduleStatus, ProfileWithoutScheduleRunsAlwaysAndEmptyOneNever) {
    const QTimeZone zone = QTimeZone::utc();
    const std::int64_t now = at(zone, 2, 12);
    ProfileFields fields;
    fields.id = "p";
    EXPECT_EQ(scheduleStatus(Profile(fields), now, zone), (ScheduleStatus{true, std::nullopt, std::nullopt}));
    // A schedule that is set but has no blocks differs from one that is not set: the first never
    // runs, the second always does.
    fields.schedule = Schedule();
    EXPECT_EQ(scheduleStatus(Profile(fields), now, zone), ScheduleStatus{});
    fields.schedule = Schedule(workdays);
    // Tuesday 12:00 lies inside the workday block, so only the disabled flag can make the profile
    // inactive here.
    fields.enabled = false;
    EXPECT_EQ(scheduleStatus(Profile(fields), now, zone), ScheduleStatus{});
}

TEST(ScheduleStatus, FollowsLocalTimeAcrossAClockChange) {
    // Berlin moves from 02:00 to 03:00 on Sunday 2024-03-31: a run from Saturday 22:00 to Sunday 06:00 ends
    // at 06:00 local time, which is 04:00 UTC.
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    const std::int64_t saturdayNight = QDateTime(QDate(2024, 3, 30), QTime(23, 0), zone).toMSecsSinceEpoch();
    // Minute 360 means 06:00 on the clock, not six hours after midnight. Six elapsed hours would
    // end at 07:00 local time, 05:00 UTC, because the skipped hour lies in between.
    const ScheduleStatus status =
        scheduleStatus(Schedule({{6, 1320, 1440}, {7, 0, 360}}), saturdayNight, zone);
    EXPECT_TRUE(status.active);
    EXPECT_EQ(status.runsUntil,
              QDateTime(QDate(2024, 3, 31), QTime(4, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    // The coming midnight is still before the clock change, so Berlin is one hour ahead and 00:00
    // on 31 March is 23:00 UTC on the 30th.
    EXPECT_EQ(nextMidnight(saturdayNight, zone),
              QDateTime(QDate(2024, 3, 30), QTime(23, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

TEST(ScheduleStatus, WordsMomentsForMessages) {
    const QTimeZone zone = QTimeZone::utc();
    // A moment on the same day as now is given by its time alone; on another day the weekday and
    // date come first. Hours and minutes keep two digits, as in 07:05.
    EXPECT_EQ(momentText(at(zone, 1, 18, 30), at(zone, 1, 9), zone), "18:30");
    EXPECT_EQ(momentText(at(zone, 2, 7, 5), at(zone, 1, 9), zone), "Tue 4 Jun, 07:05");
}

} // namespace
} // namespace vesko::agent
