/*
 * Races an event against a timer that fires the same event, so that a single await covers both
 * outcomes.
 */
#include "clock_wait.h"

#include "vesko_desktop/platform/clock.h"

#include <memory>
#include <qcoro/qcorotimer.h>

namespace vesko {

QCoro::Task<bool> awaitWithin(OneShot& event, std::chrono::milliseconds limit, Clock& clock) {
    bool timedOut = false;
    const std::unique_ptr<ClockTimer> timer = clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, [&timedOut, &event] {
        // Read before fire, since afterwards the event would count as fired either way.
        timedOut = !event.hasFired();
        event.fire();
    });
    timer->start(limit);
    co_await event;
    timer->stop();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return !timedOut;
}

} // namespace vesko
