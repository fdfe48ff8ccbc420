/*
 * Checks the prompt for a browser that runs without the extension, from its wording up to its life
 * in a window. Table cases feed made-up browsers to the functions that choose headline, message
 * and buttons. The fixture then puts BrowserOverlays on a window: each change from the controller
 * calls rebuild(), which picks a browser whose episode is not yet dismissed and hands it to the
 * overlays, while the prompt's buttons add to the dismissed set and rebuild again. open() has to
 * come first in those tests, since it creates the overlays. The final test runs one prompt alone
 * to watch its countdown end.
 */
#include "browser_fixture.h"
#include "vesko_desktop/ui/browser_prompt.h"
#include "vesko_desktop/ui/now_builder.h"
#include "vesko_desktop/ui/overlays.h"
#include "vesko_desktop/ui/text_label.h"

#include <QHBoxLayout>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using testing::browserView;
using testing::runTask;
using testing::simulated;
using Role = PromptButton::Role;

// One row of the table: status, supported, adding and countdown go in, and the rest is what must
// come out. A countdown of nullopt means there is no time to show. The buttons are compared in
// order, so a changed order fails as well.
struct PromptCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    const char* status;
    bool supported;
    bool adding;
    std::optional<QString> countdown;
    QString headline;
    QString message;
    std::vector<std::pair<Role, QString>> buttons;
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const PromptCase& value, std::ostream* out) {
    *out << value.name;
}

class PromptTextTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptTextTest, FollowsTheFirstMatchingCase) {
    const PromptCase& c = GetParam();
    // Every row uses the name Chrome, which lets the expected texts be written out in full.
    const BrowserView browser = browserView(
        Json{{"id", "chrome"}, {"name", "Chrome"}, {"status", c.status}, {"supported", c.supported}});
    EXPECT_EQ(promptHeadline(browser, c.adding), c.headline);
    EXPECT_EQ(promptMessage(browser, c.adding, c.countdown), c.message);
    std::vector<std::pair<Role, QString>> buttons;
    for (const PromptButton& button : promptButtons(browser, c.adding)) {
        buttons.emplace_back(button.role, button.label);
        // The button kind follows from the role alone, so it is checked here instead of in the
        // table: only the add button is primary, and addAgain is not.
        EXPECT_EQ(button.kind, button.role == Role::add ? ButtonKind::primary : ButtonKind::secondary);
    }
    EXPECT_EQ(buttons, c.buttons);
}

const QString kNotNow = QStringLiteral("Not now");
// Contains the browser's name, so it fits only rows built for Chrome.
const QString kCloseNow = QStringLiteral("Close Chrome now");
const QString kAdd = QStringLiteral("Add extension…");

