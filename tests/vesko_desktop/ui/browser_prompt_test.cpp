/*
 * Checks the prompt for a browser that runs without the extension, from its texts up to its
 * behaviour inside the whole shell. The parameterized cases call the text functions directly. The
 * fixture tests start with open(), which connects a controller to the reference agent and builds a
 * Shell on it; browser lists set on the agent then arrive as new state, and clicks go back through
 * the controller or the command runner. These tests wait for a state or a widget before they check
 * it, and flush the shell where a pending update must be applied first. The last two tests build a
 * BrowserPrompt alone, without shell or agent, to check its countdown and layout.
 */
#include "tests/support/browser_fixture.h"
#include "tests/support/fake_session.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/pages/browsers_page.h"
#include "vesko_desktop/ui/browser_prompt.h"
#include "vesko_desktop/ui/controls/now_builder.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

namespace vesko {
namespace {

using testing::browserView;
using testing::runTask;
using testing::simulated;
using Role = PromptButton::Role;

// One row of the table: status, supported, adding and countdown are the inputs, and headline,
// message and buttons are the expected output. The name only labels the row.
struct PromptCase {
    const char* name;
    const char* status;
    bool supported;
    bool adding;
    // The remaining time, already formatted. No value means there is no deadline, and the message
    // then has to read as a plain reminder.
    std::optional<QString> countdown;
    QString headline;
    QString message;
    // Compared as a whole and in order, so a missing, extra or moved button fails the case.
    std::vector<std::pair<Role, QString>> buttons;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// PromptCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PromptCase& value, std::ostream* out) {
    *out << value.name;
}

class PromptTextTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(PromptTextTest, FollowsTheFirstMatchingCase) {
    const PromptCase& c = GetParam();
    const BrowserView browser = browserView(
        Json{{"id", "chrome"}, {"name", "Chrome"}, {"status", c.status}, {"supported", c.supported}});
    EXPECT_EQ(promptHeadline(browser, c.adding), c.headline);
    EXPECT_EQ(promptMessage(browser, c.adding, c.countdown), c.message);
    std::vector<std::pair<Role, QString>> buttons;
    for (const PromptButton& button : promptButtons(browser, c.adding)) {
        buttons.emplace_back(button.role, button.label);
        // Only the first offer to add the extension is primary. addAgain, which takes its place
        // once adding has begun, is secondary like the rest.
        EXPECT_EQ(button.kind, button.role == Role::add ? ButtonKind::primary : ButtonKind::secondary);
    }
    EXPECT_EQ(buttons, c.buttons);
}

const QString kNotNow = QStringLiteral("Not now");
// Contains the name that the test gives to the browser in every case, so the two must change
// together.
const QString kCloseNow = QStringLiteral("Close Chrome now");
const QString kAdd = QStringLiteral("Add extension…");

// The status decides first: the "closing" row passes adding and a countdown of 0:00, and neither
// shows in its text. Under needsExtension, adding and supported pick the wording, and a countdown
// turns the reminder into a warning: unsupported with 0:42 gives "so it closes Chrome in 0:42".
// The lambda at the end makes the row's name part of the test's name, so names must be unique and
// hold only letters, digits or underscores.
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

// The shell with its browser overlays and browsers page, against the reference agent.
class BrowserPromptTest : public testing::BrowserFixture {
protected:
    // Must come first in a test that uses the shell: connect() has to run before the controller is
    // handed to the Shell. It returns with the window active, which keyboard focus depends on, and
    // with the first state flushed.
    void open(const Json& browsers) {
        connect(browsers);
        shell = std::make_unique<Shell>(ShellInputs{
            .controller = controller.get(), .paths = agent.paths(), .session = &session, .system = &system});
        shell->resize(1040, 720);
        // The qualified call runs QWidget's own show(), whatever Shell declares under that name.
        shell->QWidget::show();
        shell->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
        shell->flush();
    }

