#pragma once

#include <chrono>
#include <optional>
#include <sys/types.h>

namespace vesko::bench {

// Context switches of every thread of a process so far, voluntary and not, as the kernel counts them in
// /proc/PID/task/*/status; none when the process is gone.
std::optional<long long> contextSwitches(pid_t pid);

// A process's wake-ups per second over `window` (at least ten seconds gives a steady figure for an idle
// process); none when the process ended meanwhile.
std::optional<double> wakeupsPerSecond(pid_t pid, std::chrono::milliseconds window);

} // namespace vesko::bench
