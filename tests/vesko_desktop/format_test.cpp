#include "vesko_desktop/format.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace vesko {
namespace {

using namespace std::chrono_literals;

TEST(FormatTest, CountdownAndClockTexts) {
    EXPECT_EQ(countdown(125s), "2:05");
    EXPECT_EQ(countdown(1h), "60:00");
    EXPECT_EQ(countdown(59999ms), "0:59");
    EXPECT_EQ(countdown(0ms), "0:00");
    EXPECT_EQ(countdown(-1ms), "0:00");
    EXPECT_EQ(countdown(-5min), "0:00");

    EXPECT_EQ(minutesLabel(0), "00:00");
    EXPECT_EQ(minutesLabel(1440), "00:00");
    EXPECT_EQ(minutesLabel(545), "09:05");
    EXPECT_EQ(minutesLabel(1439), "23:59");
    EXPECT_EQ(blockLabel(ScheduleBlock(1, 540, 1020)), "09:00\u201317:00");
    EXPECT_EQ(blockLabel(ScheduleBlock(3, 1320, 1440)), "22:00\u201300:00");

    EXPECT_EQ(clockTime(QDateTime(QDate(2024, 1, 15), QTime(7, 5))), "07:05");
    EXPECT_EQ(clockTime(QDateTime(QDate(2024, 1, 15), QTime(23, 59, 59))), "23:59");
}

TEST(FormatTest, MomentLabelIsRelativeToNowsDay) {
    const QDateTime now(QDate(2024, 1, 15), QTime(10, 0)); // a Monday
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 15), QTime(18, 30)), now), "18:30");
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 15), QTime(0, 0)), now), "00:00");
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 16), QTime(7, 30)), now), "tomorrow 07:30");
    // Less than a day ahead but on the next calendar day.
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 16), QTime(0, 5)), now), "tomorrow 00:05");
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 17), QTime(7, 30)), now), "Wed 07:30");
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 14), QTime(23, 0)), now), "Sun 23:00");
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 1, 22), QTime(7, 30)), now), "Mon 07:30");
}

TEST(FormatTest, MomentLabelCountsCalendarDaysInNowsZone) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // The clocks go forward on 31 March, so that day has only 23 hours.
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 0), berlin);
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 4, 1), QTime(7, 30), berlin), now), "tomorrow 07:30");
    // A moment given in another zone is worded in now's zone.
    EXPECT_EQ(momentLabel(QDateTime(QDate(2024, 3, 31), QTime(22, 30), QTimeZone::utc()), now),
              "tomorrow 00:30");
}

TEST(FormatTest, DaysLabel) {
    EXPECT_EQ(daysLabel({1, 2, 3, 4, 5, 6, 7}), "Every day");
    EXPECT_EQ(daysLabel({5, 4, 3, 2, 1}), "Weekdays");
    EXPECT_EQ(daysLabel({6, 7}), "Weekends");
    EXPECT_EQ(daysLabel({}), "No days");
    EXPECT_EQ(daysLabel({1, 3, 5}), "Mon, Wed, Fri");
    EXPECT_EQ(daysLabel({2, 3, 4, 5, 6}), "Tue, Wed, Thu, Fri, Sat");
    EXPECT_EQ(daysLabel({5, 6}), "Fri, Sat");
    EXPECT_EQ(daysLabel({7}), "Sun");
}

std::vector<ScheduleBlock> everyDay(int start, int end) {
    std::vector<ScheduleBlock> blocks;
    for (int day = 1; day <= 7; ++day) {
        blocks.emplace_back(day, start, end);
    }
    return blocks;
}

Schedule joined(std::vector<ScheduleBlock> a, const std::vector<ScheduleBlock>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return Schedule(std::move(a));
}

struct LabelCase {
    std::string name;
    Schedule schedule;
    QString expected;
};

void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.name;
}

class ScheduleLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ScheduleLabelTest, Words) {
    EXPECT_EQ(scheduleLabel(GetParam().schedule), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleLabelTest,
    ::testing::Values(
        LabelCase{"Never", Schedule(), "Never"},
        LabelCase{"Weekdays", Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020), "Weekdays, 09:00\u201317:00"},
        LabelCase{"EveryNight", Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1320, 420),
                  "Every day, 22:00\u201307:00"},
        LabelCase{"SundayNightIntoMonday", Schedule::weekly({7}, 1320, 420), "Sun, 22:00\u201307:00"},
        LabelCase{"TwoRangesEveryDay", joined(everyDay(360, 480), everyDay(1200, 1320)),
                  "Every day, 06:00\u201308:00 and 20:00\u201322:00"},
        LabelCase{
            "ExtraSaturdayBlockIsCustom",
            joined(Schedule::weekly({1, 2, 3, 4, 5}, 360, 480).blocks(),
                   joined(Schedule::weekly({1, 2, 3, 4, 5}, 1200, 1320).blocks(), {{6, 600, 700}}).blocks()),
            "Custom schedule"},
        LabelCase{"ThreeRangesIsCustom",
                  joined(everyDay(60, 120), joined(everyDay(360, 480), everyDay(1200, 1320)).blocks()),
                  "Custom schedule"},
        LabelCase{"WholeWeekend", Schedule::weekly({6, 7}, 0, 0), "Weekends, all day"},
        LabelCase{"MorningWithoutEvening", Schedule({{1, 0, 420}}), "Mon, 00:00\u201307:00"},
        // A whole next day does not continue the evening, so the two are separate ranges.
        LabelCase{"EveningBeforeWholeDay", Schedule({{1, 1320, 1440}, {2, 0, 1440}}), "Custom schedule"},
        LabelCase{"EveningAndNightOnSameDays",
                  joined(everyDay(600, 660), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1320, 420).blocks()),
                  "Every day, 10:00\u201311:00 and 22:00\u201307:00"}),
    [](const auto& info) { return info.param.name; });

TEST(FormatTest, WeeklyHoursLabel) {
    EXPECT_EQ(weeklyHoursLabel(Schedule({{1, 0, 60}})), "1 hour a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule({{1, 0, 60}, {2, 0, 30}})), "1.5 hours a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule()), "0 hours a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule({{1, 0, 1}})), "0.0 hours a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule({{1, 0, 120}})), "2 hours a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020)), "40 hours a week");
    EXPECT_EQ(weeklyHoursLabel(Schedule({{1, 0, 100}})), "1.7 hours a week");
}

struct DomainCase {
    QString input;
    std::optional<QString> expected;
};

void PrintTo(const DomainCase& c, std::ostream* out) {
    *out << '"' << c.input.toStdString() << '"';
}

class NormalizeDomainTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(NormalizeDomainTest, Normalises) {
    EXPECT_EQ(normalizeDomain(GetParam().input), GetParam().expected) << GetParam().input.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, NormalizeDomainTest,
    ::testing::Values(DomainCase{"  HTTPS://www.Example.COM:8080/path?q=1#top \n", "example.com"},
                      DomainCase{"example.com.", "example.com"}, DomainCase{"example.com?x=1", "example.com"},
                      DomainCase{"example.com#frag", "example.com"},
                      DomainCase{"git+ssh://news.example.org/x", "news.example.org"},
                      DomainCase{"www.www.example.com", "www.example.com"},
                      DomainCase{"sub-1.example.co.uk", "sub-1.example.co.uk"},
                      DomainCase{"example.xn--p1ai", "example.xn--p1ai"}, DomainCase{"a.io", "a.io"}));

INSTANTIATE_TEST_SUITE_P(
    Refused, NormalizeDomainTest,
    ::testing::Values(DomainCase{"localhost", std::nullopt}, DomainCase{"", std::nullopt},
                      DomainCase{"   ", std::nullopt}, DomainCase{"exa mple.com", std::nullopt},
                      DomainCase{"exa_mple.com", std::nullopt}, DomainCase{"ex!ample.com", std::nullopt},
                      DomainCase{"ex\u00e4mple.com", std::nullopt}, DomainCase{"-example.com", std::nullopt},
                      DomainCase{"example-.com", std::nullopt}, DomainCase{"example.c", std::nullopt},
                      DomainCase{"example.com..", std::nullopt}, DomainCase{"1.2.3.4", std::nullopt},
                      DomainCase{"https://", std::nullopt}, DomainCase{"www.", std::nullopt},
                      DomainCase{"example.com\nevil", std::nullopt},
                      DomainCase{QString(64, QLatin1Char('a')) + ".com", std::nullopt}));

} // namespace
} // namespace vesko
