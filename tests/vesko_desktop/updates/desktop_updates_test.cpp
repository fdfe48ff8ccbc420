/*
 * Checks the desktop update service from reading a configuration text to starting an install. The
 * first tests hand texts straight to offeredUpdate. The fixture tests run a service against a
 * loopback HTTP server, with a manual clock, a fake command runner and a fake framework: a check
 * fetches the configuration, turns it into an offer and signals a change, and an install then goes
 * to the framework on macOS or to the browser on Linux. The last tests cover which build settings
 * yield a service and where its download page lies.
 */
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_platform.h"
#include "tests/support/log_capture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/update_fixture.h"
#include "vesko_core/one_shot.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/update_framework.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using ::testing::ElementsAre;
using vesko::testing::FakeCommandRunner;
using vesko::testing::FakeEnvironment;
using vesko::testing::FakeHttpServer;
using vesko::testing::HttpAnswer;
using vesko::testing::HttpRequest;
using vesko::testing::LogCapture;
using vesko::testing::ManualClock;
using vesko::testing::runTask;

// Wraps one platform's entry in the targets object. The entry is raw JSON text and is neither
// checked nor escaped, so a caller can also build texts that must be rejected: "linux-x64" with
// "null" gives {"targets":{"linux-x64":null}}.
QByteArray configFor(const char* platform, const char* entry) {
    return QByteArray(R"({"targets":{")") + platform + R"(":)" + entry + "}}";
}

// With build 42 and a minimum of 40, this one text gives an optional update to build 41, a
// required one to build 39 and none to build 42.
const QByteArray kRelease42 = configFor("linux-x64", R"({"build":42,"version":"1.4.0","minimumBuild":40})");

// ---- The decision on a configuration text -------------------------------------------------------

struct OfferCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray configuration;
    std::int64_t currentBuild;
    // Empty means that the text is valid but holds no update for this build.
    std::optional<DesktopUpdateOffer> offer;
    // When set, the text must be rejected with exactly this message, and the offer is not looked
    // at.
    const char* error = nullptr;
};

class OfferedUpdateTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferedUpdateTest, DecidesFromTheConfiguration) {
    const OfferCase& c = GetParam();
    if (c.error != nullptr) {
        // Only UpdateConfigError is caught, so an exception of another type escapes and fails the
        // row as well.
        try {
            offeredUpdate(c.configuration, c.currentBuild, QStringLiteral("linux-x64"));
            FAIL() << "no error for " << c.name;
        } catch (const UpdateConfigError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    } else {
        EXPECT_EQ(offeredUpdate(c.configuration, c.currentBuild, QStringLiteral("linux-x64")), c.offer);
    }
}

// Shared by the rows whose build, version or minimum is unusable; faults in the surrounding
// structure have messages of their own.
const char* const kBadVersion = "Invalid desktop release version.";

// An update is offered when its build is above the current one, and it is required when the
// current build is below the minimum: 41 is below 42, so minimumEqualsBuild is required. A missing
// or null minimum requires nothing, even from build 1. A minimum of 43 for build 42 is rejected,
// since the offered build itself would not satisfy it. Versions need three groups of digits with
// nothing before or after, and nine digits in a group still pass. Other platforms' entries are not
// judged, so macos-x64 may hold a plain 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferedUpdateTest,
    ::testing::Values(
        OfferCase{"optional", kRelease42, 41, DesktopUpdateOffer{"1.4.0", 42, false}},
        OfferCase{"required", kRelease42, 39, DesktopUpdateOffer{"1.4.0", 42, true}},
        OfferCase{"current", kRelease42, 42, std::nullopt},
        OfferCase{"newerThanOffered", kRelease42, 50, std::nullopt},
        OfferCase{"minimumAbsentNeverRequired", configFor("linux-x64", R"({"build":42,"version":"1.4.0"})"),
                  1, DesktopUpdateOffer{"1.4.0", 42, false}},
        OfferCase{"minimumNull",
                  configFor("linux-x64", R"({"build":42,"version":"1.4.0","minimumBuild":null})"), 1,
                  DesktopUpdateOffer{"1.4.0", 42, false}},
        OfferCase{"minimumEqualsBuild",
                  configFor("linux-x64", R"({"build":42,"version":"1.4.0","minimumBuild":42})"), 41,
                  DesktopUpdateOffer{"1.4.0", 42, true}},
        OfferCase{"otherKeysIgnored",
                  R"({"x":1,"targets":{"macos-x64":7,"linux-x64":{"build":2,"version":"0.0.1","note":[]}}})",
                  1, DesktopUpdateOffer{"0.0.1", 2, false}},
        OfferCase{"noPlatformKey", configFor("macos-x64", R"({"build":42,"version":"1.4.0"})"), 1,
                  std::nullopt},
        OfferCase{"platformNull", configFor("linux-x64", "null"), 1, std::nullopt},
        OfferCase{"twoNumbers", configFor("linux-x64", R"({"build":42,"version":"1.4"})"), 1, std::nullopt,
                  kBadVersion},
        OfferCase{"thousandsOfDigits",
                  configFor("linux-x64",
                            (R"({"build":42,"version":"1.4.)" + std::string(5000, '0') + "\"}").c_str()),
                  1, std::nullopt, kBadVersion},
        OfferCase{"nineDigitsEach",
                  configFor("linux-x64", R"({"build":42,"version":"123456789.0.999999999"})"), 1,
                  DesktopUpdateOffer{"123456789.0.999999999", 42, false}},
        OfferCase{"letterInFront", configFor("linux-x64", R"({"build":42,"version":"v1.4.0"})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"lineEndAfter", configFor("linux-x64", R"({"build":42,"version":"1.4.0\n"})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"versionMissing", configFor("linux-x64", R"({"build":42})"), 1, std::nullopt, kBadVersion},
        OfferCase{"buildZero", configFor("linux-x64", R"({"build":0,"version":"1.4.0"})"), 1, std::nullopt,
                  kBadVersion},
        OfferCase{"buildFraction", configFor("linux-x64", R"({"build":42.5,"version":"1.4.0"})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"buildText", configFor("linux-x64", R"({"build":"42","version":"1.4.0"})"), 1, std::nullopt,
                  kBadVersion},
        OfferCase{"buildBeyond64Bits",
                  configFor("linux-x64", R"({"build":99999999999999999999,"version":"1.4.0"})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"minimumAboveBuild",
                  configFor("linux-x64", R"({"build":42,"version":"1.4.0","minimumBuild":43})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"minimumNegative",
                  configFor("linux-x64", R"({"build":42,"version":"1.4.0","minimumBuild":-1})"), 1,
                  std::nullopt, kBadVersion},
        OfferCase{"entryNotObject", configFor("linux-x64", "[1]"), 1, std::nullopt,
                  "Invalid desktop release entry."},
        OfferCase{"targetsMissing", R"({"target":{}})", 1, std::nullopt, "Missing desktop release targets."},
        OfferCase{"targetsArray", R"({"targets":[]})", 1, std::nullopt, "Missing desktop release targets."},
        OfferCase{"notJson", "<html>", 1, std::nullopt, "Invalid desktop update configuration."},
        OfferCase{"array", "[]", 1, std::nullopt, "Invalid desktop update configuration."},
        OfferCase{"invalidUtf8", "{\"targets\":{\"linux-x64\":{\"version\":\"\xff\"}}}", 1, std::nullopt,
                  "Invalid desktop update configuration."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The service against a loopback configuration server ---------------------------------------

// An update framework that records what it is asked and can hold or refuse the interactive check.
class FakeUpdateFramework final : public UpdateFramework {
public:
    // Kept in call order, so a test can see both that the feed came before the check and how often
    // each was asked for.
    QStringList calls;
    bool refuse = false;
    // Not owned: the test must keep it alive until the held check has resumed.
    OneShot* gate = nullptr; // when set, the check waits for it

    QCoro::Task<> setFeedUrl(QString feedUrl) override {
        calls.append(QStringLiteral("feed ") + feedUrl);
        co_return;
    }
    // The call is recorded before the gate is awaited, so a check that is still held already shows
    // in calls. A refusal is thrown after the gate has opened and reaches the service through the
    // awaited task.
    QCoro::Task<> checkForUpdatesInteractively() override {
        calls.append(QStringLiteral("check"));
        if (gate != nullptr) {
            co_await *gate;
        }
        if (refuse) {
            throw std::runtime_error("the framework is busy");
        }
    }
};

// Gives each test its own server, fakes and clock. A service built from them is a local of the
// test body, so it is destroyed before the fixture members it works with.
class DesktopUpdatesTest : public ::testing::Test {
protected:
    // Unless a test replaces the answer, the server offers build 42 to linux-x64.
    DesktopUpdatesTest() { serve(kRelease42); }

    // The body is captured by value, so the answer outlives the caller's text and serves each
    // request until it is replaced.
    void serve(QByteArray body, int status = 200) {
        server.answer = [body, status](const HttpRequest&) { return HttpAnswer{status, body}; };
    }

    // By default this is Linux at build 41, for which the standard release is an optional update.
    // The framework is handed over on macOS only; elsewhere the service gets a null pointer, so an
    // install has to go through the command runner.
    std::unique_ptr<DesktopUpdates> make(const QString& platform = QStringLiteral("linux-x64"),
                                         std::optional<PackageInfo> package = PackageInfo{"1.3.0", 41}) {
        const DesktopUpdates::Endpoints endpoints = testing::loopbackUpdateEndpoints(server);
        const bool mac = platform == QLatin1String(DesktopUpdates::macosPlatform);
        return std::make_unique<DesktopUpdates>(
            endpoints, platform,
            DesktopUpdates::Services{network, runner, mac ? &framework : nullptr, package, clock});
    }

    FakeHttpServer server;
    QNetworkAccessManager network;
    FakeCommandRunner runner;
    FakeUpdateFramework framework;
    ManualClock clock;
    LogCapture log;
};

// The signal follows the offer and not the check: three checks run, but only the first and the
// third alter the offer, from none to build 42 and back to none, so the count ends at 2.
TEST_F(DesktopUpdatesTest, CheckPublishesTheOfferAndNotifiesOnlyOnChange) {
    auto updates = make();
    QSignalSpy changed(updates.get(), &DesktopUpdates::changed);

    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::available);
    EXPECT_EQ(updates->offer(), (DesktopUpdateOffer{"1.4.0", 42, false}));
    EXPECT_EQ(changed.size(), 1);

    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::available);
    EXPECT_EQ(changed.size(), 1) << "an identical configuration changes nothing";

    // Build 41 is the one already running, so the earlier offer has to be withdrawn.
    serve(configFor("linux-x64", R"({"build":41,"version":"1.3.0"})"));
    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::current);
    EXPECT_EQ(updates->offer(), std::nullopt);
    EXPECT_EQ(changed.size(), 2);

    // Each check sends a request of its own, even after an identical reply, and its no-cache
    // header asks caches on the way not to answer with a stored copy unchecked.
    ASSERT_EQ(server.requests().size(), 3u);
    const HttpRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/desktopUpdateConfig");
    EXPECT_EQ(request.headers.value("cache-control"), "no-cache");
}

TEST_F(DesktopUpdatesTest, ConfigurationWithoutThisPlatformIsCurrent) {
    // The text is valid and only lacks an entry for linux-x64, which counts as up to date and not
    // as a failure.
    serve(configFor("macos-x64", R"({"build":42,"version":"1.4.0"})"));
    auto updates = make();
    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::current);
}

TEST_F(DesktopUpdatesTest, TwoChecksAtOnceShareOneRequest) {
    // The 50 ms delay keeps the first check waiting for its reply while the second is started. The
    // second then joins it, so both callers get a result from a single request.
    server.answer = [](const HttpRequest&) {
        return HttpAnswer{200, kRelease42, std::chrono::milliseconds(50)};
    };
    auto updates = make();
    auto first = updates->checkForUpdates();
    auto second = updates->checkForUpdates();
    EXPECT_EQ(runTask(std::move(first)), UpdateCheckResult::available);
    EXPECT_EQ(runTask(std::move(second)), UpdateCheckResult::available);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(DesktopUpdatesTest, FailuresLogAndKeepTheLastOffer) {
    // Build 39 lies below the minimum of 40, so the offer that has to survive the failures is a
    // required one.
    auto updates = make(QStringLiteral("linux-x64"), PackageInfo{"1.3.0", 39});
    ASSERT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::available);
    ASSERT_TRUE(updates->offer()->required);
    // Created after the first check, so that check's signal is not counted and the final 0 speaks
    // for the failures alone.
    QSignalSpy changed(updates.get(), &DesktopUpdates::changed);

    // Each entry pairs a way to spoil the reply with the log line it must leave. They cover the
    // HTTP status, a rejected version, a text that is not JSON and a body one byte over the size
    // limit.
    const std::pair<std::function<void()>, QString> failures[] = {
        {[&] { serve("{}", 500); }, "Desktop update check failed: HTTP status 500"},
        {[&] { serve(configFor("linux-x64", R"({"build":42,"version":"1.4"})")); },
         "Desktop update check failed: Invalid desktop release version."},
        {[&] { serve("not json"); }, "Desktop update check failed: Invalid desktop update configuration."},
        {[&] { serve(QByteArray(DesktopUpdates::maxConfigurationBytes + 1, ' ')); },
         QStringLiteral("Desktop update check failed: the reply is larger than %1 bytes")
             .arg(DesktopUpdates::maxConfigurationBytes)},
    };
    for (const auto& [arrange, line] : failures) {
        arrange();
        EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::failed) << line.toStdString();
        // The log grows with each failure, so only its newest line is compared. If nothing was
        // logged, the index is -1 and value returns a default string, which makes the comparison
        // fail without reading out of range.
        EXPECT_EQ(log.lines().value(log.lines().size() - 1), line);
        EXPECT_EQ(updates->offer(), (DesktopUpdateOffer{"1.4.0", 42, true}))
            << "a required update stays required";
    }
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(DesktopUpdatesTest, SlowServerHitsTheTimeLimit) {
    server.answer = [](const HttpRequest&) { return HttpAnswer{200, kRelease42, {}, true}; };
    auto updates = make();
    auto pending = updates->checkForUpdates();
    // The request must have arrived before the clock moves, so that the check is under way and its
    // time limit is running.
    ASSERT_TRUE(server.waitForRequests(1));
    // One millisecond short of the 10000 ms limit. The brief real wait lets a timeout that came
    // too early reach the log before the log is read; the next millisecond then has to end the
    // check.
    clock.advance(std::chrono::milliseconds(9999));
    QTest::qWait(20);
    EXPECT_TRUE(log.lines().isEmpty()) << "still within the limit";
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(runTask(std::move(pending)), UpdateCheckResult::failed);
    EXPECT_THAT(log.linesStartingWith("Desktop update check failed: "),
                ElementsAre("Desktop update check failed: no reply within 10000 ms"));
    EXPECT_EQ(updates->offer(), std::nullopt);
}

TEST_F(DesktopUpdatesTest, UnreachableServerFails) {
    auto updates = make();
    // Copies the endpoints of a normal service and changes the port alone, so the missing listener
    // is what makes this check fail.
    DesktopUpdates::Endpoints endpoints = updates->endpoints();
    endpoints.configUrl.setPort(1); // nothing listens there
    DesktopUpdates unreachable(
        endpoints, QStringLiteral("linux-x64"),
        DesktopUpdates::Services{network, runner, nullptr, PackageInfo{"1.3.0", 41}, clock});
    EXPECT_EQ(runTask(unreachable.checkForUpdates()), UpdateCheckResult::failed);
    EXPECT_EQ(log.linesStartingWith("Desktop update check failed: ").size(), 1);
}

TEST_F(DesktopUpdatesTest, UnusableBuildNumberIsUnavailableWithoutARequest) {
    // No package, build 0 and build -3 all leave nothing to compare an offer with. The check ends
    // before it reaches the network, which the request count after the loop confirms for all
    // three.
    for (const std::optional<PackageInfo>& package :
         {std::optional<PackageInfo>(), std::optional<PackageInfo>(PackageInfo{"1.3.0", 0}),
          std::optional<PackageInfo>(PackageInfo{"1.3.0", -3})}) {
        auto updates = make(QStringLiteral("linux-x64"), package);
        EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::unavailable);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DesktopUpdatesTest, DisposeWhileACheckRunsChangesNothing) {
    server.answer = [](const HttpRequest&) { return HttpAnswer{200, kRelease42, {}, true}; };
    auto updates = make();
    int notified = 0;
    QObject::connect(updates.get(), &DesktopUpdates::changed, [&] { ++notified; });
    auto pending = updates->checkForUpdates();
    ASSERT_TRUE(server.waitForRequests(1));

    // The request is still open at this point. The pending task must finish all the same, and the
    // test accepts either failed or unavailable as its result.
    updates->dispose();
    const UpdateCheckResult result = runTask(std::move(pending));
    EXPECT_TRUE(result == UpdateCheckResult::failed || result == UpdateCheckResult::unavailable);
    EXPECT_EQ(updates->offer(), std::nullopt);
    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::unavailable);

    // Emitting by hand shows that the connection itself is gone. A service that had merely stopped
    // emitting would still reach the lambda here.
    emit updates->changed();
    EXPECT_EQ(notified, 0) << "dispose releases the listeners";
}

TEST_F(DesktopUpdatesTest, ALateReplyAfterDisposeChangesNothing) {
    // Unlike the test above, the server does send its reply, 50 ms later, with a text that would
    // be an offer for build 41. The result of the check is left open; what counts is that no offer
    // appears.
    server.answer = [](const HttpRequest&) {
        return HttpAnswer{200, kRelease42, std::chrono::milliseconds(50)};
    };
    auto updates = make();
    auto pending = updates->checkForUpdates();
    ASSERT_TRUE(server.waitForRequests(1));
    updates->dispose();
    runTask(std::move(pending));
    EXPECT_EQ(updates->offer(), std::nullopt);
}

TEST_F(DesktopUpdatesTest, StartChecksNowAndOnEveryInterval) {
    auto updates = make();
    updates->start();
    // Nothing is awaited from start, so the test watches from outside: first for the request to
    // arrive, then for isChecking to turn false.
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->isChecking(); }, 5000));
    EXPECT_TRUE(updates->offer().has_value());
    updates->start(); // checks again, but adds no second timer
    ASSERT_TRUE(server.waitForRequests(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->isChecking(); }, 5000));
    // Two requests have been made already, so the rounds expect totals of 3 and 4. In the first
    // round the total is still 2 after 29 minutes, and the thirtieth minute brings the third. A
    // second timer left by the repeated start would push the totals higher.
    for (std::size_t expected = 3; expected <= 4; ++expected) {
        clock.advance(std::chrono::minutes(29));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->isChecking(); }, 5000));
        EXPECT_EQ(server.requests().size(), expected - 1);
        clock.advance(std::chrono::minutes(1));
        EXPECT_TRUE(server.waitForRequests(expected));
        // The check has to be over before the clock moves on. Its 10-second limit runs on the same
        // clock, so the next jump of 29 minutes would otherwise make it time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !updates->isChecking(); }, 5000));
    }
    updates->dispose();
    // Sixty minutes would span two more intervals, so a timer that was still running would show up
    // in the count.
    clock.advance(std::chrono::minutes(60));
    QTest::qWait(50);
    EXPECT_EQ(server.requests().size(), 4u) << "no timer after dispose";
}