    // The prompt on screen; a closed one may linger until it is deleted, hidden.
    BrowserPrompt* prompt() const {
        auto* found = shell->findChild<BrowserPrompt*>();
        return found && found->isVisible() ? found : nullptr;
    }
    // Like text() below, this uses the prompt without checking it, so call it only after waiting
    // for the prompt to be on screen.
    VButton* button(const char* name) const { return prompt()->findChild<VButton*>(QLatin1String(name)); }
    QString text(const char* name) const {
        return prompt()->findChild<TextLabel*>(QLatin1String(name))->text();
    }
    // Events keep running during the wait, which lets replies from the agent arrive. The result
    // must be checked, as a timeout only returns false.
    bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
        return QTest::qWaitFor(condition, ms);
    }
    // Sends the click to the window, not to the widget, so Qt's hit testing picks the receiver as
    // for a real mouse. A widget covered by the scrim would not get the click.
    void click(QWidget* widget) {
        QTest::mouseClick(shell->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(shell.get(), widget->rect().center()));
    }

    testing::FakeSession session;
    // Declared after session, and so destroyed before it; as a member of the derived class it also
    // goes before everything the base fixture owns.
    std::unique_ptr<Shell> shell;
};

TEST_F(BrowserPromptTest, CountsDownOverThePageAreaOnlyAndClosingHidesItAtOnce) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    EXPECT_EQ(text("promptHeadline"), QStringLiteral("Google Chrome is running without Vesko"));
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(prompt());
    EXPECT_EQ(announced->role(), QAccessible::AlertMessage);
    EXPECT_EQ(announced->text(QAccessible::Name), QStringLiteral("Google Chrome is running without Vesko"));
    // Only the minute is checked, because the seconds depend on how long the start took: anything
    // from 1:59 down to 1:00 passes.
    ASSERT_TRUE(text("promptMessage").contains(QStringLiteral("Vesko closes Google Chrome in 1:")));
    const QString before = text("promptMessage");
    EXPECT_TRUE(waitFor([&] { return text("promptMessage") != before; })) << "the countdown moves";

    // The sheet hangs from the top of the page area, over a scrim that takes the page's clicks; the
    // sidebar beside it still works.
    EXPECT_EQ(prompt()->mapTo(shell->pageArea(), QPoint(0, 0)).y(), 0);
    EXPECT_EQ(prompt()->width(), 500);
    EXPECT_EQ(prompt()->parentWidget()->geometry(), shell->pageArea()->rect());
    auto* browsersRow = shell->sidebar()->findChild<QWidget*>(QStringLiteral("browsersRow"));
    click(browsersRow);
    shell->flush();
    EXPECT_EQ(shell->section(), Section::browsers);
    ASSERT_NE(prompt(), nullptr) << "the prompt stays over the new page";
    QWidget* closeNow =
        shell->findChild<BrowsersPage*>()->findChild<QWidget*>(QStringLiteral("browserClose"));
    const QPoint underTheScrim = closeNow->mapTo(shell.get(), closeNow->rect().center());
    // childAt() returns the topmost widget at a point. Without the scrim that would be the page's
    // own close button, and the page would count as its ancestor.
    EXPECT_FALSE(shell->findChild<BrowsersPage*>()->isAncestorOf(shell->childAt(underTheScrim)));

    bool hiddenBeforeReply = false;
    // Looks at the prompt at every change of state and remembers whether it was gone at one of
    // them. The shell is the connection's context, so the connection ends with it.
    QObject::connect(controller.get(), &AgentController::changed, shell.get(),
                     [&] { hiddenBeforeReply = hiddenBeforeReply || prompt() == nullptr; });
    QTest::mouseClick(button("promptClose"), Qt::LeftButton);
    EXPECT_EQ(prompt(), nullptr) << "hidden at once";
    EXPECT_TRUE(waitFor([&] {
        return controller->state()->browsers()[0].status() == BrowserStatus::closedWithoutExtension;
    }));
    EXPECT_TRUE(hiddenBeforeReply);
    // Lets the shell apply the state that reports the closed browser, so the check below would see
    // a prompt that this state brought back.
    shell->flush();
    EXPECT_EQ(prompt(), nullptr) << "the closed browser's episode stays dismissed";
    // The default is true, so an entry without the field fails the check instead of passing by
    // accident.
    EXPECT_EQ(agent.browsers()[0].value("running", true), false);
}

