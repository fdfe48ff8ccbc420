/*
 * Opens the whole VeskoApp in a window, on a fake agent and a temporary data directory, and checks
 * the page it settles on, its theme mode and the files it leaves behind. SetUp brings up the agent
 * side first; a test then writes any saved files, calls open(), and waits for the home page by its
 * object name. Files must be written before open(), because the tests expect the root to act on
 * them at start.
 */
#include "tests/support/fake_agent_peer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/vesko_desktop/ui/kit_window.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/root.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::FakeAgentPeer;
using testing::KitWindow;
using testing::TempDataDir;

// The root in a window, on a controller whose fake agent answers every request with an empty state.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The peer and its automatic reply are in place before connectNow(), so the first request
        // already finds an answer.
        peer = std::make_unique<FakeAgentPeer>(QString::fromStdString(dir.paths().socket()));
        peer->autoReply =
            FakeAgentPeer::answeringWith(Json{{"now", 1767781800000}, {"profiles", Json::array()}});
        controller = std::make_unique<AgentController>(
            [paths = dir.paths()] { return AgentClient::connect(paths); }, 20ms);
        controller->connectNow();
    }

    // A failed ASSERT_TRUE here leaves only this helper, and the test itself goes on. The content
    // is on disk once the helper returns, because the QFile closes as it goes out of scope.
    void writeFile(const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A session that stays fresh for an hour, so restoring it needs no network.
    void writeSession() {
        DesktopAuthUser user{.uid = "uid-1",
                             .email = "ana@example.org",
                             .displayName = std::nullopt,
                             .idToken = "id-token",
                             .refreshToken = "refresh-token",
                             .expiresAt = QDateTime::currentDateTime().addSecs(3600)};
        writeFile("auth_session.json", QByteArray::fromStdString(user.toJson().dump()));
    }

    VeskoApp* open() {
        root = window.add(new VeskoApp({.controller = *controller,
                                        .paths = dir.paths(),
                                        .network = network,
                                        .runner = runner,
                                        .assets = assets,
                                        .channels = channels,
                                        .appearance = appearance,
                                        .clock = systemClock()}));
        window.resize(1040, 720);
        window.showActive();
        return root;
    }

    QString homeName() const { return root->home() != nullptr ? root->home()->objectName() : QString(); }

    // Polls while Qt events keep running, so asynchronous page changes can happen, and gives false
    // after 3000 ms. Call open() first: homeName() reads through root, which is null until then.
    bool waitForHome(const QString& name) {
        return QTest::qWaitFor([&] { return homeName() == name; }, 3000);
    }

    // Members are destroyed in reverse order, so window goes before the controller, network and
    // fakes handed to the root in open(), and dir goes last.
    TempDataDir dir;
    std::unique_ptr<FakeAgentPeer> peer;
    std::unique_ptr<AgentController> controller;
    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    testing::FakeAssetBundle assets;
    MethodChannels channels;
    testing::FakeSystemAppearance appearance;
    KitWindow window;
    VeskoApp* root = nullptr;
};

TEST_F(RootTest, FirstStartShowsSignInInLightWithoutWritingAnything) {
    open();
    EXPECT_TRUE(waitForHome("signInPage"));
    EXPECT_EQ(root->themeMode(), ThemeMode::light);
    EXPECT_FALSE(QFile::exists(dir.filePath("appearance")));
}

TEST_F(RootTest, TheAppearanceFileChoosesTheModeAtStart) {
    // The space and the newline around the word must not keep it from being recognised.
    writeFile("appearance", " dark\n");
    open();
    EXPECT_EQ(root->themeMode(), ThemeMode::dark);
    EXPECT_EQ(ThemeController::current()->brightness(), Brightness::dark);
}

TEST_F(RootTest, PickingAModeWritesItAndPickingTheSameOneWritesNothing) {
    open();
    // Light is already the mode when no file exists, so this call changes nothing and must not
    // create one.
    root->setThemeMode(ThemeMode::light);
    EXPECT_FALSE(QFile::exists(dir.filePath("appearance")));
    root->setThemeMode(ThemeMode::system);
    QFile file(dir.filePath("appearance"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("system"));
    EXPECT_EQ(root->themeMode(), ThemeMode::system);
}

TEST_F(RootTest, ASavedSessionOpensTheShellAndSigningOutReturnsToSignInOnTheSameConnection) {
    writeSession();
    open();
    ASSERT_TRUE(waitForHome("shell"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected(); }, 2000));
    // Taken only once connected, and later compared by address: a reconnect during sign-out would
    // show up as a different client or as a counted disconnection.
    const AgentClient* connection = controller->client();

    testing::runTask(root->auth()->signOut());
    EXPECT_TRUE(waitForHome("signInPage"));
    EXPECT_FALSE(QFile::exists(dir.filePath("auth_session.json")));
    EXPECT_EQ(controller->client(), connection) << "the agent connection is left alone";
    EXPECT_EQ(peer->disconnections(), 0);
}

} // namespace
} // namespace vesko
