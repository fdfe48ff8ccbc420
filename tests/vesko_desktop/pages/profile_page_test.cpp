/*
 * Drives a profile page with simulated clicks and keys and checks both what it shows and which
 * requests it sends to a fake agent. The fixture holds the agent's state as one JSON document: a
 * test edits it before open() to set the starting point, or edits it later and calls publish() to
 * push the change to the page. Actions run inside sentBy() or patchSentBy(), which return the
 * requests they caused. The fake agent answers with its document as it stands and does not apply
 * patches, so after a reply the page shows the old value again. Tables of cases feed the
 * parameterised suites, and two suites near the end check the week preview's drawing and the
 * status text without a page.
 */
#include "tests/support/connected_screen.h"
#include "tests/support/fake_agent_peer.h"
#include "tests/support/find_widget.h"
#include "tests/support/list_changes.h"
#include "tests/support/run_task.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/pages/network_row.h"
#include "vesko_desktop/pages/profile_header.h"
#include "vesko_desktop/pages/profile_page.h"
#include "vesko_desktop/pages/site_list.h"
#include "vesko_desktop/pages/week_preview.h"
#include "vesko_desktop/theme.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/group.h"
#include "vesko_desktop/ui/controls/popup_menu.h"
#include "vesko_desktop/ui/controls/segmented.h"
#include "vesko_desktop/ui/controls/switch.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/schedule_editor.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vesko {
namespace {

using testing::FakeAgentPeer;
using testing::find;
using testing::runTask;

// Wednesday 7 January 2026, 10:30.
const QDateTime kNow(QDate(2026, 1, 7), QTime(10, 30));

// Counts days from kNow's date and reads the time in the machine's own zone, as kNow does, so the
// expected texts do not depend on where the tests run. For example, at(1, 9, 0) is Thursday 8
// January, 09:00, in milliseconds since the epoch.
std::int64_t at(int days, int hour, int minute) {
    return QDateTime(kNow.date().addDays(days), QTime(hour, minute)).toMSecsSinceEpoch();
}

// The id doubles as the display name. The tests below rely on three levels: "balanced" is on
// unless the profile overrides it, "full" is off unless overridden, and "always" is on whatever
// the profile says.
Json filter(const char* id, const char* level) {
    return Json{{"id", id}, {"name", id}, {"level", level}};
}

// The filters come in by value and are moved into the result, so a caller can build the array in
// place.
Json network(const char* id, Json filters) {
    return Json{{"id", id}, {"name", id}, {"filters", std::move(filters)}};
}

// The numbers and patches expected below are counted from this list. YouTube has five filters, of
// which "app_prompts" and "grayscale" belong to the global switches, leaving three in its own
// list. Instagram has no "grayscale", which lets a test tell "every network" from "every network
// that offers it". Changing a level or adding a filter here changes the "2 of 3" texts and the
// global filter patches.
Json standardNetworks() {
    return Json::array(
        {network("youtube", Json::array({filter("shorts", "balanced"), filter("comments", "full"),
                                         filter("autoplay", "always"), filter("app_prompts", "balanced"),
                                         filter("grayscale", "full")})),
         network("instagram",
                 Json::array({filter("reels", "balanced"), filter("app_prompts", "balanced")}))});
}

// "Work": weekdays 9 to 5, running until 17:00, two blocked websites.
Json workProfile() {
    // Schedule times are minutes after midnight: 540 is 9 * 60 and 1020 is 17 * 60. Days count
    // from Monday as 1.
    Json work = Profile(ProfileFields{.id = "work",
                                      .name = "Work",
                                      .schedule = Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020),
                                      .sites = {"reddit.com", "news.example.org"}})
                    .toJson();
    // These two describe the running state and are laid over the stored profile. ProfileLockTest
    // erases them again so that its cases start from a profile that is not running.
    work["active"] = true;
    work["runsUntil"] = at(0, 17, 0);
    return work;
}

// A page on a connected controller whose fake agent answers every request with `document`.
class ProfilePageTest : public testing::ConnectedScreen {
protected:
    // The starting document has a single profile, at index 0. Tests that need more append them
    // after it, because profile() and the id "work" in the patch checks both count on that place.
    void SetUp() override {
        document = Json{{"now", kNow.toMSecsSinceEpoch()},
                        {"networks", standardNetworks()},
                        {"profiles", Json::array({workProfile()})}};
        // The lambda reads the document when a request arrives, not when it is installed, so edits
        // made in between show up in the next reply.
        peer->autoReply = [this](const Json& request) -> std::optional<Json> {
            // Work on a copy, or the extra field for createProfile would stay in the document and
            // turn up in later replies and pushed states.
            Json reply = document;
            if (request["method"] == "createProfile") {
                reply["createdProfileId"] = "work-2";
            }
            return FakeAgentPeer::resultReply(request["id"], reply);
        };
    }

    // Changes to the document that the page should start with have to be made before this call;
    // later ones need publish(). Connecting comes first, so the page is built on a controller that
    // already has its connection. The window is sized and activated last: clicks sent through the
    // window need their target inside it, and the focus tests need an active window.
    void open(const char* id = "work") {
        connect();
        page = window.add(new ProfilePage(controller.get(), QString::fromLatin1(id)));
        page->setOnShowProfile([this](const QString& shown) { this->shown.append(shown); });
        window.resize(820, 1500);
        window.showActive();
    }

    // Replaces the agent's state and pushes it to the app, as a change made elsewhere would.
    void publish() {
        // The number goes out as the state's revision, so the wait below ends on exactly this
        // state and not on an earlier one. The first call sends 1, the next 2.
        const int before = ++published;
        Json state = document;
        state["rulesRevision"] = before;
        peer->send(Json{{"jsonrpc", "2.0"}, {"method", "stateChanged"}, {"params", state}});
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller->state()->rulesRevision() == before; }, 2000));
        // One round of events lets work that was queued for the new state run before the test
        // looks at the widgets.
        QCoreApplication::processEvents();
    }

    // The reference points into the document's array. Appending another profile can move the
    // elements, so call this again instead of keeping the result.
    Json& profile() { return document["profiles"][0]; }

    // Gives the profile `count` sites, "site-0.example.org" onwards.
    void giveNumberedSites(int count) {
        Json sites = Json::array();
        for (int i = 0; i < count; ++i) {
            sites.push_back("site-" + std::to_string(i) + ".example.org");
        }
        profile()["sites"] = sites;
    }

    // The requests an action made: a probe sent afterwards arrives after all of them.
    std::vector<Json> sentBy(const std::function<void()>& action) {
        // Remember how many frames there were, so that the handshake and earlier actions are not
        // counted as this action's.
        const size_t before = peer->received().size();
        action();
        QCoreApplication::processEvents();
        // Frames on the one connection arrive in order, so once the probe is answered, what the
        // action sent before it has arrived too. The fake agent has to answer without an error for
        // this to hold, so the helper cannot be used while the connection is down or requests are
        // being refused.
        EXPECT_EQ(runTask(controller->request("probe")), std::nullopt);
        std::vector<Json> sent;
        for (size_t i = before; i < peer->received().size(); ++i) {
            const Json& frame = peer->received()[i];
            // Leave out the probe itself, and keep just the method and params: the request ids
            // differ from run to run and would break the comparisons.
            if (frame.value("method", "") != "probe") {
                sent.push_back(Json{{"method", frame["method"]}, {"params", frame["params"]}});
            }
        }
        return sent;
    }

    // The single updateProfile patch an action sent, or null when it sent none.
    Json patchSentBy(const std::function<void()>& action) {
        // The checks here are EXPECT and not ASSERT, because a fatal assertion cannot be used in a
        // function that returns a value. If an action sends several requests, the failure is
        // recorded and the first one is still returned.
        const std::vector<Json> sent = sentBy(action);
        EXPECT_LE(sent.size(), 1u);
        if (sent.empty()) {
            // This becomes a JSON null, the same value the case tables use for "nothing is sent",
            // so one comparison covers both outcomes.
            return nullptr;
        }
        // The method and the profile id are checked here once, so the callers compare the patch
        // alone.
        EXPECT_EQ(sent[0]["method"], "updateProfile");
        EXPECT_EQ(sent[0]["params"]["id"], "work");
        return sent[0]["params"]["patch"];
    }

    // A click delivered through the window at the widget's centre, landing on whatever is on top there.
    void clickThroughWindow(QWidget* widget) {
        // Handing the event to the native window makes Qt look up the widget under the point, as
        // it does for a real click. QTest::mouseClick on the widget would deliver it straight
        // there, even when the veil lies on top. The window has to be shown first, because it has
        // no handle before that.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(&window, widget->rect().center()));
    }

    // The point is in the widget's own coordinates. For the site list, pass its viewport and not
    // the list, since removeRect() and rowRect() are measured in the viewport.
    void clickThroughWindow(QWidget* widget, const QPoint& point) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, widget->mapTo(&window, point));
    }

    SiteList* siteList() const { return find<SiteList>(QStringLiteral("siteList")); }

    // Where the remove button of the site in `row` is, in the list's viewport.
    QPoint removeButton(int row) const { return siteList()->removeRect(row).center(); }

    // Backspace removes the selected text before typing, so that an empty argument really empties
    // the field; typing over the selection would leave it alone in that case. Focus stays in the
    // field and nothing is committed yet: the caller has to press Enter or take the focus away. A
    // read-only field keeps its text throughout.
    void typeName(const QString& text) {
        auto* name = find<QLineEdit>(QStringLiteral("profileName"));
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, text);
    }

    // Returns the popup the click opened, or null when none opened or it is some other kind of
    // popup. Callers assert on that before using it.
    PopupMenu* openMenu(Pressable* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        return qobject_cast<PopupMenu*>(QApplication::activePopupWidget());
    }

    // What the fake agent believes. Requests from the page are recorded but not applied to it;
    // only the tests change it.
    Json document;
    // The revision of the last pushed state, 0 before the first publish().
    int published = 0;
    ProfilePage* page = nullptr;
    // The profile ids the page asked to have shown, in order.
    QStringList shown;
};

