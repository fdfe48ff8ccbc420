#include "tests/support/browser_fixture.h"
#include "tests/support/find_widget.h"
#include "tests/support/kit_window.h"
#include "vesko_desktop/pages/browsers_page.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/now_builder.h"
#include "vesko_desktop/ui/controls/switch.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::browserView;
using testing::find;
using testing::simulated;

const QDateTime kNow(QDate(2026, 1, 7), QTime(10, 30));

struct RowCase {
    const char* name;
    Json entry;
    QString text;
    ColorRole color;
    std::vector<BrowserAction> actions;
};

void PrintTo(const RowCase& value, std::ostream* out) {
    *out << value.name;
}

Json entry(const char* status, Json fields = Json::object()) {
    Json browser = Json{{"id", "chrome"}, {"name", "Google Chrome"}, {"status", status}};
    for (const auto& [key, value] : fields.items()) {
        browser[key] = value;
    }
    return browser;
}

std::int64_t inSeconds(int seconds) {
    return kNow.addSecs(seconds).toMSecsSinceEpoch();
}

class BrowserRowTextTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(BrowserRowTextTest, SaysTheStatusAndOffersTheButtonsOfItsCase) {
    const BrowserView browser = browserView(GetParam().entry);
    EXPECT_EQ(browserStatusText(browser, kNow), GetParam().text);
    EXPECT_EQ(browserStatusColor(browser.status()), GetParam().color);
    EXPECT_EQ(browserActions(browser), GetParam().actions);
}

using A = BrowserAction;
const Json kRunning = Json{{"installed", true}, {"running", true}};

