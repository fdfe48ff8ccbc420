#include "tests/support/fake_agent_peer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/main.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/platform/user_service.h"
#include "vesko_desktop/root.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeAgentPeer;

// The platform of a development run in a temporary data directory, with an agent executable already
// installed there (the build has no agent asset) and a fake agent listening on its socket.
class DesktopAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.variables["HOME"] = home.path();
        environment.variables["VESKO_DATA_DIR"] = data.path();
        QDir().mkpath(data.filePath("bin"));
        QFile executable(QString::fromStdString(data.paths().agentExecutable()));
        ASSERT_TRUE(executable.open(QIODevice::WriteOnly));
        peer = std::make_unique<FakeAgentPeer>(QString::fromStdString(data.paths().socket()));
        peer->autoReply =
            FakeAgentPeer::answeringWith(Json{{"now", 1767781800000}, {"profiles", Json::array()}});
    }

    PlatformServices platform() {
        return {environment, runner, assets, *userService, channels, plugins, appearance, clock};
    }

    testing::TempDataDir data;
    testing::TempDataDir home;
    testing::FakeEnvironment environment;
    testing::FakeCommandRunner runner;
    testing::FakeAssetBundle assets;
    std::unique_ptr<UserServiceManager> userService = makeUserServiceManager(runner, environment);
    MethodChannels channels;
    PluginRegistry plugins;
    testing::FakeSystemAppearance appearance;
    testing::ManualClock clock;
    std::unique_ptr<FakeAgentPeer> peer;
    QMainWindow window;
};

TEST_F(DesktopAppTest, StartsTheFirstConnectionAndPutsTheRootInTheWindow) {
    const auto app = runDesktopApp(platform(), window);
    EXPECT_EQ(app->paths().dataDir, data.path().toStdString());
    ASSERT_NE(app->root(), nullptr);
    EXPECT_EQ(window.centralWidget(), app->root());
    EXPECT_NE(qobject_cast<VeskoApp*>(app->root()), nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return app->controller().state().has_value(); }, 2000));
    // A development run neither registers the browsers nor reaches for the service manager.
    EXPECT_EQ(runner.commandLines(), QStringList());
    ASSERT_TRUE(peer->waitForReceived(2));
    EXPECT_EQ(peer->received()[1]["method"], "getState");
}

// A root whose screens still use the controller when they go.
class RootReadingTheController : public QWidget {
public:
    RootReadingTheController(AgentController& controller, QStringList& log)
        : m_controller(controller)
        , m_log(log) {}
    ~RootReadingTheController() override {
        m_log.append(m_controller.isConnected() ? "root gone, controller connected" : "root gone");
    }

private:
    AgentController& m_controller;
    QStringList& m_log;
};

TEST_F(DesktopAppTest, DeletesTheRootBeforeTheServicesItUses) {
    QStringList log;
    auto app = runDesktopApp(platform(), window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->controller().isConnected(); }, 2000));
    QObject::connect(&app->controller(), &QObject::destroyed, [&] { log.append("controller gone"); });
    QPointer<QWidget> firstRoot = app->root();
    app->setRoot(new RootReadingTheController(app->controller(), log));
    EXPECT_TRUE(firstRoot.isNull()) << "the root it replaced";

    app.reset();
    EXPECT_EQ(log, QStringList({"root gone, controller connected", "controller gone"}));
    EXPECT_EQ(window.centralWidget(), nullptr);
}

TEST(PluginRegistryTest, HoldsOnePluginOfEachKind) {
    struct AnalyticsClient {
        QString name;
    };
    PluginRegistry registry;
    EXPECT_EQ(registry.find<PackageInfo>(), nullptr);
    registry.add(std::make_unique<PackageInfo>(PackageInfo{"1.2.3", 7}));
    registry.add(std::make_unique<AnalyticsClient>(AnalyticsClient{"first"}));
    registry.add(std::make_unique<AnalyticsClient>(AnalyticsClient{"second"}));

    ASSERT_NE(registry.find<PackageInfo>(), nullptr);
    EXPECT_EQ(registry.find<PackageInfo>()->buildNumber, 7);
    ASSERT_NE(registry.find<AnalyticsClient>(), nullptr);
    EXPECT_EQ(registry.find<AnalyticsClient>()->name, "second") << "a later one replaces the earlier";
}

} // namespace
} // namespace vesko
