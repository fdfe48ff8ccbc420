#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <memory>

namespace vesko {

// A one-shot timer of a clock: emits `timeout` once its interval has passed on that clock, unless
// stopped first. Starting it again restarts the interval.
class ClockTimer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// Where services read the time and get their timers, so that tests can move time on by hand instead
// of sleeping. Wall time can jump (the user sets the system clock); elapsed time and timers never do.
class Clock {
public:
    virtual ~Clock() = default;

    // The local wall-clock time now.
    virtual QDateTime now() const = 0;
    // The same in milliseconds since the epoch, without a local time to work out.
    virtual std::int64_t nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // Monotonic time since the clock started, for measuring durations.
    virtual std::chrono::milliseconds elapsed() const = 0;
    // A stopped timer on this clock.
    virtual std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) = 0;
};

// The system's wall clock, its monotonic clock and the event loop's timers.
class SystemClock final : public Clock {
public:
    SystemClock();

    QDateTime now() const override;
    std::int64_t nowMSecsSinceEpoch() const override;
    std::chrono::milliseconds elapsed() const override;
    std::unique_ptr<ClockTimer> createTimer(QObject* parent = nullptr) override;

private:
    std::chrono::steady_clock::time_point m_start;
};

// The process's one system clock.
Clock& systemClock();

} // namespace vesko