INSTANTIATE_TEST_SUITE_P(
    Statuses, BrowserRowTextTest,
    ::testing::Values(
        RowCase{"protectedPrivateOff",
                entry("protected", {{"installed", true},
                                    {"running", true},
                                    {"connected", true},
                                    {"incognito", false},
                                    {"extensionVersion", "1.2.0"}}),
                "Protected in regular windows · Private windows off",
                ColorRole::good,
                {A::privateWindowSetup}},
        RowCase{"protectedWithVersion",
                entry("protected", {{"running", true},
                                    {"connected", true},
                                    {"incognito", true},
                                    {"extensionVersion", "1.2.0"}}),
                "Protected, extension 1.2.0",
                ColorRole::good,
                {}},
        RowCase{"protectedPlain",
                entry("protected", {{"running", true}, {"connected", true}}),
                "Protected",
                ColorRole::good,
                {}},
        RowCase{"starting",
                entry("starting", kRunning),
                "Checking for the extension…",
                ColorRole::textTertiary,
                {A::addExtension}},
        RowCase{"countingDown",
                entry("needsExtension", {{"running", true}, {"deadline", inSeconds(90)}}),
                "Needs the extension, closes in 1:30",
                ColorRole::danger,
                {A::addExtension, A::closeNow}},
        RowCase{"pastTheDeadline",
                entry("needsExtension", {{"running", true}, {"deadline", inSeconds(-5)}}),
                "Needs the extension, closes in 0:00",
                ColorRole::danger,
                {A::addExtension, A::closeNow}},
        RowCase{
            "unsupportedCountingDown",
            entry("needsExtension", {{"running", true}, {"supported", false}, {"deadline", inSeconds(61)}}),
            "Vesko can't protect it yet, closes in 1:01",
            ColorRole::danger,
            {A::closeNow}},
        RowCase{"unguardedReminder",
                entry("needsExtension", {{"installed", true}, {"running", true}, {"guarded", false}}),
                "Needs the extension",
                ColorRole::danger,
                {A::addExtension}},
        RowCase{"closing", entry("closing", kRunning), "Closing…", ColorRole::danger, {A::addExtension}},
        RowCase{"closed",
                entry("closedWithoutExtension", {{"installed", true}}),
                "Closed · Extension needed",
                ColorRole::danger,
                {A::addExtension}},
        RowCase{"unsupportedRunning",
                entry("unsupported", {{"running", true}, {"supported", false}}),
                "Not supported yet, running",
                ColorRole::textTertiary,
                {}},
        RowCase{"setupPending",
                entry("notRunning", {{"installed", true}, {"configured", false}}),
                "Setup pending · Not running",
                ColorRole::textTertiary,
                {A::addExtension}},
        RowCase{"notRunning",
                entry("notRunning", {{"installed", true}}),
                "Not running",
                ColorRole::textTertiary,
                {A::addExtension}},
        RowCase{"notInstalledUnsupported",
                entry("notInstalled", {{"supported", false}}),
                "Not supported yet",
                ColorRole::textTertiary,
                {}},
        RowCase{"unknownStatus",
                entry("hibernating", {{"installed", true}}),
                "Not running",
                ColorRole::textTertiary,
                {A::addExtension}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShownBrowsersTest, ListsInstalledRunningOrConnectedOnesThoseNeedingVeskoFirst) {
    const AgentState state(
        Json{
            {"browsers",
             Json::array(
                 {Json{{"id", "safari"}, {"installed", true}}, Json{{"id", "edge"}},
                  Json{{"id", "arc"}, {"connected", true}, {"hostRegistered", false}},
                  Json{{"id", "brave"}, {"installed", true}, {"running", true}, {"status", "needsExtension"}},
                  Json{{"id", "vivaldi"}, {"installed", true}, {"hostRegistered", false}},
                  Json{{"id", 7}, {"installed", true}}})}},
        kNow.toMSecsSinceEpoch());
    std::vector<QString> ids;
    const std::vector<BrowserView> shown = shownBrowsers(state);
    for (const BrowserView& browser : shown) {
        ids.push_back(browser.id());
    }
    EXPECT_EQ(ids, (std::vector<QString>{"brave", "safari", "arc", "vivaldi"}))
        << "a malformed id is left out";
    const std::vector<BrowserView> unconnected = unconnectedBrowsers(shown);
    ASSERT_EQ(unconnected.size(), 1u) << "arc is connected but not installed";
    EXPECT_EQ(unconnected[0].id(), QStringLiteral("vivaldi"));
}

// The page against the reference agent, driven with real input.
class BrowsersPageTest : public testing::BrowserFixture {
protected:
    void open(const Json& browsers) {
        connect(browsers);
        page = window.add(new BrowsersPage(controller.get(), &system));
        window.resize(760, 900);
        window.showActive();
        QCoreApplication::processEvents();
    }

    BrowserRow* row(const char* id) const {
        return page->findChild<BrowserRow*>(QStringLiteral("browser-%1").arg(QLatin1String(id)));
    }
    QString status(const char* id) const { return row(id)->subtitleLabel()->text(); }
    // Waits for the page to show what the agent's next state says.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    testing::KitWindow window;
    BrowsersPage* page = nullptr;
};

TEST_F(BrowsersPageTest, ListsTheBrowsersWithLiveCountdownsAndClosesOneNow) {
    open(Json::array(
        {simulated("firefox", "Firefox"), simulated("chrome", "Google Chrome", {{"running", true}}),
         simulated("brave", "Brave", {{"running", true}, {"extension", true}, {"incognito", false}}),
         simulated("edge", "Microsoft Edge", {{"installed", false}})}));
    ASSERT_TRUE(waitFor(
        [&] { return row("chrome") && status("chrome").startsWith("Needs the extension, closes in"); }));
    EXPECT_EQ(row("edge"), nullptr);
    EXPECT_EQ(page->findChild<Group*>(QStringLiteral("browserList"))->rowLayout()->indexOf(row("chrome")), 1)
        << "the browser that needs Vesko comes first";
    EXPECT_EQ(status("brave"), QStringLiteral("Protected in regular windows · Private windows off"));
    EXPECT_TRUE(find<VButton>("browserPrivate", row("brave"))->isVisible());
    EXPECT_EQ(status("firefox"), QStringLiteral("Not running"));
    EXPECT_FALSE(find<QWidget>("noBrowsers")->isVisible());

    // The countdown moves once a second.
    EXPECT_TRUE(page->nowBuilder()->ticking());
    const QString before = status("chrome");
    EXPECT_TRUE(waitFor([&] { return status("chrome") != before; }));

    QTest::mouseClick(find<VButton>("browserClose", row("chrome")), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return status("chrome") == QStringLiteral("Closed · Extension needed"); }));
    EXPECT_FALSE(find<VButton>("browserClose", row("chrome"))->isVisible());
    EXPECT_EQ(agent.browsers()[1].value("running", true), false) << "the simulated browser ended closed";
}

TEST_F(BrowsersPageTest, ConnectRowNamesEveryUnregisteredBrowserUntilConnected) {
    open(Json::array({simulated("chrome", "Google Chrome"), simulated("firefox", "Firefox"),
                      simulated("safari", "Safari", {{"installed", false}})}));
    auto* connectRow = find<GroupRow>("connectRow");
    ASSERT_TRUE(waitFor([&] { return connectRow->isVisible(); }));
    EXPECT_EQ(connectRow->titleLabel()->text(),
              QStringLiteral("Vesko isn't connected to Google Chrome, Firefox yet"));
    QTest::mouseClick(find<VButton>("connectBrowsers"), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !connectRow->isVisible(); }));
}

