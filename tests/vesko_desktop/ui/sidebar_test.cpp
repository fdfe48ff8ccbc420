/*
 * Drives the sidebar as a user and a screen reader would and checks what it shows and what it asks
 * for. JSON helpers build an AgentState, the fixture hands it to the sidebar with callbacks that
 * write into the fixture's members, and the tests then click, type or read the list model. The
 * list draws its rows itself, so clicks are aimed at rectangles the list reports, not at child
 * widgets. States go in by pointer, so the tests hold them in named locals while they are on show.
 * The status summary is also checked alone, from a table of inputs and expected lines.
 */
#include "tests/support/find_widget.h"
#include "tests/support/list_changes.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/profile_list.h"
#include "vesko_desktop/ui/sidebar.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace vesko {
namespace {

using testing::find;

// The fields pass through Profile and its own toJson, so most tests need not spell out the JSON
// keys. Without a schedule an enabled profile's row reads "Always".
Json profile(const char* id, const char* name, bool enabled = true, std::optional<Schedule> schedule = {}) {
    return Profile(ProfileFields{.id = id, .name = name, .enabled = enabled, .schedule = std::move(schedule)})
        .toJson();
}

// A browser entry that the status summary and the browsers row count as needing Vesko. The name
// may be empty: the summary of several browsers gives a number and no names.
Json needing(const char* id, const char* name) {
    return Json{
        {"id", id}, {"name", name}, {"status", "needsExtension"}, {"running", true}, {"guarded", true}};
}

// Takes the two arrays by value and moves them in. A test that wants to change its list later
// passes a named Json, which is copied here and stays usable.
AgentState stateOf(Json profiles, Json browsers = Json::array()) {
    return AgentState(Json{{"profiles", std::move(profiles)}, {"browsers", std::move(browsers)}}, 0);
}

// One row of the table below: the three inputs of ProtectionStatus::setInput, then the four
// results expected from it.
struct StatusCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    std::optional<Json> state; // none: before the first state
    bool connected;
    bool error;
    QString headline;
    ColorRole color;
    bool attention;
    QString detail;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const StatusCase& value, std::ostream* out) {
    *out << value.name;
}

class ProtectionStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProtectionStatusTest, ChoosesTheSignAndTheLines) {
    const StatusCase& c = GetParam();
    // Kept outside the if block because the status is given a pointer to it, which must stay valid
    // through the checks below.
    std::optional<AgentState> state;
    if (c.state) {
        state.emplace(*c.state, 0);
    }
    ProtectionStatus status;
    // A null state means that none has arrived yet, which is different from a state with empty
    // lists.
    status.setInput(state ? &*state : nullptr, c.connected, c.error);
    EXPECT_EQ(status.headline(), c.headline);
    EXPECT_EQ(status.signColor(), c.color);
    EXPECT_EQ(status.attention(), c.attention);
    EXPECT_EQ(status.detail(), c.detail);
}

// Marks a profile as active now, which is apart from being enabled: the summary names the active
// ones and passes over the rest. The argument is a copy, so the caller's Json is unchanged.
Json running(Json profile) {
    profile["active"] = true;
    return profile;
}

