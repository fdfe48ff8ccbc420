#pragma once

#include "tests/support/fake_agent_peer.h"
#include "tests/support/kit_window.h"
#include "tests/support/temp_dir.h"
#include "vesko_core/agent_client.h"
#include "vesko_desktop/agent/agent_controller.h"

#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace vesko::testing {

// A controller on the scriptable fake agent in a temporary data directory. The agent answers as the
// test sets its `autoReply`; the controller reaches it while `agentReachable` holds, retrying every
// 20 ms.
class ConnectedAgent : public ::testing::Test {
protected:
    // Connects and waits for the first state.
    void connect() {
        controller->connectNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().has_value(); }, 2000));
    }

    TempDataDir dir;
    std::unique_ptr<FakeAgentPeer> peer =
        std::make_unique<FakeAgentPeer>(QString::fromStdString(dir.paths().socket()));
    bool agentReachable = true;
    std::unique_ptr<AgentController> controller = std::make_unique<AgentController>(
        [this, paths = dir.paths()]() -> QCoro::Task<std::unique_ptr<AgentClient>> {
            if (!agentReachable) {
                throw std::runtime_error("no agent");
            }
            return AgentClient::connect(paths);
        },
        std::chrono::milliseconds(20));
};

// A connected controller and a shown window for the screen under test. The screens in the window go
// when the test ends, before anything they use.
class ConnectedScreen : public ConnectedAgent {
protected:
    void TearDown() override {
        for (QWidget* screen : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete screen;
        }
    }

    KitWindow window;
};

} // namespace vesko::testing
