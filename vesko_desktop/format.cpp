/*
 * Turns times, weekly schedules and typed website addresses into the short strings the screens
 * show, without keeping any state. Times of day are counted in minutes from midnight and days run
 * from 1 for Monday to 7 for Sunday. A schedule is first flattened into ranges that may cross
 * midnight, which are then grouped by their times so that one line can describe the week. Domain
 * input is cut down step by step and checked at the end.
 */
#include "format.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace vesko {

namespace {

const QString enDash = QStringLiteral("\u2013");

// Pads to at least two digits and does not cut longer numbers: 5 gives "05", 125 stays "125".
QString two(long long n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString rangeLabel(int start, int end) {
    return minutesLabel(start) + enDash + minutesLabel(end);
}

// A range of a day; end < start means it runs past midnight into the next day.
struct Range {
    int day;
    int start;
    int end;
};

// The schedule's ranges with each evening block joined to the morning block that continues it.
std::vector<Range> ranges(const Schedule& schedule) {
    const auto& blocks = schedule.blocks();
    std::vector<std::optional<std::size_t>> continuation(blocks.size());
    std::vector<bool> continues(blocks.size(), false);
    // Pairs a block that ends at midnight with one that starts at midnight the next day. Monday
    // 1320 to 1440 and Tuesday 0 to 420 become one Monday range from 1320 to 420, read as
    // 22:00–07:00. Full-day blocks are kept out on both sides, so they stay "all day" and no chain
    // over several days can form.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const ScheduleBlock& evening = blocks[i];
        if (evening.end() != minutesPerDay || evening.start() == 0) {
            continue;
        }
        const int next = nextDay(evening.day());
        for (std::size_t j = 0; j < blocks.size(); ++j) {
            const ScheduleBlock& morning = blocks[j];
            if (morning.day() == next && morning.start() == 0 && morning.end() < minutesPerDay) {
                continuation[i] = j;
                continues[j] = true;
                break;
            }
        }
    }
    std::vector<Range> result;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // The minutes of this block are already part of the evening's range, so listing it again
        // would count it twice.
        if (continues[i]) {
            continue;
        }
        const ScheduleBlock& block = blocks[i];
        result.push_back(
            {block.day(), block.start(), continuation[i] ? blocks[*continuation[i]].end() : block.end()});
    }
    return result;
}

// Expresses the moment in the reference's own kind of time, so that dates and clock times taken
// from both can be compared.
QDateTime inZoneOf(const QDateTime& moment, const QDateTime& reference) {
    switch (reference.timeSpec()) {
    case Qt::UTC:
        return moment.toUTC();
    case Qt::OffsetFromUTC:
        return moment.toOffsetFromUtc(reference.offsetFromUtc());
    case Qt::TimeZone:
        return moment.toTimeZone(reference.timeZone());
    case Qt::LocalTime:
        break;
    }
    return moment.toLocalTime();
}

} // namespace