TEST_F(DesktopUpdatesTest, InstallHandsTheFeedToTheFrameworkOnce) {
    auto updates = make(QStringLiteral("macos-x64"));
    serve(configFor("macos-x64", R"({"build":42,"version":"1.4.0"})"));
    runTask(updates->checkForUpdates());
    ASSERT_TRUE(updates->offer());

    // While the gate is closed, the install stays inside the framework's check, which lets the
    // test look at the service halfway through.
    OneShot accepted;
    framework.gate = &accepted;
    std::vector<bool> installingSeen;
    // Connected after the check, so the signal for the new offer is not among the recorded values.
    QObject::connect(updates.get(), &DesktopUpdates::changed,
                     [&] { installingSeen.push_back(updates->installing()); });
    // The task begins to run at the call itself, so installing is already true before anything
    // waits on it.
    auto installing = updates->install();
    EXPECT_TRUE(updates->installing());
    // A check is turned away while an install runs, so the offer being installed cannot change
    // underneath it.
    EXPECT_EQ(runTask(updates->checkForUpdates()), UpdateCheckResult::unavailable);
    auto second = updates->install(); // ignored while the first runs
    // The gate must open before the first task is waited for; otherwise nothing would let that
    // install finish.
    accepted.fire();
    runTask(std::move(installing));
    runTask(std::move(second));
    // One true and one false: the ignored second call sends no signal of its own.
    EXPECT_THAT(installingSeen, ElementsAre(true, false));

    framework.gate = nullptr;
    // A later install on the same service asks for a new check but does not set the feed again,
    // hence one feed entry followed by two checks.
    runTask(updates->install());
    EXPECT_EQ(framework.calls,
              (QStringList{"feed https://downloads.example.com/macos.xml", "check", "check"}));
    EXPECT_EQ(updates->message(), std::nullopt);
    EXPECT_EQ(updates->manualDownloadUrl(), std::nullopt) << "no download page on macOS";
}