// The first two cases differ just in the error flag, which turns "Connecting…" into "Agent
// disconnected". Once a state has arrived, losing the connection gives the same headline without
// an error, and the running profiles stay listed. While connected, a browser that needs Vesko
// takes the headline: one is named, two are counted. The cases leave out "profiles" or "browsers"
// where they don't matter, so AgentState has to accept a missing key.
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
    // Replaces the whole input, so a test calls it again for each new state. When not connected,
    // newProfile and toggleProfile are empty functions, and that is how the sidebar learns that
    // the plus button and the switches must be disabled. Opening a profile or a section stays
    // possible.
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
                    // The flag is written as a number, so a request to switch "work" off is
                    // recorded as "work=0".
                    toggled.append(QStringLiteral("%1=%2").arg(id).arg(on));
                })
                          : std::function<void(const QString&, bool)>(),
        });
    }

    ProfileList* list() const { return sidebar.profiles(); }
    ProfileListModel* model() const { return list()->profiles(); }
    // The id must be in the list: rowOf gives -1 for an unknown one, and that is no row to read.
    const ProfileListItem& item(const char* id) const {
        return model()->item(model()->rowOf(QString::fromLatin1(id)));
    }
    bool switchFlips(const char* id) const {
        return model()->canToggle(model()->rowOf(QString::fromLatin1(id)));
    }
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list. The middle of a row counts as the row and not as its switch.
    void clickRow(const char* id) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->rowRect(QString::fromLatin1(id)).center());
    }
    // Usable for a locked profile too: the rectangle is still there, and the test decides what the
    // click should do.
    void clickSwitch(const char* id) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          list()->toggleRect(QString::fromLatin1(id)).center());
    }
    // The widget with focus, and inside the list where its cursor is.
    QString focusName() const {
        QWidget* focus = QApplication::focusWidget();
        if (focus == list()) {
            // Gives for example "work/switch". The rows are no widgets, so Qt's focus stops at the
            // list and the rest comes from the list's own cursor.
            return QStringLiteral("%1/%2").arg(list()->cursorProfile().value_or(QString()),
                                               list()->cursorPart() == ProfileList::Part::row
                                                   ? QStringLiteral("row")
                                                   : QStringLiteral("switch"));
        }
        return focus ? focus->objectName() : QString();
    }
    // Key events and focusWidget() depend on an active window, so tests that use the keyboard or
    // focus call this and not a plain show(). It returns void because ASSERT_TRUE needs that.
    void showActive() {
        sidebar.resize(240, 600);
        sidebar.show();
        sidebar.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
    }
    Sidebar sidebar;
    // This record and the three below add up over the whole test and are not cleared by show(), so
    // a later check also sees the earlier requests.
    QStringList opened;
    std::vector<Section> sections;
    int created = 0;
    QStringList toggled;
};

// Makes ids p0, p1 and so on with names to match. The profile at index renamed gets another name
// under the same id: profiles(1000, 500) differs from profiles(1000) just in p500, now "Renamed
// 500". The default -1 matches no index.
Json profiles(int count, int renamed = -1) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "p" + std::to_string(i);
        const std::string name = (i == renamed ? "Renamed " : "Profile ") + std::to_string(i);
        list.push_back(profile(id.c_str(), name.c_str()));
    }
    return list;
}

TEST_F(SidebarTest, ProfileRowsShowTheirScheduleInWordsAndAPadlockWhenLocked) {
    Json locked = profile("home", "Home");
    locked["locked"] = true;
    // Days run from 1 to 7 with 6 and 7 as the weekend, and times are minutes of the day: 540 is 9
    // × 60, so 09:00, 1020 is 17:00, and 0 to 1440 is the whole day.
    const AgentState state =
        stateOf(Json::array({profile("work", "Work", true, Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020)),
                             profile("off", "Weekend", false, Schedule::weekly({6, 7}, 0, 1440)), locked}));
    show(&state);
    sidebar.resize(240, 600);
    sidebar.show();

    EXPECT_EQ(item("work").subtitle, QStringLiteral("Weekdays, 09:00–17:00"));
    // A profile that is switched off reads "Off" in place of its schedule.
    EXPECT_EQ(item("off").subtitle, QStringLiteral("Off"));
    EXPECT_EQ(item("home").subtitle, QStringLiteral("Always"));
    EXPECT_TRUE(item("work").enabled);
    EXPECT_FALSE(item("off").enabled);
    EXPECT_FALSE(item("work").locked);
    EXPECT_TRUE(item("home").locked);
    EXPECT_TRUE(switchFlips("work"));
    EXPECT_FALSE(switchFlips("home")) << "a locked profile cannot be switched, even while connected";

    clickSwitch("work");
    clickSwitch("home");
    clickRow("off");
    // The callback gets the wanted value, the opposite of the one shown. "home" is missing because
    // its switch is locked.
    EXPECT_EQ(toggled, QStringList{QStringLiteral("work=0")});
    // A click on a switch that cannot flip lands on its row, which opens the profile.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("home"), QStringLiteral("off")}));
}

