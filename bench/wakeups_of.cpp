// wakeups_of PID [SECONDS]: prints the process's wake-ups per second (context switches of all its
// threads) over SECONDS, ten by default. For measuring how quietly a program idles.

#include "support/wakeups.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Usage: wakeups_of PID [SECONDS]\n");
        return 2;
    }
    const auto pid = static_cast<pid_t>(std::atoi(argv[1]));
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 10;
    const auto rate = vesko::bench::wakeupsPerSecond(pid, std::chrono::seconds(seconds));
    if (!rate) {
        std::fprintf(stderr, "wakeups_of: process %d is gone\n", static_cast<int>(pid));
        return 1;
    }
    std::printf("wakeups %d %.2f per second over %d s\n", static_cast<int>(pid), *rate, seconds);
    return 0;
}
