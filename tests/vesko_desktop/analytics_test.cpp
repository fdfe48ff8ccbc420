/*
 * Checks which calls the desktop analytics makes as tracked screens are shown, renamed and
 * destroyed, as the application changes state or quits, and after a failed set-up. One fixture
 * puts a recording client behind DesktopAnalytics and compares its lines; the other runs the same
 * kind of steps through CaptureClient to a loopback collector. Time comes from a manual clock, so
 * a stretch lasts exactly as long as a test advances it. The tests hand the screens no analytics
 * object: they create DesktopAnalytics before the first screen and destroy the screens before it.
 */
#include "tests/support/fake_analytics_collector.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/analytics.h"
#include "vesko_desktop/analytics/capture_client.h"

#include <QGuiApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using ::testing::ElementsAre;
using vesko::testing::FakeAnalyticsCollector;
using vesko::testing::LogCapture;
using vesko::testing::ManualClock;
using vesko::testing::runTask;
using vesko::testing::TempDataDir;

// Records every call as a line: "screen NAME", "screen_time NAME REASON", "app_backgrounded NAME",
// "flush"; set-up fails when `setupError` is set.
class RecordingClient final : public AnalyticsClient {
public:
    QStringList calls;
    // Filled by capture() alone, so its indexes count captured events, not lines in `calls`, and
    // clearing `calls` leaves it as it was.
    std::vector<Json> properties;
    const char* setupError = nullptr;

    QCoro::Task<> setup(AnalyticsConfig) override {
        // Recorded before the throw, so a failed set-up still leaves this one line.
        calls.append(QStringLiteral("setup"));
        if (setupError != nullptr) {
            // Inside a coroutine the exception does not leave this call. It is kept in the task
            // and thrown again where the task is awaited.
            throw std::runtime_error(setupError);
        }
        co_return;
    }
    void screen(const QString& name) override { calls.append(QStringLiteral("screen ") + name); }
    void capture(const QString& event, const Json& values) override {
        // Values with screen "desktop_profile" and reason "navigation" give "screen_time
        // desktop_profile navigation"; app_backgrounded carries no reason and ends after the
        // screen name.
        QString line =
            event + QLatin1Char(' ') + QString::fromStdString(values.value("screen", std::string()));
        if (values.contains("reason")) {
            line += QLatin1Char(' ') + QString::fromStdString(values["reason"].get<std::string>());
        }
        calls.append(line);
        properties.push_back(values);
    }
    void flush() override { calls.append(QStringLiteral("flush")); }
    void flushBeforeQuit() override { calls.append(QStringLiteral("flushBeforeQuit")); }
};

// What the application does when its event loop ends.
void announceQuit() {
    // aboutToQuit is a private signal that other code cannot emit, so it is called by name. The
    // direct connection runs it before this function returns, so a test can look at the result at
    // once, and the application itself keeps running for later tests.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
}

class DesktopAnalyticsTest : public ::testing::Test {
protected:
    DesktopAnalyticsTest() {
        runTask(analytics.initialize({}));
        // Drops the "setup" line, so the expected calls of a test start with its first screen.
        client.calls.clear();
    }

    // A tracked screen in a shown window, as the root and the shell place them.
    std::unique_ptr<DesktopTrackedScreen> shown(const char* name) {
        auto screen = std::make_unique<DesktopTrackedScreen>(QString::fromLatin1(name), new QLabel(name));
        screen->show();
        return screen;
    }

    RecordingClient client;
    ManualClock clock;
    // Declared last because it is built from the client and the clock and has to be destroyed
    // before them.
    DesktopAnalytics analytics{client, clock};
};

