#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace vesko::testing {

// Runs the event loop until `condition` holds; false when it still does not after `timeoutMs`. For the
// support code that must not depend on a test framework.
template <typename Condition>
bool waitUntil(Condition condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace vesko::testing
