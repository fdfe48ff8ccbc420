#pragma once

#include "vesko_core/profiles.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <optional>
#include <set>

namespace vesko {

// Shared wording of times, days, schedules and domains. Times are 24-hour, ranges use an en dash.

// "{minutes}:{ss}", minutes not capped at 59; a negative duration reads "0:00".
QString countdown(std::chrono::milliseconds duration);
// "{hh}:{mm}"
QString clockTime(const QDateTime& time);
// The clock time when `moment` falls on the day of `now`, "tomorrow {hh}:{mm}" on the next day, else the
// weekday's name and the clock time ("Wed 07:30").
QString momentLabel(const QDateTime& moment, const QDateTime& now);
// "Mon" … "Sun" for the days 1 … 7; empty for any other number.
QString dayName(int day);
// A minute of the day as "{hh}:{mm}"; 1440 reads "00:00".
QString minutesLabel(int minutes);
// "{start}–{end}"
QString blockLabel(const ScheduleBlock& block);
// "Every day", "Weekdays", "Weekends", "No days" or the day names, e.g. "Mon, Wed, Fri".
QString daysLabel(const std::set<int>& days);
// One line for the week: "Never", "Weekdays, 09:00–17:00", "Weekends, all day", "Custom schedule", ...
QString scheduleLabel(const Schedule& schedule);
// "1 hour a week", "1.5 hours a week", ...
QString weeklyHoursLabel(const Schedule& schedule);
// `text` cut after `maximumCharacters` characters with "…" (never inside a surrogate pair), for text a
// peer chooses that would otherwise be laid out whole, however long.
QString boundedText(const QString& text, qsizetype maximumCharacters);
// The bare lower-case domain of what the user typed as a website ("https://www.Example.com:8/x" gives
// "example.com"), or none when it is not a domain name.
std::optional<QString> normalizeDomain(const QString& text);

} // namespace vesko
