#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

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

// Runs the application's event loop until the code under test ends it, and returns the loop's exit code:
// -1 when the loop still ran after `timeoutMs` and was ended here. The limit goes with the call, so no
// pending exit is left to end a later test's loop.
inline int execWithin(int timeoutMs) {
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    limit.start(timeoutMs);
    return QCoreApplication::exec();
}

} // namespace vesko::testing
