/*
 * Feeds hand-built agent states to ProtectionStatus and Sidebar, then checks what they show and
 * which callbacks they fire. The first part is a table: the state of a StatusCase goes through
 * setInput, and the resulting headline, colour, attention flag and detail are compared with the
 * expected ones. The second part goes through SidebarTest::show, which passes a state along with
 * callbacks that record their arguments, so a click can be checked by reading the recorded lists.
 * Calling show again on the same sidebar stands for the next update.
 */
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/sidebar.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace vesko {
namespace {

// Goes through Profile and back to JSON, so the tests use the field layout that Profile itself
// writes. By default the profile is enabled and has no schedule.
Json profile(const char* id, const char* name, bool enabled = true, std::optional<Schedule> schedule = {}) {
    return Profile(ProfileFields{.id = id, .name = name, .enabled = enabled, .schedule = std::move(schedule)})
        .toJson();
}

Json needing(const char* id, const char* name) {
    return Json{
        {"id", id}, {"name", name}, {"status", "needsExtension"}, {"running", true}, {"guarded", true}};
}

AgentState stateOf(Json profiles, Json browsers = Json::array()) {
    return AgentState(Json{{"profiles", std::move(profiles)}, {"browsers", std::move(browsers)}}, 0);
}

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
struct StatusCase {
    const char* name;
    std::optional<Json> state; // none: before the first state
    bool connected;
    bool error;
    QString headline;
    ColorRole color;
    bool attention;
    QString detail;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const StatusCase& value, std::ostream* out) {
    *out << value.name;
}

class ProtectionStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProtectionStatusTest, ChoosesTheSignAndTheLines) {
    const StatusCase& c = GetParam();
    // Declared before status and therefore destroyed after it, so the pointer given to setInput
    // stays valid for as long as status exists.
    std::optional<AgentState> state;
    if (c.state) {
        state.emplace(*c.state, 0);
    }
    ProtectionStatus status;
    status.setInput(state ? &*state : nullptr, c.connected, c.error);
    EXPECT_EQ(status.headline(), c.headline);
    EXPECT_EQ(status.signColor(), c.color);
    EXPECT_EQ(status.attention(), c.attention);
    EXPECT_EQ(status.detail(), c.detail);
}

// Works on its own copy and marks it active. In the Protected case Work and Evening pass through
// here and Off does not, so the detail reads "Work, Evening running" without Off.
Json running(Json profile) {
    profile["active"] = true;
    return profile;
}

// Without a connection, the first three cases differ by what else is known: no state and no error
// is still connecting, while an error or an earlier state means the agent is disconnected. A
// single browser in need is called by its name, but two are only counted, so the empty name of the
// edge entry never reaches the headline.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtectionStatusTest,
    ::testing::Values(
        StatusCase{"BeforeTheFirstState", std::nullopt, false, false, QStringLiteral("Connecting…"),
                   ColorRole::textTertiary, false, QString()},
        StatusCase{"FailedAttemptWithoutAState", std::nullopt, false, true,
                   QStringLiteral("Agent disconnected"), ColorRole::danger, false, QString()},
        StatusCase{"LostConnectionKeepsTheLastState",
                   Json{{"profiles", Json::array({running(profile("w", "Work"))})}}, false, false,
                   QStringLiteral("Agent disconnected"), ColorRole::danger, false,
                   QStringLiteral("Work running")},
        StatusCase{"Protected",
                   Json{{"profiles", Json::array({running(profile("w", "Work")), profile("x", "Off"),
                                                  running(profile("e", "Evening"))})}},
                   true, false, QStringLiteral("Protected"), ColorRole::good, false,
                   QStringLiteral("Work, Evening running")},
        StatusCase{"OneBrowserNeedsVesko",
                   Json{{"browsers", Json::array({needing("chrome", "Google Chrome")})}}, true, false,
                   QStringLiteral("Google Chrome needs Vesko"), ColorRole::danger, true,
                   QStringLiteral("No profile running")},
        StatusCase{"SeveralBrowsersNeedVesko",
                   Json{{"browsers", Json::array({needing("chrome", "Chrome"), needing("edge", "")})}}, true,
                   false, QStringLiteral("2 browsers need Vesko"), ColorRole::danger, true,
                   QStringLiteral("No profile running")}),
    [](const auto& info) { return std::string(info.param.name); });