TEST_F(BrowserPromptTest, ANewCountdownBringsAFreshPromptBack) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    QTest::mouseClick(button("promptDismiss"), Qt::LeftButton);
    shell->flush();
    EXPECT_EQ(prompt(), nullptr);

    // The browser quits and starts again: the agent starts a new countdown, a new episode.
    agent.setBrowsers(Json::array({simulated("chrome", "Google Chrome", {{"running", false}})}));
    // The stopped state has to reach the controller before the browser starts again. If both
    // changes arrived as one, the browser would seem to have run all along and no new episode
    // would begin.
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
    EXPECT_TRUE(waitFor([&] { return !runner.commands.empty(); }));
    // The fragment is not always the browser's id: the browser with the id chrome is sent to the
    // chromium section of the guide.
    EXPECT_EQ(runner.commandLines(), QStringList{"xdg-open https://vesko.example/browser-setup#chromium"});
    QCoreApplication::processEvents();
    // Opening the guide does not put the prompt into its adding state, so the headline and the
    // button's label stay, unlike in the Safari flow.
    EXPECT_EQ(text("promptHeadline"), headline);
    EXPECT_EQ(button("promptAdd")->text(), QStringLiteral("Add extension…"));
}

TEST_F(BrowserPromptTest, SafarisAddExtensionOpensItsSettingsOnceAndShowsTheSteps) {
    int calls = 0;
    channels.setHandler(QStringLiteral("vesko/safari"), [&](QString, QVariant) -> QCoro::Task<MethodResult> {
        ++calls;
        QTimer delay;
        delay.setSingleShot(true);
        // Keeps the first call open for 200 ms, so that the second click below arrives while it is
        // still running.
        delay.start(200);
        co_await delay;
        co_return MethodResult::success(true);
    });
    open(Json::array({simulated("safari", "Safari", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    QTest::mouseClick(button("promptAdd"), Qt::LeftButton);
    // The first click disables the button until the answer comes, so this one must not start a
    // second call. The count is checked after the answer, when a second call would have shown.
    QTest::mouseClick(button("promptAdd"), Qt::LeftButton);
    EXPECT_FALSE(button("promptAdd")->isEnabled());
    // The answer moves the prompt into its adding state: the steps appear, the dismiss button
    // becomes "Hide", and the button works again under a new label.
    ASSERT_TRUE(waitFor([&] { return text("promptHeadline") == QStringLiteral("Add Vesko to Safari"); }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(prompt()->findChild<AddExtensionSteps*>()->texts().front(),
              QStringLiteral("In Safari's Settings › Extensions, which just opened, turn on Vesko."));
    EXPECT_EQ(button("promptDismiss")->text(), QStringLiteral("Hide"));
    EXPECT_EQ(button("promptClose")->text(), QStringLiteral("Close Safari now"));
    EXPECT_EQ(button("promptAdd")->text(), QStringLiteral("Open Extensions page again"));
    EXPECT_TRUE(button("promptAdd")->isEnabled());
}

TEST_F(BrowserPromptTest, PendingSetupListsTheBrowsersToSetUpUntilNotNow) {
    open(Json::array({simulated("firefox", "Firefox", {{"configured", false}}),
                      simulated("chrome-for-testing", "Chrome for Testing", {{"configured", false}}),
                      simulated("brave", "Brave", {{"configured", false}})}));
    PendingBrowserSetup* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = shell->findChild<PendingBrowserSetup*>()) != nullptr; }));
    EXPECT_EQ(dialog->findChild<TextLabel*>(QStringLiteral("dialogTitle"))->text(),
              QStringLiteral("Browser setup pending"));
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("pendingSetup-firefox")), nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("pendingSetup-brave")), nullptr);
    // Being unconfigured is not enough for a row: Chrome for Testing carries the same flag as the
    // other two and is left out.
    EXPECT_EQ(dialog->findChild<QWidget*>(QStringLiteral("pendingSetup-chrome-for-testing")), nullptr);
    EXPECT_TRUE(shell->pageArea()->isAncestorOf(dialog));

    VButton* setUp =
        dialog->findChild<QWidget*>(QStringLiteral("pendingSetup-firefox"))->findChild<VButton*>();
    // The click below goes to a position in the window, so it would miss while the layout still
    // moves. The wait ends once the button is the topmost widget at its own centre.
    ASSERT_TRUE(waitFor([&] {
        return shell->childAt(setUp->mapTo(shell.get(), setUp->rect().center())) == setUp;
    })) << "the dialog settles to its rows' height";
    click(setUp);
    EXPECT_TRUE(waitFor([&] { return !runner.commands.empty(); }));
    EXPECT_EQ(runner.commandLines(),
              QStringList{"xdg-open https://addons.example/firefox/addon/vesko-block-shorts-reels-we1/"});

    click(dialog->findChild<VButton*>(QStringLiteral("pendingNotNow")));
    shell->flush();
    EXPECT_TRUE(waitFor([&] { return shell->findChild<PendingBrowserSetup*>() == nullptr; }));
    // Firefox is still unconfigured, so only the earlier "Not now" can keep the dialog away. The
    // changed name makes this state recognisable, which lets the test wait until it has arrived.
    agent.setBrowsers(
        Json::array({simulated("firefox", "Firefox", {{"configured", false}, {"name", "Firefox!"}})}));
    ASSERT_TRUE(waitForBrowser(QStringLiteral("firefox"),
                               [](const BrowserView& b) { return b.name() == "Firefox!"; }));
    shell->flush();
    EXPECT_EQ(shell->findChild<PendingBrowserSetup*>(), nullptr) << "not again until the app restarts";
}

