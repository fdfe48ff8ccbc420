/*
 * Runs the app's root widget in a window, with fakes around it for the agent, commands, assets,
 * appearance and web services, and checks which screen it shows and what it writes to the data
 * directory. A test first puts files such as the saved session or the appearance choice in place,
 * then calls open(), then waits for a screen by its object name, because the root changes screens
 * while the event loop runs. Update and analytics services are handed to open() by the tests that
 * need them and must stay alive as long as the root uses them.
 */
#include "tests/support/connected_screen.h"
#include "tests/support/fake_agent_peer.h"
#include "tests/support/fake_analytics_collector.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/files.h"
#include "tests/support/run_task.h"
#include "tests/support/update_fixture.h"
#include "tests/support/wait_until.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/analytics.h"
#include "vesko_desktop/analytics/capture_client.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/root.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_field.h"
#include "vesko_desktop/updates/app_update_row.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/required_update_screen.h"
#include "vesko_desktop/updates/update_banner.h"
#include "vesko_desktop/updates/update_layer.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeAgentPeer;

// The root in a window, on a controller whose fake agent answers every request with an empty state.
class RootTest : public testing::ConnectedScreen {
protected:
    void SetUp() override {
        // Set before connectNow(), so that the first request already finds an answer.
        peer->autoReply =
            FakeAgentPeer::answeringWith(Json{{"now", 1767781800000}, {"profiles", Json::array()}});
        controller->connectNow();
    }

    // Names are relative to the test's data directory. This method hides the helper of the same
    // name, so the call inside has to be qualified.
    void writeFile(const QString& name, const QByteArray& content) {
        testing::writeFile(dir.filePath(name), content);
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

    // Files the root reads at start must be written before this call. Null for updates or
    // analytics means a run without that service. The running build is 41, the number the update
    // test sets its minimum build against.
    VeskoApp* open(DesktopUpdates* updates = nullptr, DesktopAnalytics* analytics = nullptr) {
        root = window.add(new VeskoApp({.controller = *controller,
                                        .paths = dir.paths(),
                                        .network = network,
                                        .runner = runner,
                                        .assets = assets,
                                        .channels = channels,
                                        .appearance = appearance,
                                        .clock = systemClock(),
                                        .updates = updates,
                                        .package = PackageInfo{"1.3.0", 41},
                                        .analytics = analytics}));
        window.resize(1040, 720);
        window.showActive();
        return root;
    }

    // Empty while the root has no screen yet, so waiting code can poll this from the start without
    // meeting a null pointer.
    QString homeName() const { return root->home() != nullptr ? root->home()->objectName() : QString(); }

    // Until the screen of that name fills the window and can be seen.
    bool waitForHome(const QString& name) {
        return QTest::qWaitFor([&] { return homeName() == name && root->home()->isVisible(); }, 3000);
    }

    QNetworkAccessManager network;
    testing::FakeCommandRunner runner;
    testing::FakeAssetBundle assets;
    MethodChannels channels;
    testing::FakeSystemAppearance appearance;
    VeskoApp* root = nullptr;
};

TEST_F(RootTest, FirstStartShowsSignInInLightWithoutWritingAnything) {
    open();
    EXPECT_TRUE(waitForHome("signInPage"));
    // Light is the mode used when there is no appearance file, and showing it must not create one.
    EXPECT_EQ(root->themeMode(), ThemeMode::light);
    EXPECT_FALSE(QFile::exists(dir.filePath("appearance")));
}

// Quit holds on every screen, before anyone is signed in too: the root owns it, whatever it shows.
TEST_F(RootTest, CtrlQQuitsFromTheSignInPage) {
    open();
    ASSERT_TRUE(waitForHome("signInPage"));
    // The key press is queued so that it happens inside the loop started below. A quit asked for
    // before the loop runs would have nothing to end. The key goes to the native window, so it
    // passes through Qt's shortcut handling as a typed key does.
    QTimer::singleShot(0, root,
                       [this] { QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier); });
    // Ctrl+Q must end the loop well before the limit.
    EXPECT_EQ(testing::execWithin(3000), 0);
}

// One run of the full-screen test: the keys to press and whether the window is maximized
// beforehand. The name becomes part of the test's name and is what a failure prints.
struct FullScreenCase {
    const char* name;
    QKeyCombination keys;
    bool maximizedBefore;
};

// GoogleTest finds this by argument lookup, so it has to stay in the same namespace as the struct.
// Without it a failure would show the raw bytes of the case.
void PrintTo(const FullScreenCase& value, std::ostream* out) {
    *out << value.name;
}

class RootFullScreenTest : public RootTest, public ::testing::WithParamInterface<FullScreenCase> {};