TEST_F(DesktopUpdatesTest, RefusedInstallSetsTheMessageUntilTheOfferChanges) {
    auto updates = make(QStringLiteral("macos-x64"));
    serve(configFor("macos-x64", R"({"build":42,"version":"1.4.0"})"));
    runTask(updates->checkForUpdates());
    // The service catches the framework's exception, so waiting for the install does not throw.
    // The user gets a fixed sentence, and the framework's own reason goes to the log.
    framework.refuse = true;
    runTask(updates->install());
    EXPECT_FALSE(updates->installing());
    EXPECT_EQ(updates->message(), QStringLiteral("Could not start the update. Try again."));
    EXPECT_THAT(log.linesStartingWith("Could not start desktop update: "),
                ElementsAre("Could not start desktop update: the framework is busy"));

    runTask(updates->checkForUpdates());
    EXPECT_TRUE(updates->message()) << "the same offer keeps the message";
    // Build 43 makes a different offer, and with it the message about the failed attempt is
    // cleared.
    serve(configFor("macos-x64", R"({"build":43,"version":"1.4.1"})"));
    runTask(updates->checkForUpdates());
    EXPECT_EQ(updates->message(), std::nullopt);
}

TEST_F(DesktopUpdatesTest, InstallWithoutAnOfferDoesNothing) {
    auto updates = make(QStringLiteral("macos-x64"));
    // No check has run, so there is no offer. If installing were switched on and off all the same,
    // the spy would record it.
    QSignalSpy changed(updates.get(), &DesktopUpdates::changed);
    runTask(updates->install());
    EXPECT_TRUE(framework.calls.isEmpty());
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(DesktopUpdatesTest, LinuxInstallOpensTheDownloadPage) {
    auto updates = make();
    runTask(updates->checkForUpdates());
    runTask(updates->install());
    EXPECT_EQ(runner.commandLines(), QStringList{"xdg-open https://vesko.example.com/linux"});
    EXPECT_TRUE(runner.commands.back().detached) << "the opener may run until the browser quits";
    EXPECT_FALSE(updates->installing());
    EXPECT_EQ(updates->message(), std::nullopt);

    // From here on, starting the opener fails. The offer is still in place after the first
    // install, so the second one gets as far as the runner, and the error ends in the message and
    // the log.
    runner.onStartDetached = [](const FakeCommandRunner::Command&) {
        throw CommandError("Could not run xdg-open: No such file or directory");
    };
    runTask(updates->install());
    EXPECT_EQ(updates->message(), QStringLiteral("Could not start the update. Try again."));
    EXPECT_THAT(log.linesStartingWith("Linux update failed: "),
                ElementsAre("Linux update failed: Could not run xdg-open: No such file or directory"));
    EXPECT_TRUE(framework.calls.isEmpty());
}

TEST_F(DesktopUpdatesTest, ManualDownloadMessageWhenTheBrowserCannotOpen) {
    auto updates = make();
    QSignalSpy changed(updates.get(), &DesktopUpdates::changed);
    // No check comes first: unlike an install, opening the download page needs no offer. When it
    // works, it leaves neither a message nor a signal.
    runTask(updates->openManualDownload());
    EXPECT_EQ(updates->message(), std::nullopt);
    EXPECT_EQ(changed.size(), 0);

    runner.onStartDetached = [](const FakeCommandRunner::Command&) {
        throw CommandError("Could not run xdg-open: No such file or directory");
    };
    // A failed opening sends one signal for the new message, which spells out the page's address
    // so that the user can go there by hand.
    runTask(updates->openManualDownload());
    EXPECT_EQ(updates->message(),
              QStringLiteral(
                  "Could not open your browser. Visit https://vesko.example.com/linux to download Vesko."));
    EXPECT_EQ(changed.size(), 1);
}

// ---- Which builds have an update service ---------------------------------------------------------

TEST(DesktopUpdatesFromBuildTest, OffInDevelopmentAndForAddressesThatAreNotAllowed) {
    QNetworkAccessManager network;
    FakeCommandRunner runner;
    ManualClock clock;
    const UpdateAddresses good{"https://updates.example.com/desktopUpdateConfig",
                               "https://updates.example.com/macos.xml", "https://vesko.example.com"};
    struct Case {
        const char* name;
        // No value leaves VESKO_DATA_DIR out of the environment. The rows that do set it expect no
        // service, although their addresses are good.
        std::optional<QString> dataDir;
        UpdateAddresses addresses;
        bool service;
    };
    // Both the configuration and the feed address are judged: plainHttpFeed keeps a good
    // configuration address and is still refused. Plain http passes in the row whose host is the
    // loopback address.
    const Case cases[] = {
        {"https", std::nullopt, good, true},
        {"dataDirEmpty", QString(), good, false},
        {"dataDirSet", QStringLiteral("/tmp/dev"), good, false},
        {"plainHttp",
         std::nullopt,
         {"http://updates.example.com/desktopUpdateConfig", good.feedUrl, ""},
         false},
        {"plainHttpFeed", std::nullopt, {good.configUrl, "http://updates.example.com/macos.xml", ""}, false},
        {"loopbackHttp", std::nullopt, {"http://127.0.0.1:8080/desktopUpdateConfig", good.feedUrl, ""}, true},
        {"unset", std::nullopt, {"", "", ""}, false},
    };
    for (const Case& c : cases) {
        FakeEnvironment environment;
        if (c.dataDir) {
            environment.variables.insert(QStringLiteral("VESKO_DATA_DIR"), *c.dataDir);
        }
        // Refused settings give a null pointer and not an exception, so a caller has to test the
        // result before using it.
        const auto updates = DesktopUpdates::fromBuild(
            environment, {network, runner, nullptr, PackageInfo{"1.0.0", 1}, clock}, c.addresses);
        EXPECT_EQ(updates != nullptr, c.service) << c.name;
        if (updates) {
            // The platform is not passed in; fromBuild takes the one the test is running on, so no
            // fixed name can be expected here.
            EXPECT_EQ(updates->platform(), DesktopUpdates::currentPlatform());
        }
    }
}

TEST(DesktopUpdatesFromBuildTest, DownloadPageIsTheWebSitesLinuxPage) {
    QNetworkAccessManager network;
    FakeCommandRunner runner;
    ManualClock clock;
    // With or without a slash at the end of the site, the path must come out as /linux and not
    // //linux.
    for (const char* site :
         {"https://vesko.example.com", "https://vesko.example.com/", "http://127.0.0.1:5/"}) {
        // The page depends on the site and the platform alone: there is no package here and no
        // check has run.
        DesktopUpdates updates({QUrl("https://u.example.com/c"), QUrl("https://u.example.com/f"), QUrl(site)},
                               QStringLiteral("linux-x64"), {network, runner, nullptr, std::nullopt, clock});
        ASSERT_TRUE(updates.manualDownloadUrl()) << site;
        EXPECT_EQ(updates.manualDownloadUrl()->path(), QStringLiteral("/linux")) << site;
    }
    // Without a web site there is no page to offer, even on Linux.
    DesktopUpdates noSite({QUrl("https://u.example.com/c"), QUrl("https://u.example.com/f"), std::nullopt},
                          QStringLiteral("linux-x64"), {network, runner, nullptr, std::nullopt, clock});
    EXPECT_EQ(noSite.manualDownloadUrl(), std::nullopt);
}

} // namespace
} // namespace vesko
