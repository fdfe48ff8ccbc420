// The shell against the reference agent, driven with real clicks and keys.

#include "tests/support/fake_platform.h"
#include "tests/support/fake_session.h"
#include "tests/support/find_widget.h"
#include "tests/support/reference_agent.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"
#include "vesko_core/agent_client.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/pages/activity_page.h"
#include "vesko_desktop/pages/browsers_page.h"
#include "vesko_desktop/pages/profile_page.h"
#include "vesko_desktop/pages/settings_page.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/browser_prompt.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/profile_list.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::FakeCommandRunner;
using testing::FakeSession;
using testing::find;
using testing::ReferenceAgent;
using testing::runTask;
using testing::TempDataDir;

// The longest a wait may take, in milliseconds, and not a pause: qWaitFor returns as soon as its
// condition holds, so the full five seconds pass only when it does not.
constexpr int waitMs = 5000;

// A shell in a window of its own, on a controller that starts the reference agent the way the launcher
// does when nothing answers, unless the test keeps it down.
class ShellTest : public ::testing::Test {
protected:
    // The order matters: the controller has its state before the shell is built, and the window is
    // active before the test body starts, since no widget has the focus while the window is
    // inactive. A failed ASSERT here skips the test body, but TearDown still runs, then perhaps
    // with a null shell.
    void SetUp() override {
        controller = std::make_unique<AgentController>(
            [this] {
                // The controller calls this for its connection attempts, so an agent that was
                // killed or stopped comes back by itself as long as agentMayRun is true. A running
                // agent is not started again, which keeps starts() countable.
                if (agentMayRun && !agent.isRunning()) {
                    agent.start();
                }
                return AgentClient::connect(data.paths());
            },
            100ms);
        controller->connectNow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state().has_value(); }, waitMs));
        shell = makeShell();
        // In a main window, as the program shows it: dialogs are the window's layers, beside the shell.
        window.setCentralWidget(shell);
        window.resize(1040, 720);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
    }

    // The shell has no parent until setCentralWidget hands it to a window, which then owns it. It
    // is given plain pointers to the fixture's controller, session and system, so it must be gone
    // before they are.
    Shell* makeShell() {
        return new Shell(ShellInputs{
            .controller = controller.get(),
            .paths = data.paths(),
            .session = &session,
            .system = &system,
            .setThemeMode = [this](ThemeMode mode) { themeModes.push_back(mode); },
        });
    }

    // The shell goes before the controller it points to. Deleting a widget takes it out of its
    // parent, so the window does not delete it a second time. A test that deletes the shell itself
    // must set the pointer to null, which makes the delete here do nothing.
    void TearDown() override {
        delete shell;
        controller.reset();
    }

    // Lets queued refreshes run.
    void settle() {
        // Handling one event may post another, so a single pass could stop too early; a fixed
        // number of passes cannot go on forever.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
        if (shell) {
            shell->flush();
        }
    }

    // Flushes the shell before each look at the condition, so conditions may ask the widgets as
    // well as the controller. The result is the one from before the final settle. Unlike settle,
    // it needs a shell: once that is deleted, tests call QTest::qWaitFor themselves.
    bool waitFor(const std::function<bool()>& condition) {
        const bool met = QTest::qWaitFor(
            [&] {
                shell->flush();
                return condition();
            },
            waitMs);
        settle();
        return met;
    }

    // Another app connection, as a change made elsewhere.
    Json elsewhere(const std::string& method, Json params = Json::object()) {
        // The connection is made on first use and kept for later calls in the test. It goes to the
        // agent directly, not through the controller, so it needs an agent that is already
        // running.
        if (!other) {
            other = runTask(AgentClient::connect(data.paths()));
        }
        return runTask(other->call(method, std::move(params)));
    }

    // Returns once the sidebar lists the profile, so the caller can click its row or read its item
    // straight away. The check is an EXPECT because an ASSERT can stand only in a function that
    // returns void.
    QString createElsewhere(const char* name) {
        const Json reply = elsewhere("createProfile", Json{{"name", name}});
        const QString id = QString::fromStdString(reply["createdProfileId"].get<std::string>());
        EXPECT_TRUE(waitFor([&] { return listed(id); }));
        return id;
    }

    size_t profileCount() const { return controller->state() ? controller->state()->profiles().size() : 0; }

    // Null while another page is shown, so conditions test it before asking for the profile.
    ProfilePage* profilePage() const { return qobject_cast<ProfilePage*>(shell->page()); }
    // How far below the page area's top the widget starts.
    int belowTitleBar(QWidget* widget) const { return widget->mapTo(find("pageArea"), QPoint(0, 0)).y(); }
    // The strip kept free for the title bar: only the macOS title bar lies over the page area.
    static int titleStrip([[maybe_unused]] int macHeight) {
#ifdef Q_OS_MACOS
        return macHeight;
#else
        return 0;
#endif
    }
    ProfileList* profileList() const {
        return shell->sidebar()->profiles();
    }
    bool listed(const QString& id) const {
        return profileList()->profiles()->rowOf(id) >= 0;
    }
    const ProfileListItem& listItem(const QString& id) const {
        return profileList()->profiles()->item(profileList()->profiles()->rowOf(id));
    }
    bool switchFlips(const QString& id) const {
        return profileList()->profiles()->canToggle(profileList()->profiles()->rowOf(id));
    }
    void clickProfile(const QString& id) {
        QTest::mouseClick(profileList()->viewport(), Qt::LeftButton, {}, profileList()->rowRect(id).center());
    }
    void clickSwitch(const QString& id) {
        QTest::mouseClick(profileList()->viewport(), Qt::LeftButton, {},
                          profileList()->toggleRect(id).center());
    }
    // The key goes to the window, not to a widget, so shortcuts are tried before the focus widget
    // gets it, and it works with nothing focused. Ctrl is the default, so plain keys such as Tab
    // must pass Qt::NoModifier. On macOS Qt::ControlModifier stands for the Command key.
    void keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
        settle();
    }

    // Members are destroyed in reverse order, so the agent is gone before the directories it was
    // given. The agent and its clients meet through this directory: the agent gets its path, and
    // the connections are made with its paths.
    TempDataDir data;
    TempDataDir home;
    ReferenceAgent agent{VESKO_AGENT_BINARY, data.path(), home.path()};
    bool agentMayRun = true;
    std::unique_ptr<AgentController> controller;
    std::unique_ptr<AgentClient> other;
    FakeSession session;
    FakeCommandRunner runner;
    MethodChannels channels;
    System system{runner, channels, DesktopOs::linuxDesktop};
    std::vector<ThemeMode> themeModes;
    QMainWindow window;
    Shell* shell = nullptr;
};