// Tab walks the controls in reading order and stops only where a focus ring can show; inside the list
// the arrows move between profiles and Space presses what the cursor is on.
TEST_F(SidebarTest, KeyboardWalksTheControlsAndTheList) {
    // The locked profile sits between two others, so that moving down from a switch meets a row
    // whose switch is no stop.
    Json locked = profile("home", "Home");
    locked["locked"] = true;
    const AgentState state = stateOf(Json::array({profile("work", "Work"), locked, profile("gym", "Gym")}));
    show(&state);
    showActive();
    find<VIconButton>("newProfile")->setFocus(Qt::TabFocusReason);
    QStringList order;
    // The name is noted before Tab is pressed, so the fifth press moves on to "settingsRow"
    // without recording it. Three steps back from there pass "activityRow" and "browsersRow" and
    // reach the list.
    for (int i = 0; i < 5; ++i) {
        order.append(focusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"newProfile", "work/row", "work/switch", "browsersRow", "activityRow"}));
    // From "settingsRow" back into the list, which Backtab enters at the switch.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    EXPECT_EQ(focusName(), QStringLiteral("work/switch"));

    // The request is recorded but no new state follows, so "work" still shows as enabled for the
    // rest of the test.
    QTest::keyClick(list(), Qt::Key_Space);
    EXPECT_EQ(toggled, QStringList{QStringLiteral("work=0")});
    QTest::keyClick(list(), Qt::Key_Down);
    EXPECT_EQ(focusName(), QStringLiteral("home/row")) << "a switch that cannot flip is no stop";
    QTest::keyClick(list(), Qt::Key_End);
    EXPECT_EQ(focusName(), QStringLiteral("gym/row"));
    QTest::keyClick(list(), Qt::Key_Right);
    EXPECT_EQ(focusName(), QStringLiteral("gym/switch"));
    QTest::keyClick(list(), Qt::Key_Home);
    // Home moved from switch to switch: the cursor keeps its part of the row where the new row
    // offers it.
    EXPECT_EQ(focusName(), QStringLiteral("work/switch"));
    QTest::keyClick(list(), Qt::Key_Left);
    QTest::keyClick(list(), Qt::Key_Down);
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QStringLiteral("home")});
    // Still the one request from Space: Return on a row opens the profile and does not touch its
    // switch.
    EXPECT_EQ(toggled, QStringList{QStringLiteral("work=0")});
}

TEST_F(SidebarTest, DisconnectedDisablesEverySwitchAndThePlusButton) {
    const AgentState state = stateOf(Json::array({profile("work", "Work"), profile("home", "Home")}));
    // The state is present and only the connection is gone, so the rows are listed but can't be
    // switched.
    show(&state, false);
    sidebar.show();
    EXPECT_FALSE(switchFlips("work"));
    EXPECT_FALSE(switchFlips("home"));
    EXPECT_FALSE(find<VIconButton>("newProfile")->isEnabled());
    EXPECT_EQ(sidebar.status()->headline(), QStringLiteral("Agent disconnected"));
    clickSwitch("work");
    EXPECT_EQ(toggled, QStringList());

    // The same state again, now connected: the switches must come back although no profile has
    // changed.
    show(&state, true);
    EXPECT_TRUE(switchFlips("work"));
    QTest::mouseClick(find<VIconButton>("newProfile"), Qt::LeftButton);
    EXPECT_EQ(created, 1);
}

