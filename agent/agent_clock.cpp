#include "agent_clock.h"

#include <QDateTime>

namespace vesko::agent {

// Pairs a live millisecond clock with the time zone read at the call.
AgentClock AgentClock::system() {
    return AgentClock{[] { return QDateTime::currentMSecsSinceEpoch(); }, QTimeZone::systemTimeZone()};
}

} // namespace vesko::agent
