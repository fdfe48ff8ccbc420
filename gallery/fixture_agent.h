#pragma once

#include "tests/support/fake_agent_peer.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/json.h"
#include "vesko_desktop/agent/agent_controller.h"

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace vesko::gallery {

// Wednesday 7 January 2026, 10:30 local time: the fixture documents' "now".
inline const QDateTime kNow(QDate(2026, 1, 7), QTime(10, 30));

// `hour:minute` local time, `days` after the fixtures' day, in milliseconds since the epoch.
std::int64_t fixtureTime(int days, int hour, int minute);

// A controller on a fake agent in a temporary data directory. The agent answers the hello and every
// request with `state`; without one it accepts the connection and stays silent.
struct FixtureAgent {
    FixtureAgent(std::optional<Json> state, std::chrono::milliseconds retryInterval);

    // Connects and waits for the first state.
    void connect();

    std::unique_ptr<testing::TempDataDir> dir = std::make_unique<testing::TempDataDir>();
    std::unique_ptr<testing::FakeAgentPeer> agent;
    std::unique_ptr<AgentController> controller;
};

} // namespace vesko::gallery