TEST_F(BrowsersPageTest, GuardSettingsSendWhatIsChosenAndShowAnUnofferedGraceAsTwoMinutes) {
    open(Json::array({simulated("chrome", "Google Chrome")}));
    auto* grace = find<VDropdown<int>>("graceDropdown");
    EXPECT_EQ(grace->currentLabel(), QStringLiteral("2 minutes"));
    EXPECT_FALSE(page->nowBuilder()->ticking()) << "nothing counts down";

    QTest::mouseClick(grace, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return grace->menu() && grace->menu()->isVisible(); }));
    const QList<QAction*> items = grace->menu()->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3]->text(), QStringLiteral("Never (only remind)"));
    QTest::mouseClick(grace->menu(), Qt::LeftButton, {}, grace->menu()->actionGeometry(items[2]).center());
    EXPECT_TRUE(waitFor([&] { return controller->state()->guard().graceMinutes() == 10; }));
    EXPECT_TRUE(waitFor([&] { return grace->currentLabel() == QStringLiteral("10 minutes"); }));

    EXPECT_EQ(testing::runTask(controller->setGuard(std::nullopt, 3)), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return grace->currentLabel() == QStringLiteral("2 minutes"); }));

    auto* blockUnsupported = find<VSwitch>("blockUnsupported");
    QTest::mouseClick(blockUnsupported, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return controller->state()->guard().blockUnsupported(); }));
    EXPECT_TRUE(waitFor([&] { return blockUnsupported->value(); }));
    EXPECT_FALSE(find<QWidget>("strictNote")->isVisible());
}

TEST_F(BrowsersPageTest, StrictNoteShowsWhileALockedProfileRuns) {
    open(Json::array({simulated("chrome", "Google Chrome")}));
    QString created;
    ASSERT_EQ(testing::runTask(controller->createProfile(QStringLiteral("Work"),
                                                         [&](const QString& id) { created = id; })),
              std::nullopt);
    ASSERT_EQ(testing::runTask(controller->lockProfile(created, 30)), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return find<QWidget>("strictNote")->isVisible(); }));
}

TEST_F(BrowsersPageTest, SetupGuideOpensTheChromiumGuideOrShowsItsAddressWhenItCannot) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"installed", false}})}));
    EXPECT_TRUE(find<QWidget>("noBrowsers")->isVisible());
    exitCode = 1;
    QTest::mouseClick(find<VButton>("setupGuide"), Qt::LeftButton);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return (dialog = window.findChild<QWidget*>(QStringLiteral("setupGuideDialog"))); }));
    EXPECT_EQ(runner.commandLines(), QStringList{"xdg-open https://vesko.example/browser-setup#chromium"});
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("setupGuideAddress"))->text(),
              QStringLiteral("https://vesko.example/browser-setup#chromium"));
    QTest::mouseClick(find<VButton>("setupGuideDone", dialog), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return !window.findChild<QWidget*>(QStringLiteral("setupGuideDialog")); }));
}

TEST_F(BrowsersPageTest, TabFollowsTheScreenFromTheBrowserRowsDown) {
    // The page is built connected, as when the app opens it with the agent running, after a Tab stop.
    connect(Json::array(
        {simulated("chrome", "Google Chrome", {{"running", true}}), simulated("firefox", "Firefox")}));
    auto* before = window.add(new QWidget);
    before->setObjectName(QStringLiteral("before"));
    before->setFocusPolicy(Qt::StrongFocus);
    page = window.add(new BrowsersPage(controller.get(), &system));
    window.resize(760, 1400);
    window.showActive();
    ASSERT_TRUE(
        waitFor([&] { return row("chrome") && find<VButton>("browserAdd", row("chrome"))->isVisible(); }));

    before->setFocus(Qt::TabFocusReason);
    std::vector<std::string> names;
    std::vector<int> tops;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == before) {
            break;
        }
        names.push_back(now->objectName().toStdString());
        tops.push_back(now->mapTo(&window, QPoint()).y());
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "browserAdd") << "the first row's button comes first";
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "setupGuide"), names.end());
}

TEST_F(BrowsersPageTest, AgentControlsAreDisabledWithoutAConnection) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(
        waitFor([&] { return row("chrome") && find<VButton>("browserAdd", row("chrome"))->isVisible(); }));
    const auto agentControls = [&] {
        return std::vector<QWidget*>{find<VDropdown<int>>("graceDropdown"), find<VSwitch>("blockUnsupported"),
                                     find<VButton>("connectBrowsers"),
                                     find<VButton>("browserAdd", row("chrome"))};
    };
    for (QWidget* control : agentControls()) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    agent.kill();
    ASSERT_TRUE(waitFor([&] { return !controller->isConnected(); }));
    QCoreApplication::processEvents();
    ASSERT_NE(row("chrome"), nullptr) << "the last state stays shown";
    for (QWidget* control : agentControls()) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    EXPECT_TRUE(find<VButton>("setupGuide")->isEnabled()) << "the guide needs no agent";
}

TEST_F(BrowsersPageTest, IgnoresPointerInputWhileDisconnected) {
    auto offline = std::make_unique<AgentController>(
        []() -> QCoro::Task<std::unique_ptr<AgentClient>> { throw std::runtime_error("no agent"); },
        std::chrono::milliseconds(1000));
    page = window.add(new BrowsersPage(offline.get(), &system));
    window.showActive();
    VButton* guide = find<VButton>("setupGuide");
    page->ensureWidgetVisible(guide);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      guide->mapTo(&window, guide->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_TRUE(guide->isVisible());
    delete page;
}

} // namespace
} // namespace vesko
