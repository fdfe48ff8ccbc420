#pragma once

#include "vesko_core/one_shot.h"

#include <chrono>
#include <qcoro/qcorotask.h>

namespace vesko {

class Clock;

// Fires `event` when `limit` passes first on `clock`, then waits for it. True when the event came in time.
// The waiter always resumes from the event loop, never inside the code that fired the event, so that code can
// finish (an HTTP handler sends its answer) before the waiter closes anything.
QCoro::Task<bool> awaitWithin(OneShot& event, std::chrono::milliseconds limit, Clock& clock);

} // namespace vesko
