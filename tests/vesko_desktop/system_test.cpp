/*
 * Checks how browser ids, site settings and folder paths turn into addresses and commands, with a
 * fake command runner and method channels in place of the real desktop. Parameter tables cover the
 * plain lookups, while the System tests run a coroutine to its end with runTask and then read the
 * commands the fake recorded. Runner and channels belong to the fixture, so a test that makes
 * several Systems finds their commands in one list, in call order. Outcomes are set through hooks
 * on the fakes, which a test may change between calls.
 */
#include "tests/support/fake_platform.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"

#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::FakeCommandRunner;
using testing::runTask;

// Plain hosts without a scheme, which from() has to turn into https sites; being fixed, they keep
// the expected addresses independent of the build settings.
const GuideSites kSites = GuideSites::from(QStringLiteral("vesko.example"), QStringLiteral("addons.example"));

struct PageCase {
    const char* id;
    const char* page;
    const char* guide;
};

// GoogleTest finds this by argument-dependent lookup and prints the id for a failed case; without
// it the struct's bytes would appear.
void PrintTo(const PageCase& value, std::ostream* out) {
    *out << value.id;
}

class BrowserPagesTest : public ::testing::TestWithParam<PageCase> {};

// The two lookups need not split the ids in the same way: brave has its own page and its own guide
// anchor, edge its own page but the shared chromium anchor, and firefox an add-on address instead
// of a setup guide.
TEST_P(BrowserPagesTest, ComeFromTheFixedTables) {
    const QString id = QString::fromUtf8(GetParam().id);
    EXPECT_EQ(extensionsPageFor(id), QString::fromUtf8(GetParam().page));
    EXPECT_EQ(browserSetupGuide(id, kSites).toString(), QString::fromUtf8(GetParam().guide));
}

// The index names the cases, from 0 for brave to 8 for the last, since GoogleTest allows no
// hyphens, spaces or quotes in test names and some ids have them.
INSTANTIATE_TEST_SUITE_P(
    Ids, BrowserPagesTest,
    ::testing::Values(
        PageCase{"brave", "brave://extensions", "https://vesko.example/browser-setup#brave"},
        PageCase{"edge", "edge://extensions", "https://vesko.example/browser-setup#chromium"},
        PageCase{"arc", "arc://extensions", "https://vesko.example/browser-setup#chromium"},
        PageCase{"vivaldi", "vivaldi://extensions", "https://vesko.example/browser-setup#chromium"},
        PageCase{"firefox", "about:addons",
                 "https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/"},
        PageCase{"chrome", "chrome://extensions", "https://vesko.example/browser-setup#chromium"},
        PageCase{"chromium", "chrome://extensions", "https://vesko.example/browser-setup#chromium"},
        PageCase{"chrome-for-testing", "chrome://extensions", "https://vesko.example/browser-setup#chromium"},
        // Agent text never reaches a page or an address: an unknown id falls back to the fixed values.
        PageCase{"x\" & do shell script \"rm", "chrome://extensions",
                 "https://vesko.example/browser-setup#chromium"}),
    [](const auto& info) { return std::to_string(info.index); });

struct SiteCase {
    const char* website;
    const char* addons;
    const char* chromeGuide;
    const char* firefoxGuide;
};

void PrintTo(const SiteCase& value, std::ostream* out) {
    *out << value.website << " " << value.addons;
}

class GuideSitesTest : public ::testing::TestWithParam<SiteCase> {};

// In the last case the scheme http becomes https, port 9000 and the path /site stay, and the query
// and fragment are dropped before browser-setup is added. A slash at the end of a path is not
// doubled, and spaces around a site are trimmed.
TEST_P(GuideSitesTest, GuidesKeepTheSitesPortAndPathAndAreAlwaysHttps) {
    const GuideSites sites =
        GuideSites::from(QString::fromUtf8(GetParam().website), QString::fromUtf8(GetParam().addons));
    EXPECT_EQ(browserSetupGuide(QStringLiteral("chrome"), sites).toString(),
              QString::fromUtf8(GetParam().chromeGuide));
    EXPECT_EQ(browserSetupGuide(QStringLiteral("firefox"), sites).toString(),
              QString::fromUtf8(GetParam().firefoxGuide));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GuideSitesTest,
    ::testing::Values(SiteCase{"https://vesko.app", "https://addons.mozilla.org",
                               "https://vesko.app/browser-setup#chromium",
                               "https://addons.mozilla.org/firefox/addon/vesko-block-shorts-reels-we1/"},
                      SiteCase{"vesko.example", "addons.example",
                               "https://vesko.example/browser-setup#chromium",
                               "https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/"},
                      SiteCase{"https://vesko.example:8443/shop/", "https://addons.example:444/de",
                               "https://vesko.example:8443/shop/browser-setup#chromium",
                               "https://addons.example:444/de/firefox/addon/vesko-block-shorts-reels-we1/"},
                      SiteCase{"http://127.0.0.1:9000/site?x=1#top", " https://addons.example/ ",
                               "https://127.0.0.1:9000/site/browser-setup#chromium",
                               "https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/"}),
    [](const auto& info) { return std::to_string(info.index); });

