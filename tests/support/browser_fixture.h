#pragma once

#include "tests/support/fake_platform.h"
#include "tests/support/reference_agent.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"

#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace vesko::testing {

// A browser entry of browsers.json; what is not given takes the agent's defaults.
inline Json simulated(const char* id, const char* name, Json fields = Json::object()) {
    Json entry = Json{{"id", id}, {"name", name}};
    for (const auto& [key, value] : fields.items()) {
        entry[key] = value;
    }
    return entry;
}

// A browser entry as the agent reports it in its state, for decisions that need no agent.
inline BrowserView browserView(Json entry) {
    return BrowserView(std::make_shared<const Json>(std::move(entry)), 0);
}

// The reference agent in a fresh data directory, a connected controller, and openers whose commands go
// to a fake runner (exit code 0 unless a test says otherwise) on Linux.
class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        runner.onRun = [this](const FakeCommandRunner::Command&) { return CommandResult{exitCode, {}}; };
        controller = std::make_unique<AgentController>(
            [paths = agent.paths()] { return AgentClient::connect(paths); }, std::chrono::milliseconds(20));
    }

    void connect(const Json& browsers) {
        agent.setBrowsers(browsers);
        ASSERT_TRUE(agent.start());
        controller->connectNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected() && controller->state(); }, 5000));
        ASSERT_TRUE(waitForBrowser(QString::fromStdString(browsers.at(0).at("id").get<std::string>()),
                                   [](const BrowserView&) { return true; }));
    }

    // Waits until the controller's state has the browser and it meets the condition.
    template <typename Condition>
    bool waitForBrowser(const QString& id, Condition condition, int ms = 5000) {
        return QTest::qWaitFor(
            [&] {
                if (!controller->state()) {
                    return false;
                }
                for (const BrowserView& browser : controller->state()->browsers()) {
                    if (browser.id() == id && condition(browser)) {
                        return true;
                    }
                }
                return false;
            },
            ms);
    }

    ReferenceAgent agent{QStringLiteral(VESKO_AGENT_BINARY)};
    FakeCommandRunner runner;
    MethodChannels channels;
    System system{runner, channels, DesktopOs::linuxDesktop,
                  GuideSites::from(QStringLiteral("vesko.example"), QStringLiteral("addons.example"))};
    int exitCode = 0;
    std::unique_ptr<AgentController> controller;
};

} // namespace vesko::testing