TEST_F(SidebarTest, ANewStateChangesOnlyTheRowsThatChanged) {
    const AgentState before = stateOf(profiles(1000));
    show(&before);
    // Created after the first show(), so the insertion of the first thousand rows is not in its
    // record.
    testing::ListChanges changes(model());

    const AgentState renamed = stateOf(profiles(1000, 500));
    show(&renamed);
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("changed 500-500")});
    EXPECT_EQ(item("p500").name, QStringLiteral("Renamed 500"));
    show(&renamed);
    // take() also empties the record, so this sees just what the second show() of the same state
    // did.
    EXPECT_EQ(changes.take(), QStringList()) << "the same state changes nothing";

    // With "new" at index 10 the later profiles move up by one, so erasing indexes 700 and 701
    // drops p699 and p700.
    Json grown = profiles(1000, 500);
    grown.insert(grown.begin() + 10, profile("new", "New"));
    grown.erase(grown.begin() + 700, grown.begin() + 702);
    const AgentState edited = stateOf(grown);
    show(&edited);
    // Removals come first and are numbered by the old list, where p699 and p700 were rows 699 and
    // 700. The insertion follows.
    EXPECT_EQ(changes.take(),
              (QStringList{QStringLiteral("removed 699-700"), QStringLiteral("inserted 10-10")}));
    EXPECT_EQ(model()->rowOf(QStringLiteral("new")), 10);
    // p702 moved up one place for the new profile and down two for the removed ones: 702 + 1 - 2 =
    // 701.
    EXPECT_EQ(model()->rowOf(QStringLiteral("p702")), 701);
    EXPECT_EQ(model()->rowOf(QStringLiteral("p700")), -1);

    // A repeated id is listed once, at its first place.
    Json repeated = Json::array({profile("a", "First"), profile("b", "B"), profile("a", "Again")});
    const AgentState twice = stateOf(repeated);
    show(&twice);
    ASSERT_EQ(model()->rowCount(), 2);
    EXPECT_EQ(item("a").name, QStringLiteral("First"));
    changes.take();
    // The list now holds a, a, b, a. With repeats dropped that is a and b as before, and only the
    // first a has a new name.
    repeated[0]["name"] = "First again";
    repeated.insert(repeated.begin() + 1, profile("a", "Twice"));
    const AgentState renamedTwice = stateOf(repeated);
    show(&renamedTwice);
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("changed 0-0")}) << "the repeats change nothing";
    EXPECT_EQ(item("a").name, QStringLiteral("First again"));
    EXPECT_EQ(item("b").name, QStringLiteral("B"));
    // This list has two entries, as many as there were rows, but one distinct id. Comparing
    // lengths alone would miss that b is gone.
    const AgentState repeatOnly = stateOf(Json::array({profile("a", "First again"), profile("a", "A")}));
    show(&repeatOnly);
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("removed 1-1")}) << "a repeat does not stand for b";
}

// One profile of a list changes one value the sidebar shows; the rows made for the last list are kept for
// the others, and the changed one is made again.
struct RowChangeCase {
    const char* name;
    // Edits the JSON of the profile at index 20 in a list of 50 before it becomes a state.
    std::function<void(Json&)> change;
    // The complete item expected afterwards, so a change that spills into another field fails as
    // well.
    ProfileListItem shown;
};

void PrintTo(const RowChangeCase& value, std::ostream* out) {
    *out << value.name;
}

// SidebarTest already brings in ::testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would add a second Test base.
class SidebarRowChangeTest : public SidebarTest, public ::testing::WithParamInterface<RowChangeCase> {};

TEST_P(SidebarRowChangeTest, RemakesOnlyTheChangedRow) {
    const AgentState before = stateOf(profiles(50));
    show(&before);
    testing::ListChanges changes(model());
    Json list = profiles(50);
    GetParam().change(list[20]);
    const AgentState after = stateOf(list);
    show(&after);
    EXPECT_EQ(changes.take(), QStringList{QStringLiteral("changed 20-20")});
    EXPECT_EQ(item("p20"), GetParam().shown);
    EXPECT_EQ(item("p21").name, QStringLiteral("Profile 21"));
}