// The widgets Tab visits from the name field until it comes back to it (at most 60).
std::vector<QWidget*> tabCycleFrom(QWidget* start) {
    // Let pending work finish first, since rows created for a new state may still be settling into
    // the Tab order.
    QCoreApplication::processEvents();
    start->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> order;
    // The limit ends the walk when the focus is caught somewhere and does not come back to the
    // start.
    while (order.size() < 60) {
        // The key goes to whichever widget has the focus now. A widget that keeps the focus on Tab
        // and moves a cursor of its own is therefore listed once per press, as the site list is
        // for its sites.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // The start is not part of the result. A lost focus ends the walk too, before the next key
        // would be sent to no widget.
        if (now == start || !now) {
            break;
        }
        order.push_back(now);
    }
    return order;
}

struct RenameCase {
    const char* name;
    QString typed;
    Json patch;        // null: nothing is sent
    QString fieldText; // right after Enter
};

// GoogleTest finds this by the argument's type and prints the case's name in a failure, in place
// of the raw bytes of the struct. The other case types have the same function for the same reason.
void PrintTo(const RenameCase& value, std::ostream* out) {
    *out << value.name;
}

// ProfilePageTest is a plain fixture, so the parameter is mixed in through WithParamInterface. The
// other parameterised page suites are built the same way.
class ProfileRenameTest : public ProfilePageTest, public ::testing::WithParamInterface<RenameCase> {};

// Checks inside the action see the page before the agent has answered; checks after it see the
// page once the reply is in. That is how one test can tell what Enter does to the field from what
// the agent's state does to it.
TEST_P(ProfileRenameTest, CommitsOnEnter) {
    open();
    auto* name = find<QLineEdit>(QStringLiteral("profileName"));
    EXPECT_EQ(patchSentBy([&] {
                  typeName(GetParam().typed);
                  QTest::keyClick(name, Qt::Key_Return);
                  EXPECT_TRUE(page->hasFocus()) << "the keyboard goes on from the page";
                  // Still the typed text for an accepted name, spaces included, while a blank name
                  // has already been replaced by the stored one without help from the agent.
                  EXPECT_EQ(name->text(), GetParam().fieldText);
              }),
              GetParam().patch);
    EXPECT_EQ(name->text(), QStringLiteral("Work")) << "the fake agent keeps the name; it comes back";
}

// The patch carries the trimmed name, and a name that is blank after trimming or equal to the
// stored one sends nothing. With "  Focus  " the patch says "Focus", but the field keeps its
// spaces until the reply arrives.
INSTANTIATE_TEST_SUITE_P(
    Names, ProfileRenameTest,
    ::testing::Values(
        RenameCase{"NewName", QStringLiteral("Focus"), Json{{"name", "Focus"}}, QStringLiteral("Focus")},
        RenameCase{"TrimmedName", QStringLiteral("  Focus  "), Json{{"name", "Focus"}},
                   QStringLiteral("  Focus  ")},
        RenameCase{"SameName", QStringLiteral("Work"), nullptr, QStringLiteral("Work")},
        RenameCase{"BlankBringsTheNameBack", QStringLiteral("   "), nullptr, QStringLiteral("Work")},
        RenameCase{"EmptyBringsTheNameBack", QString(), nullptr, QStringLiteral("Work")}),
    [](const auto& info) { return std::string(info.param.name); });

// The second way to commit: leaving the field sends the same patch as Enter would.
TEST_F(ProfilePageTest, LosingFocusCommitsTheName) {
    open();
    EXPECT_EQ(patchSentBy([&] {
                  typeName(QStringLiteral("Deep work"));
                  find<QLineEdit>(QStringLiteral("profileName"))->clearFocus();
              }),
              Json({{"name", "Deep work"}}));
}

TEST_F(ProfilePageTest, NewStatesNeverOverwriteTextBeingTyped) {
    open();
    auto* name = find<QLineEdit>(QStringLiteral("profileName"));
    // typeName() leaves the focus in the field, and it is the focus that protects the draft from
    // the state pushed next.
    typeName(QStringLiteral("Draft"));
    profile()["name"] = "Renamed elsewhere";
    publish();
    EXPECT_EQ(name->text(), QStringLiteral("Draft"));
    // The draft is compared with the name the agent has by now, "Renamed elsewhere", and differs
    // from it, so leaving the field still sends it.
    EXPECT_EQ(patchSentBy([&] { name->clearFocus(); }), Json({{"name", "Draft"}}));

    profile()["name"] = "Renamed again";
    publish();
    EXPECT_EQ(name->text(), QStringLiteral("Renamed again")) << "a field without focus follows the agent";
}

struct ModeCase {
    const char* name;
    std::optional<std::string> stored; // the profile's mode for youtube; none: not named
    int segment;                       // 0 "Filtered", 1 "Blocked"
    int shown;                         // the segment showing before the click
    Json patch;
};

void PrintTo(const ModeCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileModeTest : public ProfilePageTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ProfileModeTest, SendsOnlyAChange) {
    const ModeCase& c = GetParam();
    // Without a stored mode nothing is written to the profile. That case differs from a stored
    // "filtered", although both show the first segment.
    if (c.stored) {
        profile()["networks"] = Json{{"youtube", *c.stored}};
    }
    open();
    auto* mode = find<SegmentedBase>(QStringLiteral("mode-youtube"));
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->segment(c.shown)->isSelected());
    EXPECT_EQ(patchSentBy([&] { QTest::mouseClick(mode->segment(c.segment), Qt::LeftButton); }), c.patch);
}