TEST_F(DesktopAnalyticsTest, SigningInEndsTheSignInScreenOnce) {
    auto signIn = shown("desktop_sign_in");
    // All of this time falls in the sign-in stretch: 2500 ms must be reported as 2.5 seconds.
    clock.advance(std::chrono::milliseconds(2500));
    // Showing the second page while the first still exists is what closes the sign-in stretch,
    // ahead of the new screen's own line.
    auto shell = shown("desktop_profile");
    signIn.reset(); // the replaced page goes last; its stale token changes nothing
    EXPECT_THAT(client.calls, ElementsAre("screen desktop_sign_in", "screen_time desktop_sign_in navigation",
                                          "screen desktop_profile"));
    // Screen views carry no properties, so the single entry belongs to the screen_time of the
    // sign-in page.
    ASSERT_EQ(client.properties.size(), 1u);
    // The value has to be a JSON floating-point number; an integer or the text "2.5" would fail
    // here.
    EXPECT_TRUE(client.properties[0]["seconds"].is_number_float());
    EXPECT_EQ(client.properties[0]["seconds"].get<double>(), 2.5);

    // This time the destroyed page is the current one, so its stretch ends and no current screen
    // is left.
    shell.reset();
    EXPECT_EQ(client.calls.last(), QStringLiteral("screen_time desktop_profile navigation"));
    EXPECT_EQ(analytics.screen(), std::nullopt);
}

TEST_F(DesktopAnalyticsTest, SectionChangeIsOneScreenTimeAndOneScreenView) {
    auto shell = shown("desktop_profile");
    client.calls.clear();
    shell->setName(QStringLiteral("desktop_browsers"));
    shell->setName(QStringLiteral("desktop_browsers")); // the same name again: nothing
    EXPECT_THAT(client.calls,
                ElementsAre("screen_time desktop_profile navigation", "screen desktop_browsers"));
}

TEST_F(DesktopAnalyticsTest, LeavingTheForegroundEndsTheStretchAndFlushes) {
    auto shell = shown("desktop_activity");
    client.calls.clear();
    analytics.didChangeAppLifecycleState(AppLifecycleState::inactive);
    // Going from inactive to hidden stays in the background, so this second call adds no lines.
    analytics.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_THAT(client.calls, ElementsAre("screen_time desktop_activity background",
                                          "app_backgrounded desktop_activity", "flush"));
    client.calls.clear();
    shell->setName(QStringLiteral("desktop_settings")); // in the background: no stretch starts
    analytics.didChangeAppLifecycleState(AppLifecycleState::resumed);
    // The first resume reports the name set in the background; the second finds the stretch
    // already running and reports nothing.
    analytics.didChangeAppLifecycleState(AppLifecycleState::resumed);
    EXPECT_THAT(client.calls, ElementsAre("screen desktop_settings"));
}

TEST_F(DesktopAnalyticsTest, QuitEndsTheStretchBeforeTheLastFlush) {
    auto shell = shown("desktop_activity");
    clock.advance(std::chrono::milliseconds(1500));
    client.calls.clear();
    announceQuit();
    // A quit ends the stretch with the reason "navigation" and without app_backgrounded, unlike a
    // move to the background. The screen_time has to come before flushBeforeQuit, or the last
    // flush could not carry it.
    EXPECT_THAT(client.calls, ElementsAre("screen_time desktop_activity navigation", "flushBeforeQuit"));
    EXPECT_EQ(client.properties.back()["seconds"].get<double>(), 1.5);
    client.calls.clear();
    shell.reset(); // the root goes after the event loop has ended
    analytics.didChangeAppLifecycleState(AppLifecycleState::hidden);
    EXPECT_TRUE(client.calls.isEmpty());
}

TEST_F(DesktopAnalyticsTest, LifecycleComesFromTheApplicationState) {
    auto shell = shown("desktop_profile");
    client.calls.clear();
    // Each pair holds a state and the first call it must cause. All steps share one screen, and
    // Active stands between the background states because a screen_time needs a running stretch to
    // end.
    const std::pair<Qt::ApplicationState, const char*> steps[] = {
        {Qt::ApplicationSuspended, "screen_time desktop_profile background"},
        {Qt::ApplicationActive, "screen desktop_profile"},
        {Qt::ApplicationHidden, "screen_time desktop_profile background"},
        {Qt::ApplicationActive, "screen desktop_profile"},
        {Qt::ApplicationInactive, "screen_time desktop_profile background"},
    };
    for (const auto& [state, first] : steps) {
        client.calls.clear();
        // Emitting the signal by hand reaches whatever is connected to it without changing the
        // application's real state.
        emit qGuiApp->applicationStateChanged(state);
        ASSERT_FALSE(client.calls.isEmpty()) << state;
        EXPECT_EQ(client.calls.first(), QString::fromLatin1(first)) << state;
    }
}