// The sites depend on the build, so no host is spelled out here. Called without sites,
// browserSetupGuide has to use these same settings, which the matching add-on host shows.
TEST(GuideSiteSettingsTest, BuildSettingsGiveTheSites) {
    const GuideSites sites = GuideSites::fromBuildSettings();
    EXPECT_FALSE(sites.website.host().isEmpty());
    EXPECT_EQ(browserSetupGuide(QStringLiteral("chrome")).scheme(), QStringLiteral("https"));
    EXPECT_EQ(browserSetupGuide(QStringLiteral("firefox")).host(), sites.addons.host());
}

class SystemTest : public ::testing::Test {
protected:
    System system(DesktopOs os) { return System(runner, channels, os, kSites); }

    FakeCommandRunner runner;
    MethodChannels channels;
};

TEST_F(SystemTest, SetupGuideOpensByBundleOnMacAndInTheDefaultBrowserOnLinux) {
    int exitCode = 0;
    // Captured by reference, so setting exitCode later changes the outcome of the next command
    // without a new hook.
    runner.onRun = [&](const FakeCommandRunner::Command&) { return CommandResult{exitCode, {}}; };
    System mac = system(DesktopOs::macOS);
    EXPECT_TRUE(runTask(mac.openBrowserSetupGuide(QStringLiteral("brave"))));
    EXPECT_TRUE(runTask(mac.openBrowserSetupGuide(QStringLiteral("firefox"))));
    exitCode = 1;
    EXPECT_FALSE(runTask(system(DesktopOs::linuxDesktop).openBrowserSetupGuide(QStringLiteral("chrome"))));
    // The third command is recorded although it failed. On the Mac, Brave's guide opens in Safari,
    // while the Firefox add-on page opens in Firefox itself.
    EXPECT_EQ(runner.commandLines(),
              (QStringList{"open -b com.apple.Safari https://vesko.example/browser-setup#brave",
                           "open -b org.mozilla.firefox "
                           "https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/",
                           "xdg-open https://vesko.example/browser-setup#chromium"}));

    // A runner that throws has to end up as false, the same as exit code 1, and not reach the
    // caller as an exception.
    runner.onRun = [](const FakeCommandRunner::Command&) -> CommandResult {
        throw CommandError("no xdg-open");
    };
    EXPECT_FALSE(runTask(system(DesktopOs::linuxDesktop).openBrowserSetupGuide(QStringLiteral("chrome"))));
}