// A sidebar fed the way the shell feeds it, recording what it asks for.
class SidebarTest : public ::testing::Test {
protected:
    // Replaces the sidebar's whole input. When disconnected, newProfile and toggleProfile are
    // empty functions, while opening a profile or a section stays possible.
    void show(const AgentState* state, bool connected = true, Section section = Section::profile,
              std::optional<QString> selected = QStringLiteral("work")) {
        sidebar.setInput({
            .state = state,
            .connected = connected,
            .section = section,
            .selectedProfile = selected,
            .openProfile = [this](const QString& id) { opened.append(id); },
            .openSection = [this](Section s) { sections.push_back(s); },
            .newProfile = connected ? std::function<void()>([this] { ++created; }) : std::function<void()>(),
            .toggleProfile =
                connected ? std::function<void(const QString&, bool)>([this](const QString& id, bool on) {
                    // The flag is written as 0 or 1, so switching Work off is recorded as
                    // "work=0".
                    toggled.append(QStringLiteral("%1=%2").arg(id).arg(on));
                })
                          : std::function<void(const QString&, bool)>(),
        });
    }

    // Use this and lock() only for a profile that is in the list: profileRow gives null for an id
    // without a row, and the result is dereferenced here.
    SidebarToggle* toggle(const char* id) const {
        return sidebar.profileRow(QString::fromLatin1(id))
            ->findChild<SidebarToggle*>(QStringLiteral("profileToggle"));
    }
    QWidget* lock(const char* id) const {
        return sidebar.profileRow(QString::fromLatin1(id))
            ->findChild<QWidget*>(QStringLiteral("profileLock"));
    }
    // Looks a widget up by object name and type, and gives null when nothing matches both. The
    // default type suits the fixed rows such as settingsRow.
    template <typename W = SidebarRow>
    W* find(const char* name) const {
        return sidebar.findChild<W*>(QString::fromLatin1(name));
    }

    Sidebar sidebar;
    QStringList opened;
    std::vector<Section> sections;
    int created = 0;
    QStringList toggled;
};

TEST_F(SidebarTest, ProfileRowsShowTheirScheduleInWordsAndAPadlockWhenLocked) {
    Json locked = profile("home", "Home");
    locked["locked"] = true;
    // Times are minutes from midnight: 540 / 60 = 9 and 1020 / 60 = 17, hence 09:00–17:00, and
    // days 1 to 5 read as Weekdays. The second profile has a schedule too, but being disabled it
    // must say Off. Home has none, which reads as Always.
    const AgentState state =
        stateOf(Json::array({profile("work", "Work", true, Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020)),
                             profile("off", "Weekend", false, Schedule::weekly({6, 7}, 0, 1440)), locked}));
    show(&state);
    sidebar.resize(240, 600);
    // isVisible() is true only when the parents are shown as well, so the padlock checks below
    // need this call.
    sidebar.show();

    EXPECT_EQ(sidebar.profileRow("work")->subtitle(), QStringLiteral("Weekdays, 09:00–17:00"));
    EXPECT_EQ(sidebar.profileRow("off")->subtitle(), QStringLiteral("Off"));
    EXPECT_EQ(sidebar.profileRow("home")->subtitle(), QStringLiteral("Always"));
    EXPECT_TRUE(toggle("work")->value());
    EXPECT_FALSE(toggle("off")->value());
    EXPECT_FALSE(lock("work")->isVisible());
    EXPECT_TRUE(lock("home")->isVisible());
    EXPECT_TRUE(toggle("work")->isEnabled());
    EXPECT_FALSE(toggle("home")->isEnabled()) << "a locked profile cannot be switched, even while connected";

    // Three clicks, three outcomes: Work flips and is recorded as a toggle, the disabled switch of
    // Home passes its click on to the row, and the Weekend row opens its own profile.
    QTest::mouseClick(toggle("work"), Qt::LeftButton);
    QTest::mouseClick(toggle("home"), Qt::LeftButton);
    QTest::mouseClick(sidebar.profileRow("off"), Qt::LeftButton);
    EXPECT_EQ(toggled, QStringList{QStringLiteral("work=0")});
    // A click on a switch that cannot flip lands on its row, which opens the profile.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("home"), QStringLiteral("off")}));
}