// The keys toggle full screen on the sign-in page as on every screen; leaving it restores the window.
TEST_P(RootFullScreenTest, TheKeysToggleFullScreenAndLeavingRestoresTheWindow) {
    open();
    ASSERT_TRUE(waitForHome("signInPage"));
    if (GetParam().maximizedBefore) {
        window.showMaximized();
    } else {
        // Differs from the 1040 by 720 that open() sets, so going back to the opening size instead
        // of the last one would fail.
        window.resize(700, 500);
    }
    // The window system may apply the state later. The geometry is recorded only after that, or
    // the comparison at the end would use a size from halfway through.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized() == GetParam().maximizedBefore; }, 2000));
    QCoreApplication::processEvents();
    const QRect before = window.geometry();
    const auto press = [&] {
        QTest::keyClick(window.windowHandle(), GetParam().keys.key(), GetParam().keys.keyboardModifiers());
    };
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isFullScreen(); }, 2000));
    // Compared with the whole screen, not the area left free by panels, which is what sets full
    // screen apart from maximized.
    EXPECT_EQ(window.geometry(), window.screen()->geometry());
    press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen(); }, 2000));
    EXPECT_EQ(window.isMaximized(), GetParam().maximizedBefore);
    // The geometry can arrive after the state has changed, so it is polled instead of checked
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.geometry() == before; }, 2000));
}

// The last argument names each run after its case, as in
// TheKeysToggleFullScreenAndLeavingRestoresTheWindow/f11. GoogleTest needs these names to be
// unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Keys, RootFullScreenTest,
    ::testing::Values(FullScreenCase{"f11", QKeyCombination(Qt::Key_F11), false},
                      FullScreenCase{"ctrlShiftF",
                                     QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_F),
                                     false},
                      FullScreenCase{"fromMaximized", QKeyCombination(Qt::Key_F11), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RootTest, TheAppearanceFileChoosesTheModeAtStart) {
    // The space and the line break are there on purpose: the mode has to be recognised with blanks
    // around it.
    writeFile("appearance", " dark\n");
    open();
    EXPECT_EQ(root->themeMode(), ThemeMode::dark);
    EXPECT_EQ(ThemeController::current()->brightness(), Brightness::dark);
}

TEST_F(RootTest, PickingAModeWritesItAndPickingTheSameOneWritesNothing) {
    open();
    // Light is already the mode of a first start, so this pick is no change and the file must not
    // appear.
    root->setThemeMode(ThemeMode::light);
    EXPECT_FALSE(QFile::exists(dir.filePath("appearance")));
    root->setThemeMode(ThemeMode::system);
    QFile file(dir.filePath("appearance"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds just the mode's name, with no line break after it.
    EXPECT_EQ(file.readAll(), QByteArray("system"));
    EXPECT_EQ(root->themeMode(), ThemeMode::system);
}

// Records, in order, the names of the screens as each is painted for the first time.
class PaintedScreens : public QObject {
public:
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QString name = watched->objectName();
        // Only the first paint of each of the two screens is kept. Later repaints are skipped by
        // the check on the list, so the list gives the order of first appearance.
        if (event->type() == QEvent::Paint && (name == "loadingPage" || name == "shell") &&
            !names.contains(name)) {
            names << name;
        }
        // False lets the event go on to its widget; true would swallow the paint.
        return false;
    }
};

TEST_F(RootTest, TheWindowPaintsTheLoadingPageBeforeTheSavedSessionIsRestored) {
    writeSession();
    PaintedScreens painted;
    // A filter on the application sees the events of every widget, including those created later,
    // so it must be in place before open(). Qt drops it when the local object is destroyed at the
    // end of the test.
    qApp->installEventFilter(&painted);
    open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.names.contains("shell"); }, 3000));
    // The list is compared as a whole, so a shell painted without the loading page before it fails
    // as well.
    EXPECT_EQ(painted.names, QStringList({"loadingPage", "shell"}));
}

TEST_F(RootTest, ASavedSessionOpensTheShellAndSigningOutReturnsToSignInOnTheSameConnection) {
    writeSession();
    open();
    ASSERT_TRUE(waitForHome("shell"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isConnected(); }, 2000));
    // Kept only to be compared later, never dereferenced. A new client could get the same address,
    // which is why the peer's count of disconnections is checked too.
    const AgentClient* connection = controller->client();

    testing::runTask(root->auth()->signOut());
    EXPECT_TRUE(waitForHome("signInPage"));
    // With the file gone, the next start has no session to restore.
    EXPECT_FALSE(QFile::exists(dir.filePath("auth_session.json")));
    EXPECT_EQ(controller->client(), connection) << "the agent connection is left alone";
    EXPECT_EQ(peer->disconnections(), 0);
}

// A service reading its configuration from loopback, for a running build 41.
std::unique_ptr<DesktopUpdates> loopbackUpdates(testing::FakeHttpServer& server,
                                                QNetworkAccessManager& network, CommandRunner& runner) {
    return std::make_unique<DesktopUpdates>(
        testing::loopbackUpdateEndpoints(server), QStringLiteral("linux-x64"),
        DesktopUpdates::Services{network, runner, nullptr, PackageInfo{"1.3.0", 41}, systemClock()});
}