// A click sends a patch when the chosen mode differs from the stored one, not when the selected
// segment changes. "feeds" is shown as Filtered, yet choosing Filtered sends "filtered" because
// the stored word is another one. A network the profile does not name counts as filtered already,
// so the same click there sends nothing.
INSTANTIATE_TEST_SUITE_P(Modes, ProfileModeTest,
                         ::testing::Values(ModeCase{"FeedsShowsFilteredAndChoosingItSendsFiltered", "feeds",
                                                    0, 0, Json{{"networks", {{"youtube", "filtered"}}}}},
                                           ModeCase{"UnnamedIsFilteredAlready", std::nullopt, 0, 0, nullptr},
                                           ModeCase{"FilteredToBlocked", "filtered", 1, 0,
                                                    Json{{"networks", {{"youtube", "blocked"}}}}},
                                           ModeCase{"BlockedAgainSendsNothing", "blocked", 1, 1, nullptr},
                                           ModeCase{"BlockedToFiltered", "blocked", 0, 1,
                                                    Json{{"networks", {{"youtube", "filtered"}}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfilePageTest, ANetworkKeepsItsOpenListWhileBlocked) {
    open();
    auto* youtube = find<NetworkRow>(QStringLiteral("network-youtube"));
    // Shorts is on by default and autoplay is always on, while comments is off by default: 2 of 3.
    // The app prompt and grayscale filters are left out of both numbers.
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("2 of 3 distraction filters on"));
    QTest::mouseClick(youtube->chevron(), Qt::LeftButton);
    EXPECT_TRUE(youtube->filterList()->isVisible());
    EXPECT_EQ(youtube->chevron()->toolTip(), QStringLiteral("Hide filters"));
    // The two global filters are not listed here.
    EXPECT_EQ(youtube->filterList()->findChildren<FilterRow*>().size(), 3);

    // Blocking hides the list and the button that opens it, but the row remembers that it was
    // open.
    profile()["networks"] = Json{{"youtube", "blocked"}};
    publish();
    EXPECT_FALSE(youtube->filterList()->isVisible());
    EXPECT_FALSE(youtube->chevron()->isVisible());
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("The whole site is blocked"));

    // With the mode gone the network is filtered again, and the list has to come back open without
    // another click.
    profile()["networks"] = Json::object();
    publish();
    EXPECT_TRUE(youtube->filterList()->isVisible());
    // The pointers are compared because a rebuilt row would look the same but lose its open list
    // and the keyboard focus.
    EXPECT_EQ(find<NetworkRow>(QStringLiteral("network-youtube")), youtube) << "the row is kept, not rebuilt";
}

TEST_F(ProfilePageTest, NetworkRowsFollowTheCatalogueAndTheirProfileButNotAnotherProfile) {
    // Appended before open(), so that the second profile is in the state from the start, at index
    // 1.
    document["profiles"].push_back(Profile(ProfileFields{.id = "home", .name = "Home"}).toJson());
    open();
    auto* youtube = find<NetworkRow>(QStringLiteral("network-youtube"));
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("2 of 3 distraction filters on"));

    // An override in "Home" must not reach the page of "Work", although both use the same filter
    // key.
    document["profiles"][1]["filters"] = Json{{"youtube/shorts", false}};
    publish();
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("2 of 3 distraction filters on"));

    // The new filter is "balanced" and so on by default, which raises both numbers: 2 of 3 becomes
    // 3 of 4.
    document["networks"][0]["filters"].push_back(filter("timer", "balanced"));
    publish();
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("3 of 4 distraction filters on"));

    // Now the override is in the page's own profile: shorts goes off, so 3 of 4 becomes 2 of 4
    // while the total stays.
    profile()["filters"] = Json{{"youtube/shorts", false}};
    publish();
    EXPECT_EQ(youtube->row()->subtitleLabel()->text(), QStringLiteral("2 of 4 distraction filters on"));
}

struct FilterCase {
    const char* name;
    Json overrides;
    const char* filter;
    Json sent; // the value sent for "youtube/{filter}"
};