// Tab from the sidebar reaches each of the prompt's buttons in turn, also while its countdown ticks
// between the presses, over one page as over another.
TEST_F(BrowserPromptTest, TabReachesEveryButtonWhileTheCountdownTicks) {
    open(Json::array({simulated("chrome", "Google Chrome", {{"running", true}})}));
    ASSERT_TRUE(waitFor([&] { return prompt() != nullptr; }));
    // Starts on a sidebar row, presses Tab twelve times and lists the prompt's buttons in the
    // order they are first reached. Focus outside the prompt is skipped and a repeated button
    // counts once, so the walk may pass other widgets or go round again.
    const auto tabStops = [&] {
        shell->sidebar()->findChild<QWidget*>(QStringLiteral("settingsRow"))->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(shell->windowHandle(), Qt::Key_Tab);
            // A tick of the countdown, and a new state, between every two presses.
            prompt()->nowBuilder()->rebuildNow();
            // Hands the prompt its own browser again with the current state, as a refresh would.
            // If that replaced the buttons or dropped their focus, Tab would start over and the
            // later buttons would not be reached in turn.
            prompt()->setBrowser(prompt()->browser(), *controller->state());
            QCoreApplication::processEvents();
            QWidget* focused = QApplication::focusWidget();
            if (focused && prompt()->isAncestorOf(focused) && !reached.contains(focused->objectName())) {
                reached.append(focused->objectName());
            }
        }
        return reached;
    };
    const QStringList all{QStringLiteral("promptDismiss"), QStringLiteral("promptClose"),
                          QStringLiteral("promptAdd")};
    EXPECT_EQ(tabStops(), all);
    // Repeats the walk over another page, because the widgets of the page below the prompt belong
    // to the same window's tab order.
    click(shell->sidebar()->findChild<QWidget*>(QStringLiteral("activityRow")));
    shell->flush();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(tabStops(), all) << "over the activity page";
}

// Tab in the pending-setup dialog stops on its buttons, each of which can show a focus ring.
TEST_F(BrowserPromptTest, TabInPendingSetupStopsOnlyOnButtons) {
    open(Json::array({simulated("firefox", "Firefox", {{"configured", false}}),
                      simulated("brave", "Brave", {{"configured", false}})}));
    PendingBrowserSetup* dialog = nullptr;
    ASSERT_TRUE(waitFor([&] { return (dialog = shell->findChild<PendingBrowserSetup*>()) != nullptr; }));
    auto* notNow = dialog->findChild<VButton*>(QStringLiteral("pendingNotNow"));
    notNow->setFocus(Qt::TabFocusReason);
    QStringList inside;
    // Eight presses are more than the dialog has buttons, so the walk goes past the last one and
    // shows where focus goes next. Stops outside the dialog are not recorded.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr && dialog->isAncestorOf(focused)) {
            inside.append(focused->objectName());
        }
    }
    // Without this check the loop below would pass on an empty list, when focus never came back
    // into the dialog.
    ASSERT_FALSE(inside.isEmpty());
    for (const QString& name : inside) {
        // The spelling matters: the buttons are called pendingSetUp, while the rows around them
        // are called pendingSetup- followed by the browser's id. A row that took focus would fail
        // here.
        EXPECT_TRUE(name == "pendingSetUp" || name == "pendingNotNow") << name.toStdString();
    }
}