QString dayName(int day) {
    static const std::array<const char*, 7> names{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return day >= 1 && day <= 7 ? QString::fromLatin1(names[static_cast<std::size_t>(day - 1)]) : QString();
}

QString countdown(std::chrono::milliseconds duration) {
    // Part seconds are dropped, not rounded: 59,999 ms reads "0:59" and 125,000 ms reads "2:05".
    const long long seconds =
        duration.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    return QString::number(seconds / 60) + QLatin1Char(':') + two(seconds % 60);
}

QString clockTime(const QDateTime& time) {
    const QTime t = time.time();
    return two(t.hour()) + QLatin1Char(':') + two(t.minute());
}

QString momentLabel(const QDateTime& moment, const QDateTime& now) {
    // Calendar days in now's zone, so that a day of 23 or 25 hours still counts as one.
    const QDateTime local = inZoneOf(moment, now);
    // A moment on an earlier day gives a negative number and so gets the weekday form too.
    const qint64 days = now.date().daysTo(local.date());
    if (days == 0) {
        return clockTime(local);
    }
    if (days == 1) {
        return QStringLiteral("tomorrow ") + clockTime(local);
    }
    return dayName(local.date().dayOfWeek()) + QLatin1Char(' ') + clockTime(local);
}

QString minutesLabel(int minutes) {
    // The modulo turns 1440, the end of a day, into hour 0, while 1439 stays 23:59.
    return two((minutes / 60) % 24) + QLatin1Char(':') + two(minutes % 60);
}

QString blockLabel(const ScheduleBlock& block) {
    return rangeLabel(block.start(), block.end());
}

QString daysLabel(const std::set<int>& days) {
    if (days.size() == 7) {
        return QStringLiteral("Every day");
    }
    // The set is sorted, so with days from 1 up, five of them with the largest below 6 can be
    // nothing but Monday to Friday. In the same way, two days starting at 6 are Saturday and
    // Sunday.
    if (days.size() == 5 && *days.rbegin() < 6) {
        return QStringLiteral("Weekdays");
    }
    if (days.size() == 2 && *days.begin() == 6) {
        return QStringLiteral("Weekends");
    }
    if (days.empty()) {
        return QStringLiteral("No days");
    }
    QStringList names;
    for (const int day : days) {
        names.append(dayName(day));
    }
    return names.join(QStringLiteral(", "));
}

QString scheduleLabel(const Schedule& schedule) {
    if (schedule.isEmpty()) {
        return QStringLiteral("Never");
    }
    struct Pair {
        int start;
        int end;
        std::set<int> days;
    };
    std::vector<Pair> pairs;
    for (const Range& range : ranges(schedule)) {
        // Collects the days that share the same start and end: 540 to 1020 on Monday to Friday
        // ends up as one pair with five days.
        auto it = std::find_if(pairs.begin(), pairs.end(),
                               [&](const Pair& p) { return p.start == range.start && p.end == range.end; });
        if (it == pairs.end()) {
            pairs.push_back({range.start, range.end, {range.day}});
        } else {
            it->days.insert(range.day);
        }
    }
    // One line can name one set of days and at most two times, such as "Weekdays, 09:00–12:00 and
    // 13:00–17:00". Anything else is custom. The front pair exists here, because a schedule with
    // blocks leaves at least one range: an evening block is not itself a continuation.
    if (pairs.size() > 2 || std::any_of(pairs.begin(), pairs.end(),
                                        [&](const Pair& p) { return p.days != pairs.front().days; })) {
        return QStringLiteral("Custom schedule");
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.start < b.start; });
    QStringList labels;
    for (const Pair& p : pairs) {
        labels.append(p.start == 0 && p.end == minutesPerDay ? QStringLiteral("all day")
                                                             : rangeLabel(p.start, p.end));
    }
    return daysLabel(pairs.front().days) + QStringLiteral(", ") + labels.join(QStringLiteral(" and "));
}

QString weeklyHoursLabel(const Schedule& schedule) {
    const int minutes = schedule.totalMinutes();
    // Whole hours show no decimal: 120 minutes gives "2", 90 gives "1.5" and 100 gives "1.7".
    const QString number =
        minutes % 60 == 0 ? QString::number(minutes / 60) : QString::number(minutes / 60.0, 'f', 1);
    return number + (minutes == 60 ? QStringLiteral(" hour a week") : QStringLiteral(" hours a week"));
}

std::optional<QString> normalizeDomain(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*://"));
    static const QRegularExpression pathStart(QStringLiteral("[/?#]"));
    static const QRegularExpression domain(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+(?:[a-z]{2,63}|xn--[a-z0-9-]{1,59})")));

    QString host = text.trimmed().toLower();
    if (const auto match = scheme.match(host); match.hasMatch()) {
        host.remove(0, match.capturedLength());
    }
    if (const auto match = pathStart.match(host); match.hasMatch()) {
        host.truncate(match.capturedStart());
    }
    if (const auto colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
        host.truncate(colon);
    }
    if (host.startsWith(QLatin1String("www."))) {
        host.remove(0, 4);
    }
    if (host.endsWith(QLatin1Char('.'))) {
        host.chop(1);
    }
    if (!domain.match(host).hasMatch()) {
        return std::nullopt;
    }
    return host;
}

QString boundedText(const QString& text, qsizetype maximumCharacters) {
    if (text.size() <= maximumCharacters) {
        return text;
    }
    // Lengths count UTF-16 units, and the ellipsis comes on top of the maximum. With a maximum of
    // 3, two letters and an emoji take four units; the cut would split the emoji, so the result is
    // the two letters and "…".
    qsizetype end = maximumCharacters;
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.first(end) + QChar(0x2026);
}

} // namespace vesko