TEST_F(ShellTest, NewProfileFromThePlusButtonAndCtrlNOpensItWithItsNameToType) {
    EXPECT_NE(find("noProfilesPage"), nullptr);
    EXPECT_EQ(shell->sidebar()->status()->headline(), QStringLiteral("Protected"));

    QTest::mouseClick(find<VIconButton>("newProfile"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return profilePage() != nullptr; }));
    ASSERT_EQ(profileCount(), 1u);
    const QString first = QString::fromStdString(controller->state()->profiles()[0].profile().id());
    EXPECT_EQ(profilePage()->profileId(), first);
    EXPECT_EQ(shell->createdProfile(), first);
    auto* name = profilePage()->findChild<QLineEdit*>(QStringLiteral("profileName"));
    ASSERT_TRUE(waitFor([&] { return name->hasFocus(); }));
    EXPECT_EQ(name->text(), QStringLiteral("New profile"));
    EXPECT_EQ(profileList()->selectedProfile(), first);

    // Ctrl+N works while the name field has focus, too.
    keys(Qt::Key_N);
    // The count alone could be met while the first profile's page is still up, so the page must
    // have changed as well.
    ASSERT_TRUE(
        waitFor([&] { return profileCount() == 2 && profilePage() && profilePage()->profileId() != first; }));
    const QString second = profilePage()->profileId();
    EXPECT_EQ(shell->createdProfile(), second);

    // Picking a profile in the sidebar clears the created mark.
    clickProfile(first);
    ASSERT_TRUE(waitFor([&] { return profilePage() && profilePage()->profileId() == first; }));
    EXPECT_EQ(shell->createdProfile(), std::nullopt);
    EXPECT_EQ(profileList()->selectedProfile(), first);
}

// Enter in the name field ends the editing with the focus on the page, from where the window's
// shortcuts go on working, as they do when nothing has the focus at all.
TEST_F(ShellTest, CtrlNAgainAfterEnterInTheNameAndShortcutsWithNothingFocused) {
    for (int round = 1; round <= 3; ++round) {
        keys(Qt::Key_N);
        ASSERT_TRUE(waitFor([&] { return profileCount() == static_cast<size_t>(round); })) << round;
        ASSERT_TRUE(waitFor([&] {
            auto* name =
                profilePage() ? profilePage()->findChild<QLineEdit*>(QStringLiteral("profileName")) : nullptr;
            return name && name->hasFocus() && profilePage()->profileId() == shell->createdProfile();
        }));
        // The name has to end up as Round 3 and not as New profileRound 3, so the typing must
        // replace the name a new profile starts with.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Round %1").arg(round));
        keys(Qt::Key_Return, Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), profilePage());
    }
    EXPECT_TRUE(waitFor([&] { return controller->state()->profiles()[2].profile().name() == "Round 3"; }));

    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    keys(Qt::Key_Comma);
    EXPECT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);
}

TEST_F(ShellTest, SidebarAndShortcutsOpenThePages) {
    createElsewhere("Work");
    QStringList screens;
    QObject::connect(shell, &Shell::screenNameChanged, [&](const QString& name) { screens.append(name); });

    keys(Qt::Key_Comma);
    ASSERT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);
    EXPECT_TRUE(find<SidebarRow>("settingsRow")->isSelected());
    auto* theme = find<Segmented<ThemeMode>>("themeChoice");
    QTest::mouseClick(theme->segment(1), Qt::LeftButton);
    EXPECT_EQ(themeModes, std::vector<ThemeMode>{ThemeMode::dark});

    QTest::mouseClick(find<SidebarRow>("activityRow"), Qt::LeftButton);
    settle();
    ASSERT_NE(qobject_cast<ActivityPage*>(shell->page()), nullptr);
    QTest::mouseClick(find<SidebarRow>("browsersRow"), Qt::LeftButton);
    settle();
    ASSERT_NE(qobject_cast<BrowsersPage*>(shell->page()), nullptr);
    EXPECT_EQ(screens, (QStringList{QStringLiteral("desktop_settings"), QStringLiteral("desktop_activity"),
                                    QStringLiteral("desktop_browsers")}));

    // The menus carry the same commands.
    QStringList titles;
    for (QAction* menu : shell->menuBar()->actions()) {
        titles.append(menu->text());
    }
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Vesko"), QStringLiteral("File"), QStringLiteral("Window")}));
    EXPECT_EQ(find<QAction>("fullScreenAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    find<QAction>("settingsAction")->trigger();
    settle();
    EXPECT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);

    // While a dialog over the window has focus, the shell's own shortcuts rest.
    QTest::mouseClick(find<SidebarRow>("activityRow"), Qt::LeftButton);
    find<QAction>("aboutAction")->trigger();
    settle();
    ASSERT_NE(find("aboutDialog"), nullptr);
    // Starting from the activity page makes the resting shortcut visible: had Ctrl+, worked behind
    // the dialog, the settings page would be up.
    keys(Qt::Key_Comma);
    EXPECT_NE(qobject_cast<ActivityPage*>(shell->page()), nullptr);
    QTest::mouseClick(find<VButton>("aboutDone"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return find("aboutDialog") == nullptr; }));
    keys(Qt::Key_Comma);
    EXPECT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);
}

TEST_F(ShellTest, KeyboardReachesTheSidebarRowsAndOpensThem) {
    const QString id = createElsewhere("Work");
    QTest::mouseClick(find<SidebarRow>("activityRow"), Qt::LeftButton);
    settle();
    // Focus and the right profile are not enough: the cursor also has to be on the row itself, not
    // on another part of it, before Space is pressed to open the page.
    const auto onTheRow = [&] {
        return profileList()->hasFocus() && profileList()->cursorProfile() == id &&
               profileList()->cursorPart() == ProfileList::Part::row;
    };
    // The number of Tab stops before the row is left open; the limit of ten turns an unreachable
    // row into a failed ASSERT instead of an endless loop.
    for (int i = 0; i < 10 && !onTheRow(); ++i) {
        keys(Qt::Key_Tab, Qt::NoModifier);
    }
    ASSERT_TRUE(onTheRow());
    keys(Qt::Key_Space, Qt::NoModifier);
    ASSERT_TRUE(waitFor([&] { return profilePage() != nullptr; }));
    EXPECT_EQ(profilePage()->profileId(), id);
}

// Like Ctrl+N, Ctrl+, hands the focus to the page it opens: the list it leaves shows no cursor, and Tab
// goes on in the page.
TEST_F(ShellTest, CtrlCommaFromTheProfileListMovesTheFocusToTheSettingsPage) {
    const QString id = createElsewhere("Work");
    for (int i = 0; i < 10 && !profileList()->hasFocus(); ++i) {
        keys(Qt::Key_Tab, Qt::NoModifier);
    }
    ASSERT_EQ(profileList()->cursorProfile(), id);
    keys(Qt::Key_Comma);
    ASSERT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);
    // The page itself has the focus, not a control in it, so the next Tab steps to something
    // inside the page.
    EXPECT_EQ(QApplication::focusWidget(), shell->page());
    EXPECT_EQ(profileList()->cursorProfile(), std::nullopt) << "no cursor, so no focus ring";
    keys(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(shell->page()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ShellTest, SidebarToggleSwitchesAProfileOff) {
    const QString id = createElsewhere("Work");
    EXPECT_EQ(listItem(id).subtitle, QStringLiteral("Always"));
    clickSwitch(id);
    // The flip has to reach the agent and come back as new state, so the sidebar's item is read
    // only after the controller shows it.
    ASSERT_TRUE(waitFor([&] { return !controller->state()->profiles()[0].profile().enabled(); }));
    settle();
    EXPECT_EQ(listItem(id).subtitle, QStringLiteral("Off"));
    EXPECT_FALSE(listItem(id).enabled);
}

TEST_F(ShellTest, LosingTheAgentShowsTheBarAndKeepsWhatTheUserWasDoing) {
    const QString id = createElsewhere("Work");
    ProfilePage* page = profilePage();
    ASSERT_NE(page, nullptr);
    auto* name = page->findChild<QLineEdit*>(QStringLiteral("profileName"));
    name->setFocus();
    // Puts the cursor at the end without selecting, so the typing adds to the name: Work becomes
    // Work and more. No Enter follows, so the editing is still open when the agent goes.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" and more"));
    EXPECT_FALSE(find("connectionBar")->isVisible());
    // On macOS the page starts 14 pixels below the top of the page area, and the connection bar,
    // once shown, at 30; elsewhere both numbers are 0.
    EXPECT_EQ(belowTitleBar(page), titleStrip(14));

    // Cleared before the kill; otherwise the next connection attempt would start the agent again
    // and the bar might never be seen.
    agentMayRun = false;
    agent.kill();
    ASSERT_TRUE(waitFor([&] { return find<TextLabel>("connectionError")->isVisible(); }));
    EXPECT_TRUE(find("connectionBar")->isVisible());
    EXPECT_EQ(find<TextLabel>("connectionError")->text(), *controller->error());
    EXPECT_EQ(belowTitleBar(find("connectionBar")), titleStrip(30));
    EXPECT_EQ(shell->sidebar()->status()->headline(), QStringLiteral("Agent disconnected"));
    EXPECT_FALSE(switchFlips(id));
    EXPECT_FALSE(find("newProfile")->isEnabled());
    EXPECT_TRUE(page->isReadOnly());
    keys(Qt::Key_N);
    EXPECT_EQ(profilePage(), page) << "no new profile without the agent";

    agentMayRun = true;
    ASSERT_TRUE(waitFor([&] { return controller->isConnected(); }));
    EXPECT_FALSE(find("connectionBar")->isVisible());
    // Comparing pointers shows that the same page object stayed through the outage, so the
    // unfinished name in its field was not lost to a rebuilt page.
    EXPECT_EQ(profilePage(), page);
    EXPECT_EQ(shell->section(), Section::profile);
    EXPECT_EQ(shell->selectedProfile(), id);
    EXPECT_EQ(name->text(), QStringLiteral("Work and more"));
    EXPECT_TRUE(switchFlips(id));
}

TEST_F(ShellTest, ProfileDeletedElsewhereSelectsTheFirstRemaining) {
    const QString work = createElsewhere("Work");
    const QString home = createElsewhere("Home");
    clickProfile(home);
    ASSERT_TRUE(waitFor([&] { return profilePage() && profilePage()->profileId() == home; }));

    // With the shown profile gone the selection falls to Work, the first one left; deleting that
    // one too leaves the page for no profiles.
    elsewhere("deleteProfile", Json{{"id", home.toStdString()}});
    ASSERT_TRUE(waitFor([&] { return profilePage() && profilePage()->profileId() == work; }));
    EXPECT_EQ(shell->selectedProfile(), work);
    EXPECT_FALSE(listed(home));

    elsewhere("deleteProfile", Json{{"id", work.toStdString()}});
    ASSERT_TRUE(waitFor([&] { return find("noProfilesPage") != nullptr; }));
}

TEST_F(ShellTest, RestartAgentStopsItAndTheConnectionBringsItBack) {
    QTest::mouseClick(find<SidebarRow>("settingsRow"), Qt::LeftButton);
    settle();
    QTest::mouseClick(find<VButton>("restartAgent"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !agent.isRunning(); }, waitMs));
    // SetUp caused the first start and this stop the second. The count is needed because
    // isConnected alone could still speak of the old connection.
    ASSERT_TRUE(waitFor([&] { return agent.starts() == 2 && controller->isConnected(); }));
    EXPECT_FALSE(find("connectionBar")->isVisible());
    EXPECT_NE(qobject_cast<SettingsPage*>(shell->page()), nullptr);
}

TEST_F(ShellTest, BrowserPromptLastsItsEpisodeAndClosingHidesItAtOnce) {
    agent.setBrowsers(Json::array({Json{{"id", "chrome"}, {"name", "Google Chrome"}, {"running", true}},
                                   Json{{"id", "edge"}, {"name", "Microsoft Edge"}, {"running", true}}}));
    // Both browsers need Vesko, yet one prompt shows at a time, in the order of the agent's list:
    // Chrome first, then Edge.
    ASSERT_TRUE(waitFor([&] { return shell->browserOverlays()->prompt() != nullptr; }));
    EXPECT_EQ(shell->browserOverlays()->prompt()->browser().id(), QStringLiteral("chrome"));
    EXPECT_EQ(shell->sidebar()->status()->headline(), QStringLiteral("2 browsers need Vesko"));

    // Dismissed, the next browser's prompt comes up.
    QTest::mouseClick(
        shell->browserOverlays()->prompt()->findChild<VButton*>(QStringLiteral("promptDismiss")),
        Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        BrowserPrompt* prompt = shell->browserOverlays()->prompt();
        return prompt && prompt->browser().id() == QStringLiteral("edge");
    }));

    QTest::mouseClick(shell->browserOverlays()->prompt()->findChild<VButton*>(QStringLiteral("promptClose")),
                      Qt::LeftButton);
    // No wait stands between the click and this check, so handling the click has to hide the
    // prompt by itself.
    EXPECT_EQ(shell->browserOverlays()->prompt(), nullptr) << "hidden before the agent answers";
    // The agent closes the browser in its world; its warning keeps the episode, so no prompt returns.
    ASSERT_TRUE(waitFor([&] {
        const Json browsers = agent.browsers();
        // A browser without a running entry counts as running, so the wait ends only on an
        // explicit false. Index 1 is Edge.
        return browsers.size() == 2 && browsers[1].value("running", true) == false;
    }));
    EXPECT_TRUE(waitFor([&] { return shell->dismissedEpisodes().size() == 2; }));
    EXPECT_EQ(shell->browserOverlays()->prompt(), nullptr);
}

// A notice the user put away stays away at the next start, and a browser closed in that episode no longer
// counts as needing Vesko; a browser still running does.
TEST_F(ShellTest, ADismissedNoticeStaysAwayAfterARestart) {
    agent.setBrowsers(Json::array({Json{{"id", "chrome"}, {"name", "Google Chrome"}, {"running", true}},
                                   Json{{"id", "edge"}, {"name", "Microsoft Edge"}, {"running", true}}}));
    ASSERT_TRUE(waitFor([&] { return shell->browserOverlays()->prompt() != nullptr; }));
    QTest::mouseClick(shell->browserOverlays()->prompt()->findChild<VButton*>(QStringLiteral("promptClose")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        const Json browsers = agent.browsers();
        return !browsers.empty() && browsers[0].value("running", true) == false;
    }));
    ASSERT_TRUE(waitFor([&] {
        BrowserPrompt* prompt = shell->browserOverlays()->prompt();
        return prompt && prompt->browser().id() == QStringLiteral("edge");
    }));
    QTest::mouseClick(
        shell->browserOverlays()->prompt()->findChild<VButton*>(QStringLiteral("promptDismiss")),
        Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return shell->dismissedEpisodes().size() == 2; }));
    // Dismissing leaves Edge running, so it still counts, while the closed Chrome does not: the
    // headline names one browser.
    EXPECT_TRUE(waitFor([&] {
        return shell->sidebar()->status()->headline() == QStringLiteral("Microsoft Edge needs Vesko");
    })) << "Chrome was closed in a dismissed episode";

    // The next start: another shell in another window reads what this one remembered.
    window.hide();
    // The first shell is hidden with its window and lives on until TearDown. This window is local,
    // so it deletes the second shell at the end of the test, before the controller goes.
    QMainWindow restartedWindow;
    Shell* restarted = makeShell();
    restartedWindow.setCentralWidget(restarted);
    restartedWindow.resize(1040, 720);
    restartedWindow.show();
    // settle and waitFor work on the fixture's shell, so the second one is driven by hand in the
    // same way.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    restarted->flush();
    EXPECT_EQ(restarted->dismissedEpisodes().size(), 2u);
    EXPECT_EQ(restarted->browserOverlays()->prompt(), nullptr);
    EXPECT_EQ(restarted->sidebar()->status()->headline(), QStringLiteral("Microsoft Edge needs Vesko"));

    // Running again is a new episode: the notice comes back.
    agent.setBrowsers(Json::array({Json{{"id", "chrome"}, {"name", "Google Chrome"}, {"running", true}},
                                   Json{{"id", "edge"}, {"name", "Microsoft Edge"}, {"running", true}}}));
    // Chrome goes from not running to running and so starts a new episode, while Edge ran all
    // along and stays dismissed.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            restarted->flush();
            BrowserPrompt* prompt = restarted->browserOverlays()->prompt();
            return prompt && prompt->browser().id() == QStringLiteral("chrome");
        },
        waitMs));
}

// The window outlives the shell (signing out, quitting): the shell goes with its prompt still shown.
TEST_F(ShellTest, TheShellGoesWithItsPromptShown) {
    agent.setBrowsers(Json::array({Json{{"id", "chrome"}, {"name", "Google Chrome"}, {"running", true}}}));
    ASSERT_TRUE(waitFor([&] { return shell->browserOverlays()->prompt() != nullptr; }));
    delete shell;
    shell = nullptr;
    settle();
    // The prompt is a layer of the window and not a child of the shell, so Qt's ownership does not
    // remove it with the shell. The search therefore starts at the window.
    EXPECT_EQ(window.findChild<BrowserPrompt*>(), nullptr);
}

TEST_F(ShellTest, QuitEndsTheRunAndLeavesTheAgentRunningWithTheNameBeingTyped) {
    createElsewhere("Work");
    auto* name = profilePage()->findChild<QLineEdit*>(QStringLiteral("profileName"));
    name->setFocus();
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" and more"));
    // Queued so that the key arrives once execWithin runs the loop; pressed earlier, it would find
    // no loop to end.
    QTimer::singleShot(0, shell,
                       [this] { QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier); });
    // Ctrl+Q must end the loop well before the limit.
    EXPECT_EQ(testing::execWithin(waitMs), 0);
    EXPECT_TRUE(agent.isRunning());
    // The window goes as the program's does after its loop, and the name goes out with it.
    delete shell;
    shell = nullptr;
    // waitFor would use the deleted shell, so this waits directly. The name was typed without
    // Enter: it is sent as the shell is destroyed, and the controller, still alive, shows it
    // coming back.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return controller->state()->profiles()[0].profile().name() == "Work and more"; }, waitMs));
}

} // namespace
} // namespace vesko
