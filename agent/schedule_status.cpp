#include "schedule_status.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace vesko::agent {

namespace {

constexpr int minutesPerWeek = 7 * minutesPerDay;

// A run in minutes of the week from Monday 00:00; `end` may pass the week's end when a run continues
// from Sunday into Monday.
struct Run {
    int start;
    int end;
};

// The schedule's blocks joined into runs: touching blocks of consecutive days merge, and so do Sunday's
// last block and Monday's first. Blocks arrive in normal form (sorted, merged within a day).
std::vector<Run> weeklyRuns(const Schedule& schedule) {
    std::vector<Run> runs;
    for (const ScheduleBlock& block : schedule.blocks()) {
        const int start = (block.day() - 1) * minutesPerDay + block.start();
        const int end = (block.day() - 1) * minutesPerDay + block.end();
        if (!runs.empty() && runs.back().end >= start) {
            runs.back().end = std::max(runs.back().end, end);
        } else {
            runs.push_back({start, end});
        }
    }
    if (runs.size() > 1 && runs.front().start == 0 && runs.back().end == minutesPerWeek) {
        runs.back().end += runs.front().end;
        runs.erase(runs.begin());
    }
    return runs;
}

ScheduleStatus runningWithoutEnd() {
    ScheduleStatus status;
    status.active = true;
    return status;
}

QDateTime localTime(std::int64_t moment, const QTimeZone& zone) {
    return QDateTime::fromMSecsSinceEpoch(moment, zone);
}

// The moment `minutes` after the start of local `date`, counted in whole local days and minutes so that
// a run ending at 1440 ends at the next local midnight, whatever the clock changes in between.
std::int64_t momentAt(const QDate& date, int minutes, const QTimeZone& zone) {
    const QDate day = date.addDays(minutes / minutesPerDay);
    const int minute = minutes % minutesPerDay;
    return QDateTime(day, QTime(minute / 60, minute % 60), zone).toMSecsSinceEpoch();
}

} // namespace

ScheduleStatus scheduleStatus(const Profile& profile, std::int64_t now, const QTimeZone& zone) {
    if (!profile.enabled()) {
        return {};
    }
    return scheduleStatus(profile.schedule(), now, zone);
}

ScheduleStatus scheduleStatus(const std::optional<Schedule>& schedule, std::int64_t now,
                              const QTimeZone& zone) {
    if (!schedule) {
        return runningWithoutEnd();
    }
    const std::vector<Run> runs = weeklyRuns(*schedule);
    if (runs.empty()) {
        return {};
    }
    if (runs.size() == 1 && runs.front().end - runs.front().start >= minutesPerWeek) {
        return runningWithoutEnd();
    }

    const QDateTime local = localTime(now, zone);
    const QDate today = local.date();
    const int minuteOfDay = local.time().hour() * 60 + local.time().minute();
    // Minutes of the week are counted from the Monday of this week; `week` is "now" among them.
    const int week = (today.dayOfWeek() - 1) * minutesPerDay + minuteOfDay;
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));

    ScheduleStatus status;
    int nextStart = -1;
    for (const Run& run : runs) {
        // A run that wraps into next week also covers the start of this week.
        for (const int shift : {-minutesPerWeek, 0}) {
            if (run.start + shift <= week && week < run.end + shift) {
                status.active = true;
                status.runsUntil = momentAt(monday, run.end + shift, zone);
            }
        }
        const int start = run.start > week ? run.start : run.start + minutesPerWeek;
        if (nextStart < 0 || start < nextStart) {
            nextStart = start;
        }
    }
    status.nextStart = momentAt(monday, nextStart, zone);
    return status;
}

std::int64_t nextMidnight(std::int64_t now, const QTimeZone& zone) {
    const QDate tomorrow = localTime(now, zone).date().addDays(1);
    return QDateTime(tomorrow, QTime(0, 0), zone).toMSecsSinceEpoch();
}

QString localDay(std::int64_t now, const QTimeZone& zone) {
    return localTime(now, zone).date().toString(Qt::ISODate);
}

std::string momentText(std::int64_t moment, std::int64_t now, const QTimeZone& zone) {
    const QDateTime when = localTime(moment, zone);
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    if (when.date() == localTime(now, zone).date()) {
        return english.toString(when, QStringLiteral("HH:mm")).toStdString();
    }
    return english.toString(when, QStringLiteral("ddd d MMM, HH:mm")).toStdString();
}

} // namespace vesko::agent
