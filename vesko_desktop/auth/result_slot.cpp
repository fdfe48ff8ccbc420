/*
 * Waits for an event under a time limit: when the timer runs out it notes whether the event had
 * already fired, then fires it to wake the waiter.
 */
#include "result_slot.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

namespace vesko {

QCoro::Task<bool> awaitWithin(OneShot& event, std::chrono::milliseconds limit) {
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timedOut, &event] {
        timedOut = !event.hasFired();
        event.fire();
    });
    timer.start(limit);
    co_await event;
    timer.stop();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return !timedOut;
}

} // namespace vesko