void PrintTo(const FilterCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileFilterTest : public ProfilePageTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(ProfileFilterTest, SendsTheValueOrRemovesTheOverride) {
    profile()["filters"] = GetParam().overrides;
    open();
    auto* youtube = find<NetworkRow>(QStringLiteral("network-youtube"));
    // The filter list starts closed, and its check boxes can be clicked only while it is open.
    QTest::mouseClick(youtube->chevron(), Qt::LeftButton);
    // The object name holds the filter id without its network, so the search has to stay inside
    // the YouTube row.
    auto* row =
        youtube->findChild<FilterRow*>(QStringLiteral("filter-%1").arg(QLatin1String(GetParam().filter)));
    ASSERT_NE(row, nullptr);
    // Kept for the check after the reply: since the fake agent does not apply the patch, the box
    // has to be back at this value even though it was just clicked.
    const bool before = row->checkBox()->isChecked();
    const std::string key = std::string("youtube/") + GetParam().filter;
    EXPECT_EQ(patchSentBy([&] { QTest::mouseClick(row->checkBox(), Qt::LeftButton); }),
              Json({{"filters", {{key, GetParam().sent}}}}));
    EXPECT_EQ(row->checkBox()->isChecked(), before)
        << "the check box shows the agent's value until it changes";
}

// The profile stores only departures from a filter's default. Unchecking shorts, which is on by
// default, sends false; checking it again sends null, which drops the override, and not true.
// Comments is off by default, so there the override is true and unchecking sends null.
INSTANTIATE_TEST_SUITE_P(
    Filters, ProfileFilterTest,
    ::testing::Values(FilterCase{"UncheckingADefaultOnFilterSendsFalse", Json::object(), "shorts", false},
                      FilterCase{"CheckingItBackRemovesTheOverride", Json{{"youtube/shorts", false}},
                                 "shorts", nullptr},
                      FilterCase{"CheckingADefaultOffFilterSendsTrue", Json::object(), "comments", true},
                      FilterCase{"UncheckingItBackRemovesTheOverride", Json{{"youtube/comments", true}},
                                 "comments", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfilePageTest, AnAlwaysOnFilterIsCheckedAndFixed) {
    // An override that tries to turn the filter off, to show that the "always" level wins over
    // what the profile stores.
    profile()["filters"] = Json{{"youtube/autoplay", false}};
    open();
    auto* youtube = find<NetworkRow>(QStringLiteral("network-youtube"));
    QTest::mouseClick(youtube->chevron(), Qt::LeftButton);
    auto* row = youtube->findChild<FilterRow*>(QStringLiteral("filter-autoplay"));
    EXPECT_TRUE(row->checkBox()->isChecked());
    EXPECT_FALSE(row->checkBox()->isEnabled());
    EXPECT_TRUE(row->findChild<QWidget*>(QStringLiteral("filterAlwaysOn"))->isVisible());
    // The box is disabled, so a click on it must not send a patch either.
    EXPECT_TRUE(patchSentBy([&] { QTest::mouseClick(row->checkBox(), Qt::LeftButton); }).is_null());
}

struct GlobalCase {
    const char* name;
    Json networks;
    Json overrides;
    const char* toggle;
    bool shown;
    Json patch;
};

void PrintTo(const GlobalCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileGlobalFilterTest : public ProfilePageTest, public ::testing::WithParamInterface<GlobalCase> {};

// A global switch stands for one filter across the networks that offer it, and is on when it is on
// in all of them. A click sends the opposite of what is shown to each of those networks, not just
// to the ones that differ.
TEST_P(ProfileGlobalFilterTest, ShowsTheCombinedValueAndSetsEveryNetwork) {
    const GlobalCase& c = GetParam();
    document["networks"] = c.networks;
    profile()["filters"] = c.overrides;
    open();
    auto* toggle = find<VSwitch>(QLatin1String(c.toggle));
    EXPECT_EQ(toggle->value(), c.shown);
    EXPECT_EQ(patchSentBy([&] { QTest::mouseClick(toggle, Qt::LeftButton); }), c.patch);
}

// With Instagram's prompts off the switch is off, and a click turns on both networks, YouTube
// included although it is on already. Ads are a field of the profile, not a filter. When networks
// exist but none offers grayscale, the switch shows on, as "all of none" does. Without any
// networks it shows a stored override if there is one, and otherwise the default: on for app
// banners, off for grayscale. In these last cases the patch has an empty filter object.
INSTANTIATE_TEST_SUITE_P(
    Globals, ProfileGlobalFilterTest,
    ::testing::Values(
        GlobalCase{"BlockAds", standardNetworks(), Json::object(), "globalAds", true,
                   Json{{"blockAds", false}}},
        GlobalCase{"AppBannersOnEveryNetworkThatHasThem", standardNetworks(), Json::object(),
                   "globalAppBanners", true,
                   Json{{"filters", {{"youtube/app_prompts", false}, {"instagram/app_prompts", false}}}}},
        GlobalCase{"OneNetworkOffMakesItOff", standardNetworks(), Json{{"instagram/app_prompts", false}},
                   "globalAppBanners", false,
                   Json{{"filters", {{"youtube/app_prompts", true}, {"instagram/app_prompts", true}}}}},
        GlobalCase{"GrayscaleOnlyWhereOffered", standardNetworks(), Json::object(), "globalGrayscale", false,
                   Json{{"filters", {{"youtube/grayscale", true}}}}},
        GlobalCase{"NoNetworkOffersGrayscale",
                   Json::array({network("x", Json::array({filter("trends", "full")}))}), Json::object(),
                   "globalGrayscale", true, Json{{"filters", Json::object()}}},
        GlobalCase{"WithoutNetworksAppBannersDefaultOn", Json::array(), Json::object(), "globalAppBanners",
                   true, Json{{"filters", Json::object()}}},
        GlobalCase{"WithoutNetworksGrayscaleDefaultOff", Json::array(), Json::object(), "globalGrayscale",
                   false, Json{{"filters", Json::object()}}},
        GlobalCase{"WithoutNetworksTheStoredValueCounts", Json::array(), Json{{"youtube/grayscale", true}},
                   "globalGrayscale", true, Json{{"filters", Json::object()}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiteCase {
    const char* name;
    QString typed;
    Json patch;
    // None when no message is expected, which is also the case for blank input.
    std::optional<QString> error;
    // Empty after an accepted domain; otherwise the text exactly as typed, so that it can be
    // corrected.
    QString fieldAfter;
};

void PrintTo(const SiteCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileSiteTest : public ProfilePageTest, public ::testing::WithParamInterface<SiteCase> {};

TEST_P(ProfileSiteTest, AddsANewDomainOrSaysWhyNot) {
    const SiteCase& c = GetParam();
    open();
    auto* field = find<QLineEdit>(QStringLiteral("add-website"));
    EXPECT_EQ(patchSentBy([&] {
                  field->setFocus();
                  QTest::keyClicks(field, c.typed);
                  QTest::keyClick(field, Qt::Key_Return);
              }),
              c.patch);
    EXPECT_EQ(page->siteError(), c.error);
    // The label exists in the page either way; what changes is whether it is visible.
    EXPECT_EQ(find(QStringLiteral("siteError"))->isVisible(), c.error.has_value());
    EXPECT_EQ(field->text(), c.fieldAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, ProfileSiteTest,
    ::testing::Values(
        SiteCase{"NewDomainIsAppended",
                 QStringLiteral("https://www.Example.com:8080/a?b"),
                 Json{{"sites", {"reddit.com", "news.example.org", "example.com"}}},
                 std::nullopt,
                 {}},
        SiteCase{"NotADomain", QStringLiteral(" Not a Site "), nullptr,
                 QStringLiteral("“Not a Site” isn't a website address."), QStringLiteral(" Not a Site ")},
        SiteCase{"AlreadyListed", QStringLiteral("WWW.reddit.com"), nullptr,
                 QStringLiteral("reddit.com is already on the list."), QStringLiteral("WWW.reddit.com")},
        SiteCase{"BlankDoesNothing", QStringLiteral("   "), nullptr, std::nullopt, QStringLiteral("   ")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfilePageTest, TypingClearsTheSiteErrorAndAddSendsToo) {
    open();
    auto* field = find<QLineEdit>(QStringLiteral("add-website"));
    field->setFocus();
    // A single word without a dot is refused as a domain. The text stays, so typing ".dev" after
    // it makes "nope.dev", which is accepted.
    QTest::keyClicks(field, QStringLiteral("nope"));
    QTest::mouseClick(find(QStringLiteral("addSite")), Qt::LeftButton);
    ASSERT_TRUE(page->siteError());
    QTest::keyClicks(field, QStringLiteral(".dev"));
    EXPECT_EQ(page->siteError(), std::nullopt);
    EXPECT_EQ(patchSentBy([&] { QTest::mouseClick(find(QStringLiteral("addSite")), Qt::LeftButton); }),
              Json({{"sites", {"reddit.com", "news.example.org", "nope.dev"}}}));
}

TEST_F(ProfilePageTest, RemovingASiteSendsTheListWithoutIt) {
    // The list shows the repeated domain once, so its remove button stands for both entries: the
    // patch must hold neither, leaving just "news.example.org".
    profile()["sites"] = Json::array({"reddit.com", "news.example.org", "reddit.com"});
    open();
    ASSERT_EQ(siteList()->sites()->rowCount(), 2) << "a repeated site is listed once";
    EXPECT_EQ(patchSentBy([&] { clickThroughWindow(siteList()->viewport(), removeButton(0)); }),
              Json({{"sites", {"news.example.org"}}}));
    // The agent kept the old list, so row 1 is still there to be clicked, this time in its middle
    // and away from the remove button.
    EXPECT_TRUE(patchSentBy([&] {
                    clickThroughWindow(siteList()->viewport(), siteList()->rowRect(1).center());
                }).is_null())
        << "the row itself is no button";
}

// Tab from the last global filter into the list, Down to the second site, then the key.
class SiteKeyboardRemovalTest : public ProfilePageTest, public ::testing::WithParamInterface<Qt::Key> {};

// Entering the list with Tab puts the cursor on the first site, and Down moves it on to the
// second. The key then has to remove the cursor's site and not the first one.
TEST_P(SiteKeyboardRemovalTest, RemovesTheSiteTheCursorIsOn) {
    open();
    find(QStringLiteral("globalGrayscale"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), siteList());
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("reddit.com"));
    QTest::keyClick(siteList(), Qt::Key_Down);
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("news.example.org"));
    EXPECT_EQ(patchSentBy([&] { QTest::keyClick(siteList(), GetParam()); }),
              Json({{"sites", {"reddit.com"}}}));
}

// The test names come from the keys' text, which for these three is plain letters, as GoogleTest
// requires of a name.
INSTANTIATE_TEST_SUITE_P(Keys, SiteKeyboardRemovalTest,
                         ::testing::Values(Qt::Key_Space, Qt::Key_Return, Qt::Key_Delete),
                         [](const auto& info) { return QKeySequence(info.param).toString().toStdString(); });

// The list is one widget but acts as one stop per site. Going backwards it is entered at the last
// site, steps up one site for each Backtab, and gives the focus away only from the first.
TEST_F(ProfilePageTest, BacktabEntersTheSitesAtTheLast) {
    open();
    find(QStringLiteral("add-website"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), siteList());
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("news.example.org"));
    QTest::keyClick(siteList(), Qt::Key_Backtab);
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("reddit.com"));
    QTest::keyClick(siteList(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), find(QStringLiteral("globalGrayscale")));
}

// A new order comes as a whole new list; the cursor stays on its site.
TEST_F(ProfilePageTest, TheCursorStaysOnItsSiteWhenTheSitesAreReordered) {
    open();
    find(QStringLiteral("add-website"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(siteList()->cursorSite(), QStringLiteral("news.example.org"));
    // The same two sites in the other order: the cursor has to follow its site from row 1 to row 0
    // instead of staying at the row number.
    profile()["sites"] = Json::array({"news.example.org", "reddit.com"});
    publish();
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("news.example.org"));
    // The cursor is now on the first row, so Tab moves to the second and does not leave the list.
    // That shows the row behind the cursor has changed, not just the name it reports.
    QTest::keyClick(siteList(), Qt::Key_Tab);
    EXPECT_EQ(siteList()->cursorSite(), QStringLiteral("reddit.com"));
}

TEST_F(ProfilePageTest, AThousandSitesScrollWithThePageInRowsOfTheirOwnHeight) {
    giveNumberedSites(1000);
    open();
    SiteList* list = siteList();
    ASSERT_EQ(list->sites()->rowCount(), 1000);
    // A row's pitch includes the divider below it. The last row has none, which makes the list one
    // pixel shorter than 1000 pitches.
    EXPECT_EQ(list->height(), 1000 * SiteList::rowPitch - 1);
    for (const int row : {0, 1, 500, 999}) {
        EXPECT_EQ(list->rowRect(row), QRect(0, row * SiteList::rowPitch, list->width(), SiteList::rowHeight));
    }
    // QRect::bottom() is the last pixel inside the list, so + 1 would touch it directly and + 2
    // leaves one pixel for the divider.
    EXPECT_EQ(find(QStringLiteral("addSiteRow"))->mapTo(list->parentWidget(), QPoint()).y(),
              list->geometry().bottom() + 2)
        << "the add row follows the last site, past one divider";

    // End moves to the last site and the page scrolls it into view.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->cursorSite(), QStringLiteral("site-999.example.org"));
    // It is the page's scroll bar that moves: the list is as tall as its rows and does not scroll
    // on its own.
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    // The visible region is cut off by the widgets around the list, so containing the button means
    // that it is really on screen.
    EXPECT_TRUE(list->visibleRegion().boundingRect().contains(list->removeRect(999)));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_TRUE(list->visibleRegion().boundingRect().contains(list->removeRect(0)));
}

TEST_F(ProfilePageTest, AddingOrRemovingASiteTouchesOnlyItsRow) {
    open();
    // Records what the list's model reports to its views. Each take() returns what has come in
    // since the one before.
    testing::ListChanges changes(siteList()->sites());

    // One site more at the end has to be reported as an insertion at row 2, counted from 0, and
    // not as a reset, which would cost the view its cursor and its accessible items.
    profile()["sites"] = Json::array({"reddit.com", "news.example.org", "new.example.com"});
    publish();
    EXPECT_EQ(changes.take(), QStringList{"inserted 2-2"});
    // Taking the first site out moves the others up, but only the removal of row 0 may be
    // reported.
    profile()["sites"] = Json::array({"news.example.org", "new.example.com"});
    publish();
    EXPECT_EQ(changes.take(), QStringList{"removed 0-0"});
    profile()["name"] = "Renamed";
    publish();
    EXPECT_EQ(changes.take(), QStringList()) << "a change elsewhere in the profile leaves the sites alone";
}

TEST_F(ProfilePageTest, AssistiveTechnologyFindsTheSiteDrawnUnderAPoint) {
    giveNumberedSites(60);
    open();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(siteList());
    ASSERT_NE(list, nullptr);
    // Far down the list, where rows and the view's own item layout part ways by a divider a row.
    for (const int row : {0, 30, 59}) {
        // childAt() takes screen coordinates, so the row's centre is mapped from the viewport to
        // the screen first.
        const QPoint centre = siteList()->viewport()->mapToGlobal(siteList()->rowRect(row).center());
        QAccessibleInterface* item = list->childAt(centre.x(), centre.y());
        ASSERT_NE(item, nullptr) << row;
        EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("site-%1.example.org").arg(row));
    }
}

TEST_F(ProfilePageTest, AssistiveTechnologyReadsTheSitesAsAListOfRemoveButtons) {
    open();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(siteList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Blocked websites"));
    ASSERT_EQ(list->childCount(), 2);
    // The pointer is kept to the end of the test, where it has to be the same object after the
    // rows have changed.
    QAccessibleInterface* item = list->child(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("news.example.org"));
    EXPECT_EQ(item->parent(), list);
    EXPECT_EQ(list->indexOfChild(item), 1);
    ASSERT_EQ(item->childCount(), 1);
    QAccessibleInterface* button = item->child(0);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Remove news.example.org"));
    EXPECT_EQ(button->parent(), item);
    // Accessible rectangles are in screen coordinates, so the drawn button's corner is mapped
    // there while its size stays as it is.
    EXPECT_EQ(button->rect(), QRect(siteList()->viewport()->mapToGlobal(siteList()->removeRect(1).topLeft()),
                                    siteList()->removeRect(1).size()));
    EXPECT_TRUE(button->state().focusable);
    // The list does not have the keyboard focus yet, so its cursor must not be reported as
    // focused.
    EXPECT_FALSE(button->state().focused);
    for (QAccessibleInterface* shown : {item, button}) {
        EXPECT_FALSE(shown->state().invisible);
        EXPECT_FALSE(shown->state().offscreen);
    }

    // Focus is on the button the cursor is on, not on the list.
    siteList()->setFocus(Qt::TabFocusReason);
    // Tab focus starts on row 0; Down brings the cursor to row 1, whose button is the one looked
    // up above.
    QTest::keyClick(siteList(), Qt::Key_Down);
    EXPECT_TRUE(button->state().focused);
    EXPECT_FALSE(list->state().focused);
    EXPECT_EQ(list->focusChild(), button);

    ASSERT_NE(button->actionInterface(), nullptr);
    // Pressing through the accessible action has to send the same patch as a click: the list
    // without "news.example.org".
    EXPECT_EQ(
        patchSentBy([&] { button->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }),
        Json({{"sites", {"reddit.com"}}}));

    // A site that goes takes its row's interfaces along; the rows that stay keep theirs.
    profile()["sites"] = Json::array({"news.example.org"});
    publish();
    ASSERT_EQ(list->childCount(), 1);
    // The site has moved from row 1 to row 0, and the interface handed out for it before has to
    // move along. Assistive technology may still hold the old pointer.
    EXPECT_EQ(list->child(0), item);
}

TEST_F(ProfilePageTest, AlwaysDropsTheScheduleAtOnce) {
    open();
    auto* kind = find<SegmentedBase>(QStringLiteral("profileScheduleKind"));
    EXPECT_TRUE(find(QStringLiteral("weekPreview"))->isVisible());
    // Segment 0 is "Always". It needs no further input, so the null schedule goes out with the
    // click.
    EXPECT_EQ(patchSentBy([&] { QTest::mouseClick(kind->segment(0), Qt::LeftButton); }),
              Json({{"schedule", nullptr}}));
    // The agent still has the schedule after the first patch, so segment 1 is the current kind
    // again: choosing it neither sends anything nor opens the editor.
    EXPECT_TRUE(patchSentBy([&] { QTest::mouseClick(kind->segment(1), Qt::LeftButton); }).is_null())
        << "the kind the profile already has";
    EXPECT_EQ(window.findChild<ScheduleEditor*>(), nullptr);
}

TEST_F(ProfilePageTest, OnAScheduleSendsOnlyWhatTheEditorSaves) {
    profile()["schedule"] = nullptr;
    open();
    auto* kind = find<SegmentedBase>(QStringLiteral("profileScheduleKind"));
    auto* row = find<GroupRow>(QStringLiteral("scheduleRow"));
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("Always active"));
    EXPECT_EQ(row->subtitleLabel()->text(), QStringLiteral("Protections run continuously"));
    EXPECT_FALSE(find(QStringLiteral("weekPreview"))->isVisible());
    // Looked up anew each time, because the editor is destroyed when it closes and a kept pointer
    // would dangle.
    const auto editor = [&] { return window.findChild<ScheduleEditor*>(QStringLiteral("scheduleEditor")); };

    EXPECT_TRUE(patchSentBy([&] {
                    QTest::mouseClick(kind->segment(1), Qt::LeftButton);
                    ASSERT_NE(editor(), nullptr);
                    // A profile without a schedule has nothing to edit, so the editor opens with
                    // the default working hours filled in.
                    EXPECT_EQ(editor()->state().blocks(), workingHours().blocks());
                    QTest::mouseClick(editor()->findChild<VButton*>(QStringLiteral("scheduleCancel")),
                                      Qt::LeftButton);
                    // Closing takes a moment, so wait until the editor is gone; otherwise the
                    // second half could find this one instead of its own.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }, 1000));
                }).is_null());
    // Cancelling leaves the profile as it was, so the control has to show "Always" again although
    // the other segment was clicked.
    EXPECT_TRUE(kind->segment(0)->isSelected());

    Json patch = patchSentBy([&] {
        QTest::mouseClick(kind->segment(1), Qt::LeftButton);
        ASSERT_NE(editor(), nullptr);
        QTest::mouseClick(editor()->findChild<VButton*>(QStringLiteral("scheduleSave")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }, 1000));
        // The request has to be out before sentBy() sends its probe; one that left later would not
        // be counted.
        QCoreApplication::processEvents();
    });
    // Saving the suggested hours untouched is a change here, because the profile had no schedule
    // before.
    EXPECT_EQ(patch, Json({{"schedule", workingHours().toJson()}}));
}

TEST_F(ProfilePageTest, SavingAnUnchangedScheduleSendsNothing) {
    Json other =
        Profile(ProfileFields{
                    .id = "evenings", .name = "Evenings", .schedule = Schedule::weekly({6}, 1080, 1380)})
            .toJson();
    // Disabled, so its schedule must not be among those offered, while "Evenings" above, Saturday
    // 18:00 to 23:00, is enabled and may be.
    Json off =
        Profile(ProfileFields{
                    .id = "off", .name = "Off", .enabled = false, .schedule = Schedule::weekly({7}, 60, 120)})
            .toJson();
    document["profiles"].push_back(other);
    document["profiles"].push_back(off);
    open();
    const auto editor = [&] { return window.findChild<ScheduleEditor*>(QStringLiteral("scheduleEditor")); };
    EXPECT_TRUE(patchSentBy([&] {
                    QTest::mouseClick(find(QStringLiteral("editSchedule")), Qt::LeftButton);
                    ASSERT_NE(editor(), nullptr);
                    EXPECT_EQ(editor()->state().blocks(), workingHours().blocks());
                    // Only the other enabled profile with a schedule is offered for the overlay.
                    ASSERT_NE(editor()->findChild<QWidget*>(QStringLiteral("showOthers")), nullptr);
                    // Ctrl+S saves like the button. The blocks equal the stored ones, so the
                    // editor closes without a patch.
                    QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier);
                    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() == nullptr; }, 1000));
                    QCoreApplication::processEvents();
                }).is_null());
}

struct LockCase {
    const char* name;
    // Laid over the profile after its own running state has been erased.
    Json live;     // live fields of "Work"
    QString value; // the lock menu item
    // The text that takes the place of the time in the question.
    QString when;
    Json params;
};

void PrintTo(const LockCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileLockTest : public ProfilePageTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(ProfileLockTest, ConfirmsWithTheTimeAndSendsTheLock) {
    const LockCase& c = GetParam();
    // Start from a profile that is not running and has no known end. Each case then adds just the
    // live fields it is about; a leftover "runsUntil" would give the unknown end a time.
    profile().erase("active");
    profile().erase("runsUntil");
    profile().update(c.live);
    open();
    PopupMenu* menu = openMenu(find<LockMenu>(QStringLiteral("lockMenu")));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->item(c.value), nullptr);
    QTest::mouseClick(menu->item(c.value), Qt::LeftButton);
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<TextLabel*>(QStringLiteral("confirmTitle"))->text(),
              QStringLiteral("Lock “Work”?"));
    EXPECT_EQ(
        dialog->findChild<TextLabel*>(QStringLiteral("confirmMessage"))->text(),
        QStringLiteral("Until %1 you can't change, turn off or delete this profile, and its filters can't be "
                       "paused while it runs. A lock can be made longer, never shorter.")
            .arg(c.when));
    const std::vector<Json> sent = sentBy([&] {
        QTest::mouseClick(dialog->findChild<VButton*>(QStringLiteral("confirmAction")), Qt::LeftButton);
        // Wait for the request before returning to sentBy(), whose probe would otherwise be able
        // to overtake it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return peer->received().back().value("method", "") == "lockProfile"; }, 1000));
    });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Json({{"method", "lockProfile"}, {"params", c.params}}));
}

// The times count from the agent's "now", 10:30: 30 minutes give 11:00 and 240 give 14:30. A lock
// for a span sends its minutes, while a lock to the end of the schedule sends a flag and leaves
// the moment to the agent. For a running profile the question names the end of the run, 17:00,
// although a next start is known too. With neither time known it says "its schedule ends".
INSTANTIATE_TEST_SUITE_P(
    Locks, ProfileLockTest,
    ::testing::Values(
        LockCase{"HalfAnHour", Json::object(), QStringLiteral("30"), QStringLiteral("11:00"),
                 Json{{"id", "work"}, {"minutes", 30}}},
        LockCase{"FourHours", Json::object(), QStringLiteral("240"), QStringLiteral("14:30"),
                 Json{{"id", "work"}, {"minutes", 240}}},
        LockCase{"UntilTheRunningScheduleEnds",
                 Json{{"active", true}, {"runsUntil", at(0, 17, 0)}, {"nextStart", at(1, 9, 0)}},
                 QStringLiteral("untilScheduleEnds"), QStringLiteral("17:00"),
                 Json{{"id", "work"}, {"untilScheduleEnds", true}}},
        LockCase{"UntilTheNextRunEnds", Json{{"nextStart", at(1, 9, 0)}}, QStringLiteral("untilScheduleEnds"),
                 QStringLiteral("tomorrow 09:00"), Json{{"id", "work"}, {"untilScheduleEnds", true}}},
        LockCase{"UntilAnUnknownEnd", Json::object(), QStringLiteral("untilScheduleEnds"),
                 QStringLiteral("its schedule ends"), Json{{"id", "work"}, {"untilScheduleEnds", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The heading "Lock for" is an item of the menu as well, so it is part of the expected texts.
TEST_F(ProfilePageTest, LockMenuOffersTheScheduleEndOnlyWithASchedule) {
    profile()["schedule"] = nullptr;
    open();
    PopupMenu* menu = openMenu(find<LockMenu>(QStringLiteral("lockMenu")));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (PopupMenuItem* item : menu->items()) {
        texts.append(item->entry().text);
    }
    EXPECT_EQ(texts,
              QStringList({QStringLiteral("Lock for"), QStringLiteral("30 minutes"), QStringLiteral("1 hour"),
                           QStringLiteral("2 hours"), QStringLiteral("4 hours")}));
    // An open popup takes the mouse and keyboard input, so close it before the test ends.
    menu->close();
}

TEST_F(ProfilePageTest, CancellingTheLockSendsNothing) {
    open();
    PopupMenu* menu = openMenu(find<LockMenu>(QStringLiteral("lockMenu")));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->item(QStringLiteral("60")), Qt::LeftButton);
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(sentBy([&] {
                    QTest::mouseClick(dialog->findChild<VButton*>(QStringLiteral("confirmCancel")),
                                      Qt::LeftButton);
                    // A few rounds of events give a request that the answer might cause the time
                    // to leave before the probe does.
                    for (int i = 0; i < 3; ++i) {
                        QCoreApplication::processEvents();
                    }
                }).empty());
}

TEST_F(ProfilePageTest, DuplicateCreatesTheCopyAndShowsIt) {
    open();
    PopupMenu* menu = openMenu(find<MoreMenu>(QStringLiteral("moreMenu")));
    ASSERT_NE(menu, nullptr);
    // sentBy() returns after its probe is answered, and by then the reply to createProfile, sent
    // earlier, has come in too.
    const std::vector<Json> sent =
        sentBy([&] { QTest::mouseClick(menu->item(QStringLiteral("duplicate")), Qt::LeftButton); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0],
              Json({{"method", "createProfile"}, {"params", {{"name", "Work copy"}, {"copyOf", "work"}}}}));
    // "work-2" is the id the fake agent puts into its reply. The page has to take it from there,
    // as it cannot know the new profile's id by itself.
    EXPECT_EQ(shown, QStringList{QStringLiteral("work-2")});
}

// The parameter is whether the question is answered with yes.
class ProfileDeleteTest : public ProfilePageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ProfileDeleteTest, AsksFirst) {
    open();
    PopupMenu* menu = openMenu(find<MoreMenu>(QStringLiteral("moreMenu")));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu->item(QStringLiteral("delete")), Qt::LeftButton);
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("confirmDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<TextLabel*>(QStringLiteral("confirmTitle"))->text(),
              QStringLiteral("Delete “Work”?"));
    EXPECT_EQ(dialog->findChild<TextLabel*>(QStringLiteral("confirmMessage"))->text(),
              QStringLiteral("Its networks, websites and schedule go with it."));
    auto* action = dialog->findChild<VButton*>(QStringLiteral("confirmAction"));
    EXPECT_EQ(action->kind(), ButtonKind::destructive);
    const bool confirmed = GetParam();
    // Both answers run through the same steps, so the cancelled case would notice a delete request
    // just as the confirmed one does.
    const std::vector<Json> sent = sentBy([&] {
        QTest::mouseClick(confirmed ? action : dialog->findChild<VButton*>(QStringLiteral("confirmCancel")),
                          Qt::LeftButton);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    });
    if (confirmed) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Json({{"method", "deleteProfile"}, {"params", {{"id", "work"}}}}));
    } else {
        EXPECT_TRUE(sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Deletes, ProfileDeleteTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Confirmed" : "Cancelled");
});

TEST_F(ProfilePageTest, ALockedProfileIsReadOnlyButCanBeExtendedAndDuplicated) {
    // The profile is running and has a schedule besides, so the status line has to put the lock
    // before the end of the run.
    profile()["locked"] = true;
    profile()["lockedUntil"] = at(0, 18, 30);
    open();
    EXPECT_TRUE(page->isReadOnly());
    EXPECT_TRUE(find(QStringLiteral("inertVeil"))->isVisible());
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("profileName"))->isReadOnly());
    EXPECT_EQ(find<StatusLine>(QStringLiteral("statusLine"))->text(),
              QStringLiteral("Running now. Locked until 18:30; this profile can't be changed"));

    // Clicks land on the body as a person's would, and change nothing.
    auto* blocked = find<SegmentedBase>(QStringLiteral("mode-youtube"))->segment(1);
    auto* ads = find<VSwitch>(QStringLiteral("globalAds"));
    auto* always = find<SegmentedBase>(QStringLiteral("profileScheduleKind"))->segment(0);
    // The clicks go through the window so that the veil can catch them; sent straight to the
    // widgets they would pass it by. The name is not under the veil and is guarded by being
    // read-only, so typing and leaving the field must not send a rename.
    EXPECT_TRUE(sentBy([&] {
                    for (QWidget* target : std::vector<QWidget*>{blocked, ads, always}) {
                        clickThroughWindow(target);
                    }
                    clickThroughWindow(siteList()->viewport(), removeButton(0));
                    typeName(QStringLiteral("Renamed"));
                    find<QLineEdit>(QStringLiteral("profileName"))->clearFocus();
                }).empty());
    EXPECT_TRUE(ads->isEnabled()) << "dimmed once, by the veil, not again as a disabled switch";

    // Nor does the keyboard reach the body: Tab goes from the name to the two menus and back.
    EXPECT_EQ(tabCycleFrom(find(QStringLiteral("profileName"))),
              (std::vector<QWidget*>{find(QStringLiteral("lockMenu")), find(QStringLiteral("moreMenu"))}));

    auto* lock = find<LockMenu>(QStringLiteral("lockMenu"));
    EXPECT_EQ(lock->toolTip(), QStringLiteral("Extend the lock"));
    PopupMenu* lockMenu = openMenu(lock);
    ASSERT_NE(lockMenu, nullptr);
    EXPECT_EQ(lockMenu->items().front()->entry().text, QStringLiteral("Extend the lock"));
    lockMenu->close();

    // Deleting would get round the lock and is disabled. Duplicating makes a new profile and
    // leaves this one as it is, so it stays available.
    PopupMenu* more = openMenu(find<MoreMenu>(QStringLiteral("moreMenu")));
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->item(QStringLiteral("delete"))->isEnabled());
    const std::vector<Json> sent =
        sentBy([&] { QTest::mouseClick(more->item(QStringLiteral("duplicate")), Qt::LeftButton); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "createProfile");
}