TEST_F(SystemTest, ExtensionsPageOnMacRunsTheNewTabScriptAndFallsBackToBringingTheBrowserUp) {
    int exitCode = 0;
    runner.onRun = [&](const FakeCommandRunner::Command&) { return CommandResult{exitCode, {}}; };
    System mac = system(DesktopOs::macOS);
    EXPECT_TRUE(runTask(mac.openExtensionsPage(QStringLiteral("brave"))));
    ASSERT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(runner.commands[0].program, QStringLiteral("osascript"));
    EXPECT_EQ(runner.commands[0].arguments,
              (QStringList{
                  "-e", "tell application id \"com.brave.Browser\"\n"
                        "  activate\n"
                        "  if (count of windows) is 0 then make new window\n"
                        "  tell front window to make new tab with properties {URL:\"brave://extensions\"}\n"
                        "end tell"}));

    // With exit code 1 the script fails first, and a second command then brings the browser up by
    // its bundle id. The answer is still false, as the page was not opened.
    exitCode = 1;
    runner.commands.clear();
    EXPECT_FALSE(runTask(mac.openExtensionsPage(QStringLiteral("chrome-for-testing"))));
    ASSERT_EQ(runner.commands.size(), 2u);
    EXPECT_EQ(runner.commandLines()[1], QStringLiteral("open -b com.google.chrome.for.testing"));

    // Cleared so that the empty list below speaks for these two calls: neither Firefox nor an
    // unknown id runs the script or the fallback.
    runner.commands.clear();
    EXPECT_FALSE(runTask(mac.openExtensionsPage(QStringLiteral("firefox"))));
    EXPECT_FALSE(runTask(mac.openExtensionsPage(QStringLiteral("netscape"))));
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(SystemTest, ExtensionsPageOnLinuxStartsTheInstalledBrowserWithThePage) {
    System onLinux = system(DesktopOs::linuxDesktop);
    EXPECT_FALSE(runTask(onLinux.openExtensionsPage(QStringLiteral("chrome")))) << "not installed";
    EXPECT_TRUE(runner.commands.empty());

    // The fake finds just the programs entered here, so Chrome was missing above. The id chromium
    // is matched by the program name chromium-browser, and the command uses the full path found.
    runner.programs[QStringLiteral("chromium-browser")] = QStringLiteral("/usr/bin/chromium-browser");
    runner.programs[QStringLiteral("vivaldi-stable")] = QStringLiteral("/opt/vivaldi/vivaldi-stable");
    EXPECT_TRUE(runTask(onLinux.openExtensionsPage(QStringLiteral("chromium"))));
    EXPECT_TRUE(runTask(onLinux.openExtensionsPage(QStringLiteral("vivaldi"))));
    EXPECT_FALSE(runTask(onLinux.openExtensionsPage(QStringLiteral("firefox"))));
    EXPECT_EQ(runner.commandLines(), (QStringList{"/usr/bin/chromium-browser chrome://extensions",
                                                  "/opt/vivaldi/vivaldi-stable vivaldi://extensions"}));
    EXPECT_TRUE(runner.commands[0].detached);

    runner.onStartDetached = [](const FakeCommandRunner::Command&) { throw CommandError("cannot start"); };
    EXPECT_FALSE(runTask(onLinux.openExtensionsPage(QStringLiteral("chromium"))));
}

// Safari goes through the method channel and not through a command, even on a System made for
// Linux; without a handler the answer is false.
TEST_F(SystemTest, SafariSettingsAnswerOnlyWithTheChannelsTrue) {
    System onLinux = system(DesktopOs::linuxDesktop);
    EXPECT_FALSE(runTask(onLinux.openExtensionsPage(QStringLiteral("safari")))) << "no handler";

    MethodResult answer = MethodResult::success(true);
    QStringList methods;
    channels.setHandler(QStringLiteral("vesko/safari"),
                        [&](QString method, QVariant) -> QCoro::Task<MethodResult> {
                            methods.append(method);
                            co_return answer;
                        });
    EXPECT_TRUE(runTask(onLinux.openSafariExtensionSettings()));
    // A string such as yes would become true in a QVariant's conversion to bool, so the type of
    // the answer has to count as well as its value.
    for (const MethodResult& other :
         {MethodResult::success(false), MethodResult::success(QStringLiteral("yes")),
          MethodResult::error(QStringLiteral("no Safari")), MethodResult::notImplemented()}) {
        answer = other;
        EXPECT_FALSE(runTask(onLinux.openSafariExtensionSettings()));
    }
    EXPECT_EQ(methods.front(), QStringLiteral("showExtensionSettings"));
    EXPECT_TRUE(runner.commands.empty());
}

// Two ways of failing are covered: open ends with code 3 and xdg-open throws, and neither may
// disturb the caller.
TEST_F(SystemTest, OpenFolderRunsTheFileManagerAndIgnoresTheOutcome) {
    runner.onRun = [](const FakeCommandRunner::Command& command) -> CommandResult {
        if (command.program == QLatin1String("xdg-open")) {
            throw CommandError("missing");
        }
        return {3, {}};
    };
    runTask(system(DesktopOs::macOS).openFolder(QStringLiteral("/Users/ada/Library/Vesko data")));
    runTask(system(DesktopOs::linuxDesktop).openFolder(QStringLiteral("/home/ada/.local/share/Vesko")));
    EXPECT_EQ(runner.commandLines(),
              (QStringList{"open /Users/ada/Library/Vesko data", "xdg-open /home/ada/.local/share/Vesko"}));
}

} // namespace
} // namespace vesko
