#pragma once

#include "vesko_core/profiles.h"

#include <QTimeZone>
#include <cstdint>
#include <optional>

namespace vesko::agent {

// Whether a profile is blocking at one moment, and when that changes.
struct ScheduleStatus {
    bool active = false;
    // When the profile next starts running after this moment; none when it never does (disabled, no
    // blocks, or running all the time).
    std::optional<std::int64_t> nextStart;
    // When the current run ends; none when inactive or running without end.
    std::optional<std::int64_t> runsUntil;

    bool operator==(const ScheduleStatus&) const = default;
};

// The live status of `profile` at `now` (milliseconds since the epoch) in local time of `zone`. Blocks
// that touch across midnight or across the week's end are one run.
ScheduleStatus scheduleStatus(const Profile& profile, std::int64_t now, const QTimeZone& zone);

// The same for a schedule alone: none means running all the time.
ScheduleStatus scheduleStatus(const std::optional<Schedule>& schedule, std::int64_t now,
                              const QTimeZone& zone);

// The next local midnight strictly after `now`.
std::int64_t nextMidnight(std::int64_t now, const QTimeZone& zone);

// The local date of `now` as "yyyy-MM-dd".
QString localDay(std::int64_t now, const QTimeZone& zone);

// A moment worded for a message: "18:30" on the day of `now`, otherwise "Tue 4 Jun, 18:30".
std::string momentText(std::int64_t moment, std::int64_t now, const QTimeZone& zone);

} // namespace vesko::agent