// Replaces the server's answer for all later requests; the body is built here and copied into the
// lambda. The version on offer stays 1.4.0 and only the minimum changes: 0 leaves the update
// optional for build 41, while 42 makes it required.
void serveMinimumBuild(testing::FakeHttpServer& server, int minimumBuild) {
    const QByteArray body = testing::releaseConfig("linux-x64", minimumBuild, "1.4.0");
    server.answer = [body](const testing::HttpRequest&) { return testing::HttpAnswer{200, body}; };
}

TEST_F(RootTest, AnUpdateThatBecomesRequiredCoversTheSignInPage) {
    testing::FakeHttpServer server;
    serveMinimumBuild(server, 0);
    const auto updates = loopbackUpdates(server, network, runner);
    // The root uses the service until it goes, so it goes first.
    const auto closeRoot = qScopeGuard([&] { delete root; });
    open(updates.get());
    ASSERT_TRUE(waitForHome("signInPage"));
    UpdateLayer* layer = root->updateLayer();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates->offer().has_value(); }, 3000))
        << "the root starts the checks";
    // With a minimum of 0 the update is merely offered: the banner shows and the page stays
    // usable.
    EXPECT_TRUE(QTest::qWaitFor([&] { return layer->banner()->isVisible(); }, 2000));
    EXPECT_EQ(layer->requiredScreen(), nullptr);

    // Build 41 is now below the minimum. Asking for a check directly spares the test from waiting
    // for the next one the service would make itself.
    serveMinimumBuild(server, 42);
    EXPECT_EQ(testing::runTask(updates->checkForUpdates()), UpdateCheckResult::available);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layer->requiredScreen() != nullptr; }, 2000));
    EXPECT_TRUE(layer->requiredScreen()->isVisible());
    EXPECT_TRUE(layer->isInert());
    // Asks whether the banner is hidden within the window, regardless of whether the window itself
    // is on screen.
    EXPECT_FALSE(layer->banner()->isVisibleTo(&window));

    // The page behind takes no click, key or focus.
    auto* field = root->home()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    // The window gets the click at the point where the field lies, so the click meets whatever
    // covers the page there.
    QTest::mouseClick(&window, Qt::LeftButton, {}, field->mapTo(&window, field->rect().center()));
    // Typing goes to whichever widget has the focus, as it would for a user, or to the window if
    // none has it. If the focus had stayed in the field, the text would end up there and the
    // checks below would fail.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &window, "typed");
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(RootTest, AnalyticsSeesTheShellSectionsAndTheSignInPage) {
    testing::FakeAnalyticsCollector collector;
    CaptureClient client(network, systemClock(), dir.path(), QStringLiteral("1.3.0"));
    DesktopAnalytics analytics(client, systemClock());
    // Finished before the root opens, so the first section shown is already recorded.
    testing::runTask(analytics.initialize({QStringLiteral("phc_key"), collector.host()}));
    writeSession();
    open(nullptr, &analytics);
    ASSERT_TRUE(waitForHome("shell"));

    // Switches the shell from its first section to the settings, which ends the time counted for
    // the profile section.
    root->findChild<QAction*>(QStringLiteral("settingsAction"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<AppUpdateRow*>() != nullptr; }, 2000));
    auto* row = root->findChild<AppUpdateRow*>();
    // The version comes from the package information given in open(). The button beside it is
    // disabled because this run passes no update service.
    EXPECT_EQ(row->subtitleLabel()->text(), "1.3.0");
    EXPECT_FALSE(row->findChild<VButton*>(QStringLiteral("checkForUpdates"))->isEnabled())
        << "no update service in this run";

    testing::runTask(root->auth()->signOut());
    ASSERT_TRUE(waitForHome("signInPage"));
    // Ends the time on the sign-in page with the reason "background", where the two earlier
    // screens ended with "navigation", and adds the event for leaving the app.
    analytics.didChangeAppLifecycleState(AppLifecycleState::inactive);
    // Seven lines are due: a view and a time for each of three screens, and one for going to the
    // background. Waiting for at least seven and then comparing the whole list also catches an
    // extra event that has arrived by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return collector.eventLines().size() >= 7; }, 3000))
        << collector.eventLines().join(", ").toStdString();
    EXPECT_EQ(collector.eventLines(),
              (QStringList{"$screen desktop_profile", "screen_time desktop_profile navigation",
                           "$screen desktop_settings", "screen_time desktop_settings navigation",
                           "$screen desktop_sign_in", "screen_time desktop_sign_in background",
                           "app_backgrounded desktop_sign_in"}));
}

} // namespace
} // namespace vesko
