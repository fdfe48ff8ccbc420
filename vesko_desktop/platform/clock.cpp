/*
 * Implements the clock on Qt's wall time, the standard steady clock and QTimer. Timers are handed
 * out as a thin wrapper that passes the QTimer's timeout on as its own signal.
 */
#include "clock.h"

#include <QTimer>

namespace vesko {

namespace {

class EventLoopTimer final : public ClockTimer {
public:
    explicit EventLoopTimer(QObject* parent)
        : ClockTimer(parent) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }

    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

SystemClock::SystemClock()
    : m_start(std::chrono::steady_clock::now()) {}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::int64_t SystemClock::nowMSecsSinceEpoch() const {
    return QDateTime::currentMSecsSinceEpoch();
}

std::chrono::milliseconds SystemClock::elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
}

std::unique_ptr<ClockTimer> SystemClock::createTimer(QObject* parent) {
    // The caller owns the timer even when a parent is given, so it must be destroyed before that
    // parent, which would otherwise delete it too.
    return std::make_unique<EventLoopTimer>(parent);
}

Clock& systemClock() {
    // Built on the first call, which is when its elapsed time starts counting.
    static SystemClock clock;
    return clock;
}

} // namespace vesko