TEST_F(ProfilePageTest, WithoutAConnectionEverythingIsInert) {
    open();
    EXPECT_FALSE(page->isReadOnly());
    agentReachable = false;
    peer->closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isConnected(); }, 2000));
    QCoreApplication::processEvents();
    // The page is read-only for either of two reasons, a lock or a missing connection. This
    // profile is not locked, so here it is the connection. Unlike with a lock, both menus are
    // disabled too, because even extending or duplicating needs the agent.
    EXPECT_TRUE(page->isReadOnly());
    EXPECT_TRUE(find(QStringLiteral("inertVeil"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("lockMenu"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("moreMenu"))->isEnabled());
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("profileName"))->isReadOnly());
}

TEST_F(ProfilePageTest, TabFollowsTheScreenFromTheHeaderToTheSchedule) {
    open();
    // Open YouTube's filters so that their check boxes become Tab stops. Instagram stays closed,
    // and its filters must not appear in the cycle.
    clickThroughWindow(find<NetworkRow>(QStringLiteral("network-youtube"))->chevron());
    QCoreApplication::processEvents();
    const auto segments = [&](const QString& name) {
        auto* segmented = find<SegmentedBase>(name);
        return std::vector<QWidget*>{segmented->segment(0), segmented->segment(1)};
    };
    const auto filterCheck = [&](const char* network, const char* filter) -> QWidget* {
        return find<NetworkRow>(QStringLiteral("network-%1").arg(QLatin1String(network)))
            ->findChild<QWidget*>(QStringLiteral("filter-%1").arg(QLatin1String(filter)))
            ->findChild<QCheckBox*>();
    };
    // The expected order is that of the screen. The header's menus come first because the walk
    // starts at the name and does not list it.
    std::vector<QWidget*> expected{find(QStringLiteral("lockMenu")), find(QStringLiteral("moreMenu")),
                                   find<NetworkRow>(QStringLiteral("network-youtube"))->chevron()};
    for (QWidget* widget : segments(QStringLiteral("mode-youtube"))) {
        expected.push_back(widget);
    }
    // "autoplay" is always on: its box takes no focus.
    expected.push_back(filterCheck("youtube", "shorts"));
    expected.push_back(filterCheck("youtube", "comments"));
    expected.push_back(find<NetworkRow>(QStringLiteral("network-instagram"))->chevron());
    for (QWidget* widget : segments(QStringLiteral("mode-instagram"))) {
        expected.push_back(widget);
    }
    for (const char* name : {"globalAds", "globalAppBanners", "globalGrayscale"}) {
        expected.push_back(find(QLatin1String(name)));
    }
    // The list once for each site's remove button.
    expected.push_back(siteList());
    expected.push_back(siteList());
    expected.push_back(find(QStringLiteral("add-website")));
    expected.push_back(find(QStringLiteral("addSite")));
    for (QWidget* widget : segments(QStringLiteral("profileScheduleKind"))) {
        expected.push_back(widget);
    }
    expected.push_back(find(QStringLiteral("editSchedule")));
    // Compares names instead of pointers, so that a failure prints something readable. A widget
    // without a name of its own goes by its parent's, as the two segments of one control would.
    const auto names = [](const std::vector<QWidget*>& widgets) {
        std::vector<std::string> result;
        for (QWidget* widget : widgets) {
            result.push_back(
                (widget->objectName().isEmpty() ? widget->parentWidget()->objectName() : widget->objectName())
                    .toStdString());
        }
        return result;
    };
    EXPECT_EQ(names(tabCycleFrom(find(QStringLiteral("profileName")))), names(expected));

    // A network the agent adds later takes its place on screen, also for Tab.
    document["networks"].insert(document["networks"].begin(),
                                network("tiktok", Json::array({filter("feed", "balanced")})));
    publish();
    const std::vector<QWidget*> cycle = tabCycleFrom(find(QStringLiteral("profileName")));
    // Guards the index below. The first two stops are the header's menus, so the first network's
    // button is at 2.
    ASSERT_GE(cycle.size(), 3u);
    EXPECT_EQ(cycle[2], find<NetworkRow>(QStringLiteral("network-tiktok"))->chevron());
}