TEST(BrowserPromptCountdownTest, StopsAtZero) {
    const QDateTime now = QDateTime::currentDateTime();
    // The agent's clock and the local time of receipt are the same instant, so there is no offset
    // between them and the deadline below can be given in local time.
    const AgentState state(Json{{"now", now.toMSecsSinceEpoch()}}, now.toMSecsSinceEpoch());
    const BrowserView browser = browserView(Json{{"id", "chrome"},
                                                 {"name", "Chrome"},
                                                 {"status", "needsExtension"},
                                                 {"running", true},
                                                 {"deadline", now.addMSecs(1200).toMSecsSinceEpoch()}});
    BrowserPrompt prompt(browser, state, nullptr, {});
    // A tick every 100 ms keeps the text close behind the clock. With 1200 ms left it reads 0:01,
    // as a part of a second is not rounded up, and it then goes on to 0:00.
    prompt.nowBuilder()->setInterval(std::chrono::milliseconds(100));
    prompt.setBrowser(browser, state);
    prompt.show();
    auto* message = prompt.findChild<TextLabel*>(QStringLiteral("promptMessage"));
    EXPECT_TRUE(message->text().endsWith(QStringLiteral("closes Chrome in 0:01.")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().endsWith(QStringLiteral("in 0:00.")); }, 3000));
    QTest::qWait(300);
    EXPECT_TRUE(message->text().endsWith(QStringLiteral("in 0:00."))) << "never below zero";
}

TEST(BrowserPromptLayoutTest, ButtonsStayRightAlignedAndWrapForALongName) {
    const AgentState state(Json{{"now", 0}}, QDateTime::currentMSecsSinceEpoch());
    // Lays out a prompt of the given name at a width of 500 and returns the places of the dismiss,
    // close and add buttons, in that order, in the prompt's own coordinates.
    const auto buttonsFor = [&](const char* name) {
        auto prompt = std::make_unique<BrowserPrompt>(
            browserView(
                Json{{"id", "chrome"}, {"name", name}, {"status", "needsExtension"}, {"running", true}}),
            state, nullptr, BrowserPrompt::Actions{});
        // The height depends on the width, because the buttons may wrap onto another line, so it
        // is asked for at the width that is then set.
        prompt->resize(500, prompt->heightForWidth(500));
        prompt->show();
        QCoreApplication::processEvents();
        std::vector<QRect> places;
        for (const char* button : {"promptDismiss", "promptClose", "promptAdd"}) {
            auto* widget = prompt->findChild<VButton*>(QLatin1String(button));
            // mapTo() is used because a button's own position is relative to its direct parent,
            // which need not be the prompt.
            places.push_back(QRect(widget->mapTo(prompt.get(), QPoint(0, 0)), widget->size()));
        }
        return places;
    };
    const std::vector<QRect> short_ = buttonsFor("Chrome");
    EXPECT_EQ(short_[0].top(), short_[2].top()) << "one line";
    // QRect::right() is the last pixel inside the rectangle, left + width - 1. With a padding of
    // 24 that is 500 - 24 - 1 = 475.
    EXPECT_EQ(short_[2].right(), 500 - 24 - 1) << "right-aligned within the padding";
    // Of the three labels only the close button's contains the browser's name. It grows until the
    // add button no longer fits beside it, and must itself still end within the padding.
    const std::vector<QRect> long_ = buttonsFor("Google Chrome for Testing, Canary Developer Edition");
    EXPECT_GT(long_[2].top(), long_[0].top()) << "the last button wraps onto a second line";
    EXPECT_LE(long_[1].right(), 500 - 24 - 1);
}

} // namespace
} // namespace vesko
