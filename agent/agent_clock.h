#pragma once

#include <QTimeZone>
#include <cstdint>
#include <functional>

namespace vesko::agent {

// The agent's sense of time: milliseconds since the epoch and the local time zone that schedules,
// midnight and the wording of times follow. Tests replace both.
struct AgentClock {
    std::function<std::int64_t()> now;
    QTimeZone zone;

    static AgentClock system();
};

} // namespace vesko::agent