// Placed between two Tab stops of its window, the page's stops come between them, also once it has
// rebuilt its rows.
TEST_F(ProfilePageTest, PlacedInAWindowTabGoesThroughThePageBetweenItsNeighbours) {
    // Does the steps of open() by hand, because the page has to be inserted between two widgets
    // that are already there.
    connect();
    std::vector<QWidget*> neighbours;
    for (const char* name : {"before", "after"}) {
        auto* neighbour = window.add(new QWidget);
        neighbour->setObjectName(QLatin1String(name));
        // A plain QWidget takes no focus by default and would be skipped by Tab.
        neighbour->setFocusPolicy(Qt::StrongFocus);
        neighbours.push_back(neighbour);
    }
    page = new ProfilePage(controller.get(), QStringLiteral("work"));
    window.column()->insertWidget(1, page);
    window.resize(820, 1500);
    window.showActive();
    // The first round checks the order as built, the second after a new network has come in at the
    // top. Rows made later are added to the end of the window's Tab order and would otherwise come
    // after the "after" widget.
    for (const bool rebuilt : {false, true}) {
        if (rebuilt) {
            document["networks"].insert(document["networks"].begin(),
                                        network("tiktok", Json::array({filter("feed", "balanced")})));
            publish();
        }
        QCoreApplication::processEvents();
        neighbours[0]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(neighbours[0], Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(QStringLiteral("profileName"))) << rebuilt;
        neighbours[1]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(neighbours[1], Qt::Key_Backtab);
        EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << rebuilt;
        // From the page itself, as after Enter in the name, Tab goes on from the page's top.
        page->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(page, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), find(QStringLiteral("profileName"))) << rebuilt;
    }
}