// The rows show which condition wins. A closed or closing status comes before everything else:
// "closing" has both adding and a countdown of "0:00" set, yet its text mentions neither. With
// needsExtension, adding comes next and replaces the reminder by the "Add Vesko" wording. After
// that, supported decides whether an add button is offered, and a countdown changes only the
// message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromptTextTest,
    ::testing::Values(
        PromptCase{
            "closed",
            "closedWithoutExtension",
            true,
            false,
            std::nullopt,
            "Vesko closed Chrome",
            "Add the Vesko extension before browsing in Chrome. The setup guide explains how to install it "
            "and protect private windows.",
            {{Role::dismiss, "OK"}, {Role::add, kAdd}}},
        PromptCase{
            "closedUnsupported",
            "closedWithoutExtension",
            false,
            false,
            std::nullopt,
            "Vesko closed Chrome",
            "Add the Vesko extension before browsing in Chrome. The setup guide explains how to install it "
            "and protect private windows.",
            {{Role::dismiss, "OK"}}},
        PromptCase{
            "closing",
            "closing",
            true,
            true,
            QStringLiteral("0:00"),
            "Vesko is closing Chrome",
            "Chrome ran without the Vesko extension, so Vesko is closing it. Add the extension before you "
            "open Chrome again.",
            {{Role::dismiss, "OK"}}},
        PromptCase{"addingCountdown",
                   "needsExtension",
                   true,
                   true,
                   QStringLiteral("1:05"),
                   "Add Vesko to Chrome",
                   "Vesko closes Chrome in 1:05 if it's still missing.",
                   {{Role::dismiss, "Hide"},
                    {Role::close, kCloseNow},
                    {Role::addAgain, "Open Extensions page again"}}},
        PromptCase{"addingReminder",
                   "needsExtension",
                   true,
                   true,
                   std::nullopt,
                   "Add Vesko to Chrome",
                   "Vesko notices as soon as it's added.",
                   {{Role::dismiss, "Hide"},
                    {Role::close, kCloseNow},
                    {Role::addAgain, "Open Extensions page again"}}},
        PromptCase{"reminder",
                   "needsExtension",
                   true,
                   false,
                   std::nullopt,
                   "Chrome is running without Vesko",
                   "Add the Vesko extension to Chrome, so Vesko can filter it.",
                   {{Role::dismiss, kNotNow}, {Role::close, kCloseNow}, {Role::add, kAdd}}},
        PromptCase{"countdown",
                   "needsExtension",
                   true,
                   false,
                   QStringLiteral("2:00"),
                   "Chrome is running without Vesko",
                   "Add the Vesko extension to Chrome. If it's still missing, Vesko closes Chrome in 2:00.",
                   {{Role::dismiss, kNotNow}, {Role::close, kCloseNow}, {Role::add, kAdd}}},
        PromptCase{"unsupportedReminder",
                   "needsExtension",
                   false,
                   false,
                   std::nullopt,
                   "Chrome is running without Vesko",
                   "Vesko can't protect Chrome yet. Use a browser that has the Vesko extension.",
                   {{Role::dismiss, kNotNow}, {Role::close, kCloseNow}}},
        PromptCase{
            "unsupportedCountdown",
            "needsExtension",
            false,
            false,
            QStringLiteral("0:42"),
            "Chrome is running without Vesko",
            "Vesko can't protect Chrome yet, so it closes Chrome in 0:42. Use a browser that has the Vesko "
            "extension.",
            {{Role::dismiss, kNotNow}, {Role::close, kCloseNow}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A shell-like window: a sidebar beside the registered page area, with the browser overlays driven the
// way the shell drives them (the first browser needing Vesko whose episode is not dismissed).
class BrowserPromptTest : public testing::BrowserFixture {
protected:
    // Call this once per test, because it gives the window its layout. The final rebuild() covers
    // state that arrived before the changed signal was connected.
    void open(const Json& browsers) {
        connect(browsers);
        window.resize(900, 640);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        sidebarButton = new VButton(QStringLiteral("Browsers"));
        sidebarButton->setAction([this] { ++sidebarTaps; });
        sidebarButton->setFixedWidth(240);
        pageArea = new QWidget;
        row->addWidget(sidebarButton);
        row->addWidget(pageArea, 1);
        // Registered before the overlays are created, so that the prompt is laid over this widget
        // and leaves the sidebar free.
        OverlayHost::of(&window)->setPageArea(pageArea);
        overlays = std::make_unique<BrowserOverlays>(
            &window, &system,
            BrowserOverlays::Actions{.close =
                                         [this](const BrowserView& browser) {
                                             // The episode is marked first, so that no rebuild can
                                             // bring the prompt back while the agent is still
                                             // working on the request.
                                             dismissed.insert(browser.episode());
                                             // Read before the close request is made and before
                                             // rebuild(), so it is true only if the overlays took
                                             // the prompt down themselves.
                                             closedBeforeReply = overlays->prompt() == nullptr;
                                             report(&window, controller->closeBrowser(browser.id()));
                                             rebuild();
                                         },
                                     .dismiss =
                                         [this](const BrowserView& browser) {
                                             dismissed.insert(browser.episode());
                                             rebuild();
                                         },
                                     .dismissSetup = [this] { setupDismissed = true; }});
        // The window is the connection's context, so the link ends when the window is destroyed,
        // which happens before the controller inherited from the base fixture goes.
        QObject::connect(controller.get(), &AgentController::changed, &window, [this] { rebuild(); });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        rebuild();
    }

    // Skips dismissed episodes instead of stopping at them, so a dismissed browser does not hold
    // back the prompt for another one.
    void rebuild() {
        std::optional<BrowserView> prompt;
        for (const BrowserView& browser : controller->state()->browsersNeedingVesko()) {
            if (!dismissed.contains(browser.episode())) {
                prompt = browser;
                break;
            }
        }
        // Called even when nothing was found: passing no browser is what takes a visible prompt
        // down.
        overlays->show(prompt, controller->state(), {});
    }

    BrowserPrompt* prompt() const { return overlays->prompt(); }
    // This and text() go through prompt() without a check, so wait until a prompt is shown before
    // using them.
    VButton* button(const char* name) const { return prompt()->findChild<VButton*>(QLatin1String(name)); }
    QString text(const char* name) const {
        return prompt()->findChild<TextLabel*>(QLatin1String(name))->text();
    }
    bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
        return QTest::qWaitFor(condition, ms);
    }

    QWidget window;
    VButton* sidebarButton = nullptr;
    QWidget* pageArea = nullptr;
    int sidebarTaps = 0;
    std::unique_ptr<BrowserOverlays> overlays;
    // Holds episodes and not browser ids, so the same browser can prompt again once a new
    // countdown starts.
    QSet<QString> dismissed;
    bool closedBeforeReply = false;
    bool setupDismissed = false;
};

TEST_F(BrowserPromptTest, CountsDownOverThePageAreaOnlyAndClosingHidesItAtOnce) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    EXPECT_EQ(text("promptHeadline"), QStringLiteral("Google Chrome is running without Vesko"));
    // Only the minute is matched, because the seconds depend on how long the window took to
    // appear.
    ASSERT_TRUE(text("promptMessage").contains(QStringLiteral("Vesko closes Google Chrome in 1:")));
    const QString before = text("promptMessage");
    EXPECT_TRUE(waitFor([&] { return text("promptMessage") != before; })) << "the countdown moves";

    // The sheet hangs from the top of the page area; the sidebar beside it still takes clicks.
    QWidget* layer = prompt()->parentWidget();
    EXPECT_EQ(layer->parentWidget(), pageArea);
    EXPECT_EQ(prompt()->mapTo(pageArea, QPoint(0, 0)).y(), 0);
    // The sidebar takes 240 of the 900 pixels, so the page area has at most 660; the prompt keeps
    // its own width and does not fill it.
    EXPECT_EQ(prompt()->width(), 500);
    // Sent to the window and not to the button, so Qt decides which widget lies under the point. A
    // layer reaching over the sidebar would catch the click and leave the count at 0.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, sidebarButton->geometry().center());
    EXPECT_EQ(sidebarTaps, 1);

    QTest::mouseClick(button("promptClose"), Qt::LeftButton);
    EXPECT_TRUE(closedBeforeReply);
    // No event loop turn has passed since the click, so the prompt went away without waiting for
    // the agent. The new status arrives later and is waited for below.
    EXPECT_EQ(overlays->prompt(), nullptr);
    EXPECT_TRUE(waitFor([&] {
        return controller->state()->browsers()[0].status() == BrowserStatus::closedWithoutExtension;
    }));
    // The closed browser is a new situation of the same episode: it stays dismissed.
    QCoreApplication::processEvents();
    EXPECT_EQ(overlays->prompt(), nullptr);
}

TEST_F(BrowserPromptTest, ANewCountdownBringsAFreshPromptBack) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    QTest::mouseClick(button("promptDismiss"), Qt::LeftButton);
    EXPECT_EQ(overlays->prompt(), nullptr);

    // The browser quits and starts again: the agent starts a new countdown, a new episode.
    agent.setBrowsers(Json::array({simulated("chrome", "Google Chrome", {{"running", false}})}));
    // Waits until the controller has seen the browser stop, so that the restart below counts as a
    // new run and not as no change at all.
    ASSERT_TRUE(waitForBrowser(QStringLiteral("chrome"), [](const BrowserView& b) { return !b.running(); }));
    QTest::qWait(20);
    agent.setBrowsers(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    EXPECT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    EXPECT_EQ(text("promptHeadline"), QStringLiteral("Google Chrome is running without Vesko"));
}

TEST_F(BrowserPromptTest, ChromesAddExtensionOpensTheGuideAndLeavesThePromptAsItIs) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    const QString headline = text("promptHeadline");
    QTest::mouseClick(button("promptAdd"), Qt::LeftButton);
    // The fake runner records the command instead of starting a browser. Chrome's button opens a
    // guide and does not switch the prompt to the adding steps, unlike Safari's in the next test.
    EXPECT_TRUE(waitFor([&] { return !runner.commands.empty(); }));
    EXPECT_EQ(runner.commandLines(), QStringList{"xdg-open https://vesko.example/browser-setup#chromium"});
    QCoreApplication::processEvents();
    EXPECT_EQ(text("promptHeadline"), headline);
    EXPECT_EQ(button("promptAdd")->text(), QStringLiteral("Add extension…"));
}

