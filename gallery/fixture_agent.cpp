/*
 * Runs a controller against a fake agent so that gallery pages have a real connection and a known
 * state. The constructor starts the agent and sets its answer; connect must follow before a page
 * can read that state.
 */
#include "fixture_agent.h"

#include "vesko_core/agent_client.h"

#include <QTest>

namespace vesko::gallery {

std::int64_t fixtureTime(int days, int hour, int minute) {
    // fixtureTime(1, 9, 0) is 9:00 local time on 8 January 2026.
    return QDateTime(kNow.date().addDays(days), QTime(hour, minute)).toMSecsSinceEpoch();
}

FixtureAgent::FixtureAgent(std::optional<Json> state, std::chrono::milliseconds retryInterval)
    : agent(std::make_unique<testing::FakeAgentPeer>(QString::fromStdString(dir->paths().socket())))
    , controller(std::make_unique<AgentController>(
          [paths = dir->paths()] { return AgentClient::connect(paths); }, retryInterval)) {
    if (state) {
        agent->autoReply = testing::FakeAgentPeer::answeringWith(std::move(*state));
    }
}

void FixtureAgent::connect() {
    controller->connectNow();
    // Waiting runs the event loop, which the connection needs to make progress. After three
    // seconds it only warns, and the state stays empty.
    if (!QTest::qWaitFor([&] { return controller->state().has_value(); }, 3000)) {
        qWarning("gallery: the fixture agent gave no state");
    }
}

} // namespace vesko::gallery