// The expected items give id, name, subtitle, enabled and locked, in that order. Switching off
// changes two of them at once, the flag and the subtitle, and must still be reported as a single
// changed row.
INSTANTIATE_TEST_SUITE_P(Values, SidebarRowChangeTest,
                         ::testing::Values(RowChangeCase{"Name",
                                                         [](Json& p) { p["name"] = "Renamed"; },
                                                         {QStringLiteral("p20"), QStringLiteral("Renamed"),
                                                          QStringLiteral("Always"), true, false}},
                                           RowChangeCase{"Switch",
                                                         [](Json& p) { p["enabled"] = false; },
                                                         {QStringLiteral("p20"), QStringLiteral("Profile 20"),
                                                          QStringLiteral("Off"), false, false}},
                                           RowChangeCase{
                                               "Schedule",
                                               [](Json& p) {
                                                   p["schedule"] = Schedule::weekly({6, 7}, 0, 1440).toJson();
                                               },
                                               {QStringLiteral("p20"), QStringLiteral("Profile 20"),
                                                QStringLiteral("Weekends, all day"), true, false}},
                                           RowChangeCase{"Padlock",
                                                         [](Json& p) { p["locked"] = true; },
                                                         {QStringLiteral("p20"), QStringLiteral("Profile 20"),
                                                          QStringLiteral("Always"), true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SidebarTest, RowsKeptFromTheLastListFollowTheirProfilesWhenOthersMove) {
    // p12 carries a different name so that it can be told apart after the move.
    const AgentState before = stateOf(profiles(30, 12));
    show(&before);
    // Every profile moves one place down, so each row is compared with another profile's.
    Json shifted = profiles(30, 12);
    shifted.insert(shifted.begin(), profile("new", "New"));
    const AgentState moved = stateOf(shifted);
    show(&moved);
    // Row 12 now belongs to p11 and p12 is at 13. Rows reused by position and not by id would show
    // the wrong names here.
    EXPECT_EQ(model()->rowOf(QStringLiteral("p12")), 13);
    EXPECT_EQ(item("p12").name, QStringLiteral("Renamed 12"));
    EXPECT_EQ(item("p13").name, QStringLiteral("Profile 13"));
    EXPECT_EQ(item("new").name, QStringLiteral("New"));
}

// Counts the paints of one widget and the area they cover.
class Paints : public QObject {
public:
    int count = 0;
    QRegion area;

protected:
    // Returns false so that the event goes on to the widget, which still paints as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            // The regions are united and never reset, so the area covers everything painted since
            // the filter was installed.
            area += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// A rename repaints the renamed row where it is, and a row out of view not at all.
TEST_F(SidebarTest, ARenameRepaintsOnlyItsRow) {
    const AgentState before = stateOf(profiles(1000));
    show(&before);
    showActive();
    // Lets the paints caused by showing the window finish before counting starts.
    QApplication::processEvents();
    Paints paints;
    list()->viewport()->installEventFilter(&paints);

    const AgentState hidden = stateOf(profiles(1000, 500));
    show(&hidden);
    // A repaint is delivered later by the event loop, so a check right after show() would pass
    // even if one had been requested.
    QTest::qWait(50);
    EXPECT_EQ(paints.count, 0) << "row 500 is out of view";

    const AgentState shown = stateOf(profiles(1000, 1));
    show(&shown);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 1000));
    // Row 500 got its old name back, out of view.
    const QRect painted = paints.area.boundingRect();
    const QRect row = list()->rowRect(QStringLiteral("p1"));
    // Compares the vertical extent alone: the test does not care how much of the row's width is
    // painted.
    EXPECT_EQ(std::pair(painted.top(), painted.height()), std::pair(row.top(), row.height()));
}

// The rows keep their height and the list scrolls, however many there are and however long a name.
TEST_F(SidebarTest, ManyProfilesScrollInRowsOfTheirOwnHeight) {
    Json many = profiles(10'000);
    // Row 3 is near the top, so the long name is drawn when the list is scrolled back up for the
    // timing.
    many[3]["name"] = std::string(100'000, 'x');
    const AgentState state = stateOf(many);
    show(&state, true, Section::profile, QStringLiteral("p9999"));
    showActive();
    const int height = list()->rowHeight();
    EXPECT_GE(height, 32);
    EXPECT_EQ(list()->rowRect(QStringLiteral("p0")).height(), height);
    EXPECT_EQ(list()->rowRect(QStringLiteral("p1")).top(),
              list()->rowRect(QStringLiteral("p0")).top() + height);
    EXPECT_GT(list()->verticalScrollBar()->maximum(), 0);
    // The three are the browsers, activity and settings rows, and ten thousand profiles add none.
    EXPECT_TRUE(sidebar.findChildren<SidebarRow*>().size() == 3) << "no widget per profile";
    EXPECT_EQ(list()->profiles()->item(3).name.size(), ProfileListItem::longestShownText)
        << "cut once, where its row is made, not on every paint";

    list()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list(), Qt::Key_End);
    const QRect last = list()->rowRect(QStringLiteral("p9999"));
    EXPECT_TRUE(list()->viewport()->rect().contains(last)) << "the cursor's row is scrolled into view";
    QElapsedTimer timer;
    timer.start();
    list()->scrollToTop();
    // repaint() draws at once, so its cost falls inside the measured time. update() would merely
    // schedule it.
    list()->viewport()->repaint();
    EXPECT_LT(timer.elapsed(), 200) << "painting the long name stays cheap";
}

TEST_F(SidebarTest, TheTreeReadsAListOfNamedItemsWithTheirSwitches) {
    const AgentState state = stateOf(Json::array({profile("work", "Work"), profile("home", "Home", false)}));
    show(&state, true, Section::profile, QStringLiteral("home"));
    showActive();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->role(), QAccessible::List);
    EXPECT_EQ(tree->text(QAccessible::Name), QStringLiteral("Profiles"));
    // One child for each profile. The switch has no child of its own and is read from the item's
    // checked state.
    ASSERT_EQ(tree->childCount(), 2);
    QAccessibleInterface* work = tree->child(0);
    QAccessibleInterface* home = tree->child(1);
    EXPECT_EQ(work->role(), QAccessible::ListItem);
    EXPECT_EQ(work->text(QAccessible::Name), QStringLiteral("Work"));
    EXPECT_EQ(home->text(QAccessible::Name), QStringLiteral("Home"));
    EXPECT_EQ(home->text(QAccessible::Description), QStringLiteral("Off"));
    EXPECT_TRUE(work->state().checked);
    EXPECT_FALSE(home->state().checked);
    EXPECT_TRUE(home->state().selected);
    EXPECT_FALSE(work->state().selected);

    // Only the item under the cursor of a focused list reads as focused, so that a screen reader
    // follows focus out of the list.
    list()->setFocus(Qt::TabFocusReason);
    // The cursor starts at the selected profile, "home", though nothing has moved it there by key.
    EXPECT_TRUE(home->state().focused);
    EXPECT_FALSE(work->state().focused);
    find<VIconButton>("newProfile")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(home->state().focused);
    EXPECT_FALSE(work->state().focused);
    list()->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(home->state().focused) << "back where the cursor left";
}

TEST_F(SidebarTest, TheListScrollsToANewlySelectedProfile) {
    // At 32 pixels or more a row, twenty rows need at least 640, which is more than the 600 of the
    // window.
    const AgentState twenty = stateOf(profiles(20));
    show(&twenty, true, Section::profile, QStringLiteral("p0"));
    showActive();
    // Makes sure the end of the list starts out of view. Otherwise the checks below could pass
    // without any scrolling.
    ASSERT_FALSE(list()->viewport()->rect().contains(list()->rowRect(QStringLiteral("p19"))));

    // A profile created at the end of the list is opened at once.
    const AgentState created = stateOf(profiles(21));
    // The new row and its selection arrive in the same input, so the row has to be in the list
    // before the list can scroll to it.
    show(&created, true, Section::profile, QStringLiteral("p20"));
    EXPECT_TRUE(list()->viewport()->rect().contains(list()->rowRect(QStringLiteral("p20"))));

    // The profiles are unchanged, so the new selection alone must bring the list back up.
    show(&created, true, Section::profile, QStringLiteral("p0"));
    EXPECT_TRUE(list()->viewport()->rect().contains(list()->rowRect(QStringLiteral("p0"))));
}

TEST_F(SidebarTest, MarksTheOpenPageOnly) {
    const AgentState state = stateOf(Json::array({profile("work", "Work"), profile("home", "Home")}));
    show(&state, true, Section::profile, QStringLiteral("home"));
    EXPECT_EQ(list()->selectedProfile(), QStringLiteral("home"));
    EXPECT_FALSE(find<SidebarRow>("settingsRow")->isSelected());

    // "home" is still passed as the selected profile, but with another section open the list must
    // mark none.
    show(&state, true, Section::settings, QStringLiteral("home"));
    EXPECT_EQ(list()->selectedProfile(), std::nullopt);
    EXPECT_TRUE(find<SidebarRow>("settingsRow")->isSelected());
    EXPECT_FALSE(find<SidebarRow>("browsersRow")->isSelected());

    sidebar.show();
    QTest::mouseClick(find<SidebarRow>("activityRow"), Qt::LeftButton);
    QTest::mouseClick(find<SidebarRow>("browsersRow"), Qt::LeftButton);
    EXPECT_EQ(sections, (std::vector<Section>{Section::activity, Section::browsers}));
}

TEST_F(SidebarTest, BrowsersRowCountsTheBrowsersThatNeedVesko) {
    const AgentState none =
        stateOf(Json::array(), Json::array({Json{{"id", "chrome"}, {"status", "protected"}}}));
    show(&none);
    // isVisible() is false for any child of a hidden window, so without this the next check would
    // hold whatever the state.
    sidebar.show();
    EXPECT_FALSE(find<QWidget>("browsersAttention")->isVisible());

    const AgentState two =
        stateOf(Json::array(), Json::array({needing("chrome", "Chrome"), needing("firefox", "Firefox")}));
    show(&two);
    EXPECT_TRUE(find<QWidget>("browsersAttention")->isVisible());
    EXPECT_EQ(find<TextLabel>("browsersCount")->text(), QStringLiteral("2"));
}

// The "+" button stays where it is while the summary above it changes, so a click aimed at it lands.
TEST_F(SidebarTest, ThePlusButtonStaysPutWhateverTheSummarySays) {
    // The fixed width decides where the texts wrap, and the cases below rely on that.
    sidebar.resize(240, 600);
    show(nullptr, false, Section::profile, std::nullopt);
    sidebar.show();
    auto* plus = find<VIconButton>("newProfile");
    // Pending layout changes are applied first, then the position is taken relative to the
    // sidebar, so a move of any parent in between counts too.
    const auto place = [&] {
        QApplication::processEvents();
        return plus->mapTo(&sidebar, QPoint(0, 0));
    };
    // The reference is the shortest summary: "Connecting…" with no second text.
    const QPoint connecting = place();
    const AgentState one = stateOf(Json::array({running(profile("w", "Work"))}));
    show(&one);
    EXPECT_EQ(place(), connecting);
    const Json runningProfiles =
        Json::array({running(profile("a", "Morning focus")), running(profile("b", "Deep work")),
                     running(profile("c", "Evening wind-down"))});
    const AgentState several = stateOf(runningProfiles);
    show(&several);
    EXPECT_EQ(place(), connecting) << "a summary on two lines";

    // A browser's name can take the headline onto a second line: it is shown whole, and the running
    // profiles make do with one line.
    const AgentState withBrowser =
        stateOf(runningProfiles, Json::array({needing("chrome", "Google Chrome")}));
    show(&withBrowser);
    EXPECT_EQ(place(), connecting) << "a headline on two lines";
    auto* headline = find<TextLabel>("statusHeadline");
    // Proves that the headline really wraps at this width. If it fitted on one line, the next
    // check would say nothing about cutting.
    ASSERT_GT(headline->heightForWidth(headline->width()), headline->minimumSizeHint().height());
    EXPECT_GE(headline->height(), headline->heightForWidth(headline->width())) << "the headline is cut";
}

#ifndef Q_OS_MACOS
TEST_F(SidebarTest, WithoutTheMacTitleBarTheSummaryIsNearTheTop) {
    // No input is given here: the position must be right for a sidebar that has not been fed yet.
    sidebar.resize(240, 600);
    sidebar.show();
    QApplication::processEvents();
    EXPECT_LT(sidebar.status()->y(), 20) << "no band is left for window buttons that are not there";
}
#endif

TEST_F(SidebarTest, BeforeTheFirstStateTheListIsEmpty) {
    show(nullptr, false, Section::profile, std::nullopt);
    EXPECT_EQ(sidebar.status()->headline(), QStringLiteral("Connecting…"));
    EXPECT_EQ(sidebar.status()->detail(), QString());
    EXPECT_EQ(model()->rowCount(), 0);
    // The focus policy follows the content: with profiles listed, Tab does stop in the list, as
    // the keyboard test shows.
    EXPECT_EQ(list()->focusPolicy(), Qt::NoFocus) << "an empty list is no Tab stop";
}

} // namespace
} // namespace vesko
