/*
 * Estimates how busy a process is by adding up its threads' context-switch counters from /proc,
 * then dividing the growth between two such sums by the time that passed.
 */
#include "wakeups.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vesko::bench {

std::optional<long long> contextSwitches(pid_t pid) {
    std::error_code error;
    std::filesystem::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
    if (error) {
        return std::nullopt;
    }
    long long total = 0;
    for (const auto& task : tasks) {
        // A thread that ended after the listing has no status file left to open, so it adds
        // nothing.
        std::ifstream status(task.path() / "status");
        std::string key;
        long long value = 0;
        while (status >> key) {
            if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                status >> value;
                total += value;
            }
        }
    }
    return total;
}

std::optional<double> wakeupsPerSecond(pid_t pid, std::chrono::milliseconds window) {
    const auto before = contextSwitches(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const auto after = contextSwitches(pid);
    // Measured rather than taken from `window`, since a sleep may overrun: 30 switches over 10 s
    // give 3.0.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!before || !after) {
        return std::nullopt;
    }
    return static_cast<double>(*after - *before) / elapsed.count();
}

} // namespace vesko::bench