TEST_F(ProfilePageTest, ANetworksControlsSayWhichNetworkTheyAreFor) {
    // A display name that differs from the id, to show which of the two is spoken.
    document["networks"][0]["name"] = "YouTube";
    open();
    auto* row = find<NetworkRow>(QStringLiteral("network-youtube"));
    const auto spoken = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    // Other networks have the same button, so the spoken name has to say which one this is. The
    // tool tip can leave it out, since it appears right beside the row.
    EXPECT_EQ(spoken(row->chevron()), QStringLiteral("Show YouTube filters"));
    EXPECT_EQ(row->chevron()->toolTip(), QStringLiteral("Show filters"));
    auto* mode = find<SegmentedBase>(QStringLiteral("mode-youtube"));
    EXPECT_EQ(spoken(mode->segment(0)), QStringLiteral("YouTube: Filtered"));
    EXPECT_EQ(spoken(mode->segment(1)), QStringLiteral("YouTube: Blocked"));
    clickThroughWindow(row->chevron());
    QCoreApplication::processEvents();
    EXPECT_EQ(spoken(row->chevron()), QStringLiteral("Hide YouTube filters"));
}

// The name starts where the section headings start (the same word, so the same first glyph).
TEST_F(ProfilePageTest, TheNameLinesUpWithTheSectionHeadings) {
    // The same text as one of the section headings, so that both begin with the same letter and
    // the ink can be compared directly.
    profile()["name"] = "Social networks";
    open();
    const QImage image = page->grab().toImage();
    // Scans column by column from the left and returns the first x, in page coordinates, with a
    // pixel darker than middle grey, or -1 when there is none. Comparing widget edges would not
    // do, as a line edit and a label have different inner margins.
    const auto firstInk = [&](QWidget* widget) {
        const QRect box(widget->mapTo(page, QPoint(0, 0)), widget->size());
        for (int x = box.left(); x <= box.right(); ++x) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                if (qGray(image.pixel(x, y)) < 128) {
                    return x;
                }
            }
        }
        return -1;
    };
    QWidget* heading = nullptr;
    // The section titles share one object name, so the right one is picked by its text.
    for (auto* label : page->findChildren<TextLabel*>(QStringLiteral("sectionTitle"))) {
        if (label->text() == QStringLiteral("Social networks")) {
            heading = label;
        }
    }
    ASSERT_NE(heading, nullptr);
    const int name = firstInk(find(QStringLiteral("profileName")));
    ASSERT_GE(name, 0);
    // One pixel of play, because smoothed glyph edges may pass the threshold a column earlier or
    // later.
    EXPECT_NEAR(name, firstInk(heading), 1);
}