TEST_F(BrowserPromptTest, SafarisAddExtensionOpensItsSettingsOnceAndShowsTheSteps) {
    int calls = 0;
    // Safari's settings are opened through a method channel, not a command. The answer is held
    // back for 200 ms so that a second click can fall into the time of the pending call; the timer
    // lives in the coroutine's frame and so lasts through the wait.
    channels.setHandler(QStringLiteral("vesko/safari"), [&](QString, QVariant) -> QCoro::Task<MethodResult> {
        ++calls;
        QTimer delay;
        delay.setSingleShot(true);
        delay.start(200);
        co_await delay;
        co_return MethodResult::success(true);
    });
    open(Json::array({simulated("safari", "Safari", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    QTest::mouseClick(button("promptAdd"), Qt::LeftButton);
    // Must have no effect, because the first click disabled the button; the call count below stays
    // at 1.
    QTest::mouseClick(button("promptAdd"), Qt::LeftButton);
    EXPECT_FALSE(button("promptAdd")->isEnabled());
    // The successful answer moves the prompt into its adding state, with the same labels as the
    // adding rows of the table but with Safari's name.
    ASSERT_TRUE(waitFor([&] { return text("promptHeadline") == QStringLiteral("Add Vesko to Safari"); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(prompt()->findChild<AddExtensionSteps*>()->texts().front(),
              QStringLiteral("In Safari's Settings › Extensions, which just opened, turn on Vesko."));
    EXPECT_EQ(button("promptDismiss")->text(), QStringLiteral("Hide"));
    EXPECT_EQ(button("promptClose")->text(), QStringLiteral("Close Safari now"));
    EXPECT_EQ(button("promptAdd")->text(), QStringLiteral("Open Extensions page again"));
    // Enabled again after the answer, so that the settings page can be opened another time.
    EXPECT_TRUE(button("promptAdd")->isEnabled());
}

TEST(BrowserPromptCountdownTest, StopsAtZero) {
    const QDateTime now = QDateTime::currentDateTime();
    const AgentState state(Json{{"now", now.toMSecsSinceEpoch()}}, now);
    // The deadline lies 1200 ms after the same instant that the state carries as its time. The
    // text starts at 0:01, so a part of a second is dropped and not rounded up.
    const BrowserView browser = browserView(Json{{"id", "chrome"},
                                                 {"name", "Chrome"},
                                                 {"status", "needsExtension"},
                                                 {"running", true},
                                                 {"deadline", now.addMSecs(1200).toMSecsSinceEpoch()}});
    BrowserPrompt prompt(browser, state, nullptr, {});
    // Refreshes ten times a second, so the change to 0:00 is seen soon after it is due.
    prompt.nowBuilder()->setInterval(std::chrono::milliseconds(100));
    prompt.setBrowser(browser, state);
    prompt.show();
    auto* message = prompt.findChild<TextLabel*>(QStringLiteral("promptMessage"));
    EXPECT_TRUE(message->text().endsWith(QStringLiteral("closes Chrome in 0:01.")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().endsWith(QStringLiteral("in 0:00.")); }, 3000));
    // Leaves time for about three more refreshes, none of which may change the text.
    QTest::qWait(300);
    EXPECT_TRUE(message->text().endsWith(QStringLiteral("in 0:00."))) << "never below zero";
}

} // namespace
} // namespace vesko
