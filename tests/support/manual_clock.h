#pragma once

#include "vesko_desktop/platform/clock.h"

#include <optional>
#include <vector>

namespace vesko::testing {

// A clock that stands still until the test moves it on. Its timers fire inside `advance`, in the
// order of their deadlines, each seeing the clock at its own deadline. The clock must outlive its
// timers.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 7), QTime(10, 30)));
    ~ManualClock() override;

    QDateTime now() const override;
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;

    void advance(std::chrono::milliseconds step);
    // When the earliest running timer fires, as elapsed time; none while no timer runs. Code that waits
    // on the clock from a coroutine starts its timer once it runs again in the event loop, so a test
    // waits for the deadline it expects before it moves the clock on.
    std::optional<std::chrono::milliseconds> nextDeadline() const;

private:
    class Timer;

    QDateTime m_start;
    std::chrono::milliseconds m_elapsed{0};
    std::vector<Timer*> m_timers;
};

} // namespace vesko::testing