TEST(DesktopAnalyticsSetupTest, FailedSetupLogsAndNothingReachesTheClient) {
    LogCapture log;
    RecordingClient client;
    client.setupError = "no project key is configured";
    ManualClock clock;
    DesktopAnalytics analytics(client, clock);
    runTask(analytics.initialize({}));
    // initialize() ends normally although the client threw: the failure becomes one log line that
    // holds the exception's text.
    EXPECT_EQ(log.linesStartingWith("Desktop analytics"),
              QStringList{"Desktop analytics initialization failed: no project key is configured"});

    // With a working client these steps would report screens, times and flushes. Here the client
    // must keep nothing but the line from its own set-up.
    auto signIn = std::make_unique<DesktopTrackedScreen>(QStringLiteral("desktop_sign_in"), new QLabel);
    signIn->show();
    signIn->setName(QStringLiteral("desktop_profile"));
    analytics.didChangeAppLifecycleState(AppLifecycleState::hidden);
    analytics.didChangeAppLifecycleState(AppLifecycleState::resumed);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    signIn.reset();
    EXPECT_EQ(client.calls, QStringList{"setup"});
    EXPECT_EQ(analytics.screen(), std::nullopt) << "the bookkeeping still ran";
}

// The whole path: tracked screens, the shipped client and a loopback collector.
class DesktopAnalyticsCollectorTest : public ::testing::Test {
protected:
    DesktopAnalyticsCollectorTest() {
        runTask(analytics.initialize({QStringLiteral("phc_key"), collector.host()}));
    }

    TempDataDir dir;
    QNetworkAccessManager network;
    FakeAnalyticsCollector collector;
    ManualClock clock;
    // Works with the network, clock and directory declared above it, which are therefore built
    // earlier and destroyed later.
    CaptureClient client{network, clock, dir.path(), QStringLiteral("1.0.0")};
    DesktopAnalytics analytics{client, clock};
};

TEST_F(DesktopAnalyticsCollectorTest, CollectorSeesTheScreensOfASignInAndSectionChanges) {
    auto signIn = std::make_unique<DesktopTrackedScreen>(QStringLiteral("desktop_sign_in"), new QLabel);
    signIn->show();
    auto shell = std::make_unique<DesktopTrackedScreen>(QStringLiteral("desktop_profile"), new QLabel);
    shell->show();
    signIn.reset();
    shell->setName(QStringLiteral("desktop_browsers"));
    shell->setName(QStringLiteral("desktop_settings"));
    // Leaving the foreground flushes the queued events, so the test waits for a request before it
    // reads them.
    analytics.didChangeAppLifecycleState(AppLifecycleState::inactive);
    ASSERT_TRUE(collector.server().waitForRequests(1));

    // Nine events: a $screen and a screen_time for each of the four names, then app_backgrounded.
    // A screen() call reaches the collector under the event name $screen.
    EXPECT_THAT(collector.eventLines(),
                ElementsAre("$screen desktop_sign_in", "screen_time desktop_sign_in navigation",
                            "$screen desktop_profile", "screen_time desktop_profile navigation",
                            "$screen desktop_browsers", "screen_time desktop_browsers navigation",
                            "$screen desktop_settings", "screen_time desktop_settings background",
                            "app_backgrounded desktop_settings"));
}

TEST_F(DesktopAnalyticsCollectorTest, TheLastStretchOfARunReachesTheCollector) {
    auto shell = std::make_unique<DesktopTrackedScreen>(QStringLiteral("desktop_profile"), new QLabel);
    shell->show();
    // Unlike the test above, this one does not wait for a request: the quit itself has to get the
    // events out. Destroying the page afterwards must not add a second screen_time.
    announceQuit();
    shell.reset();
    EXPECT_THAT(collector.eventLines(),
                ElementsAre("$screen desktop_profile", "screen_time desktop_profile navigation"));
}

} // namespace
} // namespace vesko