TEST_F(ProfilePageTest, ClickingAControlLeavesTheNameBeingTyped) {
    open();
    auto* name = find<QLineEdit>(QStringLiteral("profileName"));
    EXPECT_TRUE(sentBy([&] {
                    typeName(QStringLiteral("Deep work"));
                    clickThroughWindow(
                        find<SegmentedBase>(QStringLiteral("profileScheduleKind"))->segment(1));
                    // The editor opened by "On a schedule" is cancelled.
                    if (auto* editor = window.findChild<ScheduleEditor*>()) {
                        editor->cancel();
                    }
                }).empty())
        << "no blur, so no rename";
    QCoreApplication::processEvents();
    // The controls do not take the focus when clicked, and that is what keeps the draft: a focus
    // change would have committed it as a rename.
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->text(), QStringLiteral("Deep work"));
    // The page still receives the focus by an explicit call, after Enter in the name or a click
    // beside the controls.
    EXPECT_EQ(page->focusPolicy(), Qt::NoFocus) << "the page is no Tab stop";
}

// A name being typed is not lost: a click on the page's empty space ends the editing, and a page that
// goes (another profile, signing out, quitting) commits it first.
TEST_F(ProfilePageTest, AClickBesideTheControlsOrThePageGoingCommitsTheName) {
    open();
    EXPECT_EQ(patchSentBy([&] {
                  typeName(QStringLiteral("Deep work"));
                  // Left of the header, in the page's margin.
                  const QWidget* name = find(QStringLiteral("profileName"));
                  // A negative x is left of the field. The click goes through the window, so it
                  // lands on the page itself.
                  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                                    name->mapTo(&window, QPoint(-20, name->height() / 2)));
              }),
              Json({{"name", "Deep work"}}));
    EXPECT_TRUE(page->hasFocus());

    EXPECT_EQ(patchSentBy([&] {
                  // The reply to the first patch has put the old name back, so this is a fresh
                  // edit.
                  typeName(QStringLiteral("Focus"));
                  // Leaving the page must commit while it is being destroyed. The controller
                  // outlives it and carries the request, so the probe can still be sent
                  // afterwards.
                  delete page;
                  page = nullptr;
              }),
              Json({{"name", "Focus"}}));
}

TEST_F(ProfilePageTest, AWebsiteTypedWhileTheAgentIsAwayIsKept) {
    open();
    auto* field = find<QLineEdit>(QStringLiteral("add-website"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("example.com"));
    // The agent refuses: the text stays for another try.
    peer->autoReply = [](const Json& request) -> std::optional<Json> {
        // Refuses whatever is asked. The probe in sentBy() would be refused as well, so the test
        // watches the peer's received frames directly.
        return Json{{"jsonrpc", "2.0"},
                    {"id", request["id"]},
                    {"error", {{"code", -32000}, {"message", "Profile is locked"}}}};
    };
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !peer->received().empty() &&
                   peer->received().back().value("method", "") == "updateProfile";
        },
        2000));
    // Leave time for the refusal to come back. Had the page emptied the field on sending, or taken
    // the refusal for success, the text would be gone by now.
    QTest::qWait(50);
    EXPECT_EQ(field->text(), QStringLiteral("example.com"));

    agentReachable = false;
    peer->closeConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isConnected(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(field->text(), QStringLiteral("example.com"));
    // The connection is lost while the field has the focus. The text has to survive both that and
    // the field being disabled.
    EXPECT_FALSE(field->hasFocus()) << "an inert field gives the focus up";
    EXPECT_FALSE(field->isEnabled());
}

// Each day of the week preview gets a row as tall as its label's line: labels never crowd each other.
TEST(WeekPreviewTest, DayLabelsHaveRoomBetweenThem) {
    WeekPreview preview;
    // Only the width is chosen here; the height is the preview's own, which is what the test is
    // about.
    preview.resize(400, preview.height());
    preview.setSchedule(Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020));
    const QColor surface = VeskoColors::light().surface;
    const QImage image = testing::renderOver(&preview, surface);
    // Each band is one day's label, found by joining neighbouring rows that have ink. Ink on rows
    // 20 to 28 and 35 to 43, for example, gives (20, 28) and (35, 43).
    std::vector<std::pair<int, int>> bands; // rows of label ink, first and last
    for (int y = 18; y < image.height(); ++y) {
        bool ink = false;
        // Stay inside the label column, or the blocks drawn for the schedule would count as ink.
        for (int x = 0; x < static_cast<int>(WeekPreview::labelWidth); ++x) {
            // Ink is more than 60 grey levels darker than the surface, which leaves out faint
            // edges and lines.
            ink |= qGray(image.pixel(x, y)) < qGray(surface.rgb()) - 60;
        }
        // A row without ink in between starts a new band; otherwise the current one grows by this
        // row.
        if (ink && (bands.empty() || bands.back().second < y - 1)) {
            bands.emplace_back(y, y);
        } else if (ink) {
            bands.back().second = y;
        }
    }
    // One band for each day of the week, also for the two without blocks. Labels that touched
    // would merge into fewer bands and fail here, before the distances are measured.
    ASSERT_EQ(bands.size(), 7u);
    QFont label = preview.font();
    label.setPixelSize(12);
    const int line = QFontMetrics(label).height();
    // Measures from the top of one label's ink to the top of the next, which has to be at least
    // the height of a text line.
    for (size_t i = 1; i < bands.size(); ++i) {
        EXPECT_GE(bands[i].first - bands[i - 1].first, line) << "between day " << i << " and " << i + 1;
    }
}

struct StatusCase {
    const char* name;
    // Fields laid over a weekday schedule; a field given here replaces the one below it.
    Json entry;
    QString text;
};

void PrintTo(const StatusCase& value, std::ostream* out) {
    *out << value.name;
}

class ProfileStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProfileStatusTest, SaysTheFirstThingThatApplies) {
    // The default entry is enabled, not locked and not running, so each case names just what
    // differs. "schedule" set to null makes it a profile without a schedule.
    Json entry = Json{{"id", "p"}, {"schedule", Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020).toJson()}};
    entry.update(GetParam().entry);
    const ProfileView view(std::make_shared<const Json>(entry), 0);
    // The time is passed in, so "today" and "tomorrow" are judged against kNow and not the real
    // clock.
    EXPECT_EQ(profileStatusText(view, kNow), GetParam().text);
}

// The order of the checks is what matters. A lock with a known end comes before "Off", while a
// lock without one is passed over and the rest of the line is shown. "Off" comes before a known
// next start. A start on the same day gives just the time, the next day says "tomorrow", and later
// ones name the weekday: two days after Wednesday is "Fri".
INSTANTIATE_TEST_SUITE_P(
    Statuses, ProfileStatusTest,
    ::testing::Values(
        StatusCase{"Off", Json{{"enabled", false}, {"nextStart", at(1, 9, 0)}}, QStringLiteral("Off")},
        StatusCase{"OffButLocked", Json{{"enabled", false}, {"locked", true}, {"lockedUntil", at(1, 8, 0)}},
                   QStringLiteral("Locked until tomorrow 08:00; this profile can't be changed")},
        StatusCase{"RunningAndLocked",
                   Json{{"active", true}, {"locked", true}, {"lockedUntil", at(0, 18, 30)}},
                   QStringLiteral("Running now. Locked until 18:30; this profile can't be changed")},
        StatusCase{"LockedWithoutAnEndSaysTheRest",
                   Json{{"active", true}, {"locked", true}, {"runsUntil", at(0, 17, 0)}},
                   QStringLiteral("Running now, until 17:00")},
        StatusCase{"RunningWithoutSchedule", Json{{"active", true}, {"schedule", nullptr}},
                   QStringLiteral("Running all the time")},
        StatusCase{"RunningUntil", Json{{"active", true}, {"runsUntil", at(0, 17, 0)}},
                   QStringLiteral("Running now, until 17:00")},
        StatusCase{"RunningWithoutAnEnd", Json{{"active", true}}, QStringLiteral("Running now")},
        StatusCase{"StartsLaterToday", Json{{"nextStart", at(0, 14, 0)}}, QStringLiteral("Starts at 14:00")},
        StatusCase{"StartsTomorrow", Json{{"nextStart", at(1, 9, 0)}},
                   QStringLiteral("Starts tomorrow 09:00")},
        StatusCase{"StartsLaterInTheWeek", Json{{"nextStart", at(2, 9, 0)}},
                   QStringLiteral("Starts Fri 09:00")},
        StatusCase{"NotScheduled", Json::object(), QStringLiteral("Not scheduled to run")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesko
