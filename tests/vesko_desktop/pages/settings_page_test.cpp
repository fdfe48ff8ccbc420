/*
 * Drives the settings page with simulated clicks against a fake agent and checks both directions:
 * the text the rows show for a given agent state, and what the controls send to the agent, the
 * session, the command runner and the theme callback. The agent's reply function is installed
 * before any connection and reads the fixture's members on each request, so a test steers the page
 * by changing those members between steps. Most tests connect first and then open the page; the
 * disconnected case opens first on purpose, to see the rows before any state has come.
 */
#include "tests/support/connected_screen.h"
#include "tests/support/fake_agent_peer.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_session.h"
#include "tests/support/find_widget.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/pages/settings_page.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/dropdown.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/page.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_host.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using namespace std::chrono_literals;
using testing::FakeAgentPeer;
using testing::FakeCommandRunner;
using testing::FakeSession;
using testing::find;
using testing::runTask;

// A settings page on a controller whose fake agent answers every request with `document`, except
// "refreshRules", which `onRefresh` may answer.
class SettingsPageTest : public testing::ConnectedScreen {
protected:
    void SetUp() override {
        // The lambda captures the fixture and reads its members when a request arrives, not now,
        // so a test may change them at any later point and the next reply follows.
        peer->autoReply = [this](const Json& request) -> std::optional<Json> {
            // The failure returns before the revision is written, so a failed refresh leaves
            // `document` as it was.
            if (request["method"] == "refreshRules" && refreshFails) {
                return FakeAgentPeer::errorReply(request["id"], "The rules file is malformed.");
            }
            if (request["method"] == "refreshRules") {
                // The revision is stored in the shared document, so later replies to other methods
                // carry it too. With the default of 41, equal to the starting revision, a refresh
                // changes nothing.
                document["rulesRevision"] = refreshedRevision;
            }
            return FakeAgentPeer::resultReply(request["id"], document);
        };
    }

    void open() {
        // The theme callback only records the mode. Nothing passes it back to the page, so a test
        // that wants the page to take a new mode calls page->setThemeMode() itself.
        page =
            window.add(new SettingsPage({.controller = controller.get(),
                                         .paths = dir.paths(),
                                         .session = &session,
                                         .system = &system,
                                         .themeMode = ThemeMode::dark,
                                         .setThemeMode = [this](ThemeMode mode) { modes.push_back(mode); }}));
        window.resize(760, 900);
        window.showActive();
        // Five seconds outlasts the two-second wait in refresh(), so a bar does not expire while a
        // test is still reading it.
        OverlayHost::of(page)->setMessageDuration(5s);
    }

    QString subtitle(const char* row) const { return find<GroupRow>(row)->subtitleLabel()->text(); }
    // With no bar on screen this is an empty string, so a comparison fails with a readable
    // difference instead of crashing on a null pointer.
    QString message() const {
        MessageBar* bar = OverlayHost::of(page)->messageBar();
        return bar ? bar->text() : QString();
    }
    // Presses the button and waits for the message bar it brings.
    void refresh() {
        // The old bar may be deleted while the new one is made. The QPointer turns null then, so a
        // new bar that happens to get the same address is not mistaken for the old one. If there
        // was no bar before, the first one to appear ends the wait.
        const QPointer<MessageBar> before = OverlayHost::of(page)->messageBar();
        QTest::mouseClick(find<VButton>("refreshRules"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                MessageBar* now = OverlayHost::of(page)->messageBar();
                return now && now != before;
            },
            2000));
        // Lets work queued along with the message run, so the rows can be read right after this
        // returns.
        QCoreApplication::processEvents();
    }

    Json document{{"rulesRevision", 41}, {"agentVersion", "1.4.2"}, {"blockScreenStyle", "animatedMascot"}};
    int refreshedRevision = 41;
    bool refreshFails = false;
    FakeSession session;
    SettingsPage* page = nullptr;
    std::vector<ThemeMode> modes;
    FakeCommandRunner runner;
    MethodChannels channels;
    // Built from `runner` and `channels`, so it has to stay declared after them: members are
    // constructed in this order and destroyed in reverse.
    System system{runner, channels, DesktopOs::linuxDesktop};
};

TEST_F(SettingsPageTest, ConnectedRowsReadTheState) {
    // Both keys go before connect(), so the first state the page sees already lacks them. A
    // missing number reads as 0 and a missing version as empty text after the separator.
    document.erase("rulesRevision");
    document.erase("agentVersion");
    connect();
    open();
    EXPECT_EQ(subtitle("rulesRow"), QStringLiteral("Revision 0"));
    EXPECT_EQ(subtitle("agentRow"), QStringLiteral("Running · Version "));
    auto* style = find<VDropdown<BlockScreenStyle>>("blockScreenStyle");
    EXPECT_EQ(style->currentLabel(), QStringLiteral("Mascot animation (Beta)"));
    EXPECT_EQ(style->toolTip(), QStringLiteral("Blocked website screen style"));
    for (const char* control : {"refreshRules", "blockScreenStyle", "restartAgent"}) {
        EXPECT_TRUE(find(control)->isEnabled()) << control;
    }
}

TEST_F(SettingsPageTest, WithoutAConnectionTheAgentControlsAreDisabled) {
    open();
    // The dash means no state has arrived yet. It differs from "Revision 0", which is shown for a
    // state that came without a number.
    EXPECT_EQ(subtitle("rulesRow"), QStringLiteral("Revision –"));
    EXPECT_EQ(subtitle("agentRow"), QStringLiteral("Starting…"));
    EXPECT_EQ(find<VDropdown<BlockScreenStyle>>("blockScreenStyle")->currentLabel(),
              QStringLiteral("Static block screen"));

    connect();
    // The agent goes away after a state has arrived. The status row then shows the controller's
    // error, while the rules row keeps its last revision and the controls are disabled.
    peer->stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->error().has_value(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(subtitle("agentRow"), *controller->error());
    EXPECT_EQ(subtitle("rulesRow"), QStringLiteral("Revision 41")) << "the last state stays";
    for (const char* control : {"refreshRules", "blockScreenStyle", "restartAgent"}) {
        EXPECT_FALSE(find(control)->isEnabled()) << control;
    }
}

TEST_F(SettingsPageTest, RuleRefreshSaysWhatChanged) {
    connect();
    open();
    refresh();
    EXPECT_EQ(message(), QStringLiteral("The rules are up to date."));

    // The page holds 41 from the first refresh and the reply now says 42, so the message names the
    // new revision and the row follows.
    refreshedRevision = 42;
    refresh();
    EXPECT_EQ(message(), QStringLiteral("Updated to revision 42."));
    EXPECT_EQ(subtitle("rulesRow"), QStringLiteral("Revision 42"));

    refreshFails = true;
    refresh();
    EXPECT_EQ(message(), QStringLiteral("The rules file is malformed."));
}

TEST_F(SettingsPageTest, ChoicesGoToTheAgentAndTheRoot) {
    connect();
    open();
    auto* theme = find<Segmented<ThemeMode>>("themeChoice");
    EXPECT_EQ(theme->value(), ThemeMode::dark);
    // The page starts dark, so both clicks pick another mode. Segment 2 is system and segment 0 is
    // light, and the callback must get them in the order of the clicks.
    QTest::mouseClick(theme->segment(2), Qt::LeftButton);
    QTest::mouseClick(theme->segment(0), Qt::LeftButton);
    EXPECT_EQ(modes, (std::vector<ThemeMode>{ThemeMode::system, ThemeMode::light}));
    page->setThemeMode(ThemeMode::light);
    EXPECT_EQ(theme->value(), ThemeMode::light);

    auto* style = find<VDropdown<BlockScreenStyle>>("blockScreenStyle");
    QTest::mouseClick(style, Qt::LeftButton);
    QMenu* menu = style->menu();
    ASSERT_NE(menu, nullptr);
    // The first entry is the static style. The document starts with the animated one, so this is a
    // real change and has to be sent.
    menu->actions().at(0)->trigger();
    // The count covers everything the peer has received in this test, not just what the clicks
    // caused: the style change is the third request and the restart the fourth. A request added
    // while connecting would shift both numbers.
    ASSERT_TRUE(peer->waitForReceived(3));
    EXPECT_EQ(peer->received().back()["method"], "setBlockScreenStyle");
    EXPECT_EQ(peer->received().back()["params"], (Json{{"style", "staticScreen"}}));

    QTest::mouseClick(find<VButton>("restartAgent"), Qt::LeftButton);
    ASSERT_TRUE(peer->waitForReceived(4));
    EXPECT_EQ(peer->received().back()["method"], "shutdown");

    QTest::mouseClick(find<VButton>("openFolder"), Qt::LeftButton);
    // The whole list is compared, so the folder click must be the only command run in this test.
    // The opener is xdg-open because the fixture's System is made for the Linux desktop.
    EXPECT_EQ(runner.commandLines(), QStringList{QStringLiteral("xdg-open ") + dir.path()});
    auto* path = find<QLabel>("dataFolderPath");
    EXPECT_EQ(path->text(), dir.path());
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The family asked for: a font's metadata may not call a monospaced font fixed-pitch.
#ifdef Q_OS_MACOS
    const QString monospaced = QStringLiteral("Menlo");
#else
    const QString monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
#endif
    EXPECT_EQ(path->font().family(), monospaced);
    EXPECT_EQ(path->font().pixelSize(), 12);
}

TEST_F(SettingsPageTest, AnEndlessEmailFromTheIdentityServiceIsCutAndDrawnAtOnce) {
    // That is 100,012 characters, set before the page exists so that its first layout already has
    // to cope with them.
    session.signedIn->email = QString(100'000, QLatin1Char('a')) + QStringLiteral("@example.org");
    connect();
    QElapsedTimer elapsed;
    // The timed span covers building the page, showing it and handling the first events, which is
    // where measuring an uncut text would cost time.
    elapsed.start();
    open();
    QCoreApplication::processEvents();
    EXPECT_LT(elapsed.elapsed(), 2000);
    const QString shown = find<GroupRow>("accountRow")->titleLabel()->text();
    // The limit counts the ellipsis: 254 characters of the address and then U+2026, so the domain
    // at the end is lost.
    EXPECT_EQ(shown.size(), 255);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_LE(find<GroupRow>("accountRow")->height(), 80) << "one line";
}

TEST_F(SettingsPageTest, SignOutAsksFirst) {
    connect();
    open();
    EXPECT_TRUE(find("accountSection")->isVisible());
    EXPECT_EQ(find<GroupRow>("accountRow")->titleLabel()->text(), QStringLiteral("ana@example.org"));
    // The dialog is looked up directly after the click, so it must be created while the click is
    // handled. Waiting until it is gone keeps the next call from finding the old dialog. A failed
    // ASSERT leaves only this lambda, not the test around it.
    const auto answer = [&](const char* button) {
        QTest::mouseClick(find<VButton>("signOut"), Qt::LeftButton);
        auto* dialog = window.findChild<QWidget*>(QStringLiteral("confirmDialog"));
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<VButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !window.findChild<QWidget*>(QStringLiteral("confirmDialog")); }, 1000));
        QCoreApplication::processEvents();
    };
    answer("confirmCancel");
    EXPECT_EQ(session.signOuts, 0);
    EXPECT_TRUE(find("accountSection")->isVisible());

    answer("confirmAction");
    // The sign-out may finish after the dialog has closed, so the counter is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.signOuts == 1; }, 1000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(find("accountSection")->isVisible()) << "no account section without a user";
}

TEST_F(SettingsPageTest, UpdatesGroupStartsWithTheAppUpdateRowWhenTheBuildHasOne) {
    // The row is made before the page so the test can look for this very pointer in the layout.
    // The page is built without open(), because only the order of the rows matters and nothing has
    // to be shown or connected.
    auto* row = new GroupRow(QStringLiteral("Vesko 2.0"));
    page =
        window.add(new SettingsPage({.controller = controller.get(), .appUpdateRow = [row] { return row; }}));
    auto* updates = find<Group>("updatesGroup");
    EXPECT_EQ(updates->rowLayout()->indexOf(row), 0);
    EXPECT_EQ(updates->rowLayout()->indexOf(find("rulesRow")), 1);
}

} // namespace
} // namespace vesko