// Tab walks the controls in reading order and stops only where a focus ring can show.
TEST_F(SidebarTest, TabStopsOnlyAtControls) {
    const AgentState state = stateOf(Json::array({profile("work", "Work")}));
    show(&state);
    sidebar.resize(240, 600);
    sidebar.show();
    sidebar.activateWindow();
    // Keyboard focus exists only in the active window, so the walk cannot start before activation
    // has gone through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    find<VIconButton>("newProfile")->setFocus(Qt::TabFocusReason);
    QStringList order;
    // The name is noted before Tab is pressed, so the first entry is the starting button and the
    // fifth is reached after four presses. Where the last press leads is not checked.
    for (int i = 0; i < 5; ++i) {
        order.append(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order,
              (QStringList{"newProfile", "profileRow-work", "profileToggle", "browsersRow", "activityRow"}));
}

TEST_F(SidebarTest, DisconnectedDisablesEverySwitchAndThePlusButton) {
    const AgentState state = stateOf(Json::array({profile("work", "Work"), profile("home", "Home")}));
    // The state is the same in both halves of this test and only the connection differs, so the
    // switches and the plus button must follow the connection alone.
    show(&state, false);
    sidebar.show();
    EXPECT_FALSE(toggle("work")->isEnabled());
    EXPECT_FALSE(toggle("home")->isEnabled());
    EXPECT_FALSE(find<VIconButton>("newProfile")->isEnabled());
    EXPECT_EQ(sidebar.status()->headline(), QStringLiteral("Agent disconnected"));

    show(&state, true);
    EXPECT_TRUE(toggle("work")->isEnabled());
    QTest::mouseClick(find<VIconButton>("newProfile"), Qt::LeftButton);
    EXPECT_EQ(created, 1);
}

TEST_F(SidebarTest, RowsSurviveAStateInWhichOnlyAnotherProfileChanged) {
    const AgentState before = stateOf(Json::array({profile("work", "Work"), profile("home", "Home")}));
    show(&before);
    sidebar.show();
    // Addresses are kept to prove that widgets are reused: a rebuilt row would be a different
    // object, and the calls made later through home and work rely on the old ones still being
    // alive.
    SidebarRow* home = sidebar.profileRow("home");
    TextLabel* homeTitle = home->titleLabel();
    SidebarToggle* homeToggle = toggle("home");
    SidebarRow* work = sidebar.profileRow("work");

    const AgentState after =
        stateOf(Json::array({profile("work", "Deep work", false), profile("home", "Home")}));
    show(&after);
    EXPECT_EQ(sidebar.profileRow("home"), home);
    EXPECT_EQ(home->titleLabel(), homeTitle);
    EXPECT_EQ(toggle("home"), homeToggle);
    EXPECT_EQ(sidebar.profileRow("work"), work) << "a changed profile keeps its row too";
    EXPECT_EQ(work->title(), QStringLiteral("Deep work"));
    EXPECT_EQ(work->subtitle(), QStringLiteral("Off"));

    // Rows follow the profile ids: Work has left the list and loses its row, while Home keeps the
    // same one although it is now first.
    const AgentState gone = stateOf(Json::array({profile("home", "Home")}));
    show(&gone);
    EXPECT_EQ(sidebar.profileRow("work"), nullptr);
    EXPECT_EQ(sidebar.profileRow("home"), home);
}

TEST_F(SidebarTest, MarksTheOpenPageOnly) {
    const AgentState state = stateOf(Json::array({profile("work", "Work"), profile("home", "Home")}));
    show(&state, true, Section::profile, QStringLiteral("home"));
    EXPECT_TRUE(sidebar.profileRow("home")->isSelected());
    EXPECT_FALSE(sidebar.profileRow("work")->isSelected());
    EXPECT_FALSE(find("settingsRow")->isSelected());

    // The selected profile is still home, but the open section decides: outside the profile
    // section no profile row may be marked.
    show(&state, true, Section::settings, QStringLiteral("home"));
    EXPECT_FALSE(sidebar.profileRow("home")->isSelected());
    EXPECT_TRUE(find("settingsRow")->isSelected());
    EXPECT_FALSE(find("browsersRow")->isSelected());

    sidebar.show();
    QTest::mouseClick(find("activityRow"), Qt::LeftButton);
    QTest::mouseClick(find("browsersRow"), Qt::LeftButton);
    EXPECT_EQ(sections, (std::vector<Section>{Section::activity, Section::browsers}));
}

TEST_F(SidebarTest, BrowsersRowCountsTheBrowsersThatNeedVesko) {
    // A protected browser adds nothing to the count, so the marker must stay hidden here. The next
    // state has two browsers in need and must show "2".
    const AgentState none =
        stateOf(Json::array(), Json::array({Json{{"id", "chrome"}, {"status", "protected"}}}));
    show(&none);
    sidebar.show();
    EXPECT_FALSE(find<QWidget>("browsersAttention")->isVisible());

    const AgentState two =
        stateOf(Json::array(), Json::array({needing("chrome", "Chrome"), needing("firefox", "Firefox")}));
    show(&two);
    EXPECT_TRUE(find<QWidget>("browsersAttention")->isVisible());
    EXPECT_EQ(find<TextLabel>("browsersCount")->text(), QStringLiteral("2"));
}

TEST_F(SidebarTest, BeforeTheFirstStateTheListIsEmpty) {
    // With no state there are no profiles to list, and since no error is passed the headline stays
    // at connecting.
    show(nullptr, false, Section::profile, std::nullopt);
    EXPECT_EQ(sidebar.status()->headline(), QStringLiteral("Connecting…"));
    EXPECT_EQ(sidebar.status()->detail(), QString());
    EXPECT_TRUE(sidebar.findChildren<SidebarToggle*>().isEmpty());
}

} // namespace
} // namespace vesko
