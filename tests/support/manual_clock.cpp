/*
 * Simulates time as a start date plus an elapsed count that moves only in `advance`. Timers
 * register themselves with the clock and hold an absolute deadline in elapsed time. `advance`
 * steps from one deadline to the next and emits `timeout` directly, without the event loop.
 */
#include "manual_clock.h"

#include <algorithm>
#include <optional>

namespace vesko::testing {

class ManualClock::Timer final : public ClockTimer {
public:
    Timer(ManualClock& clock, QObject* parent)
        : ClockTimer(parent)
        , m_clock(&clock) {
        clock.m_timers.push_back(this);
    }
    ~Timer() override {
        if (m_clock != nullptr) {
            std::erase(m_clock->m_timers, this);
        }
    }

    // Starting a running timer replaces its deadline: started with 30 ms at elapsed 100, it is due
    // at 130. The clock must still exist here.
    void start(std::chrono::milliseconds interval) override { deadline = m_clock->m_elapsed + interval; }
    void stop() override { deadline.reset(); }
    bool isActive() const override { return deadline.has_value(); }

    std::optional<std::chrono::milliseconds> deadline;
    ManualClock* m_clock;
};

ManualClock::ManualClock(QDateTime start)
    : m_start(std::move(start)) {}

ManualClock::~ManualClock() {
    // Detaches the remaining timers, so their destructors do not reach into a list that is gone.
    for (Timer* timer : m_timers) {
        timer->m_clock = nullptr;
    }
}

QDateTime ManualClock::now() const {
    return m_start.addMSecs(m_elapsed.count());
}

std::unique_ptr<ClockTimer> ManualClock::createTimer(QObject* parent) {
    return std::make_unique<Timer>(*this, parent);
}

std::optional<std::chrono::milliseconds> ManualClock::nextDeadline() const {
    std::optional<std::chrono::milliseconds> next;
    for (const Timer* timer : m_timers) {
        if (timer->deadline && (!next || *timer->deadline < *next)) {
            next = timer->deadline;
        }
    }
    return next;
}

void ManualClock::advance(std::chrono::milliseconds step) {
    const auto target = m_elapsed + step;
    for (;;) {
        // A firing timer may start, stop or delete timers, so the next one is looked up afresh.
        Timer* next = nullptr;
        for (Timer* timer : m_timers) {
            // The strict comparison lets the timer created first win when two deadlines are equal.
            if (timer->deadline && *timer->deadline <= target &&
                (next == nullptr || *timer->deadline < *next->deadline)) {
                next = timer;
            }
        }
        if (next == nullptr) {
            break;
        }
        m_elapsed = *next->deadline;
        // Cleared before the signal, so a slot can start the timer again: with 30 ms restarts,
        // `advance` by 100 ms from zero fires at 30, 60 and 90 and ends at 100.
        next->deadline.reset();
        emit next->timeout();
    }
    m_elapsed = target;
}

} // namespace vesko::testing
