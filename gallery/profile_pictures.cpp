// Pictures of the profile page and the schedule editor, from fixture state documents served by the fake
// agent.
#include "fixture_agent.h"
#include "gallery.h"
#include "vesko_desktop/pages/network_row.h"
#include "vesko_desktop/pages/profile_header.h"
#include "vesko_desktop/pages/profile_page.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/schedule_editor.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace vesko::gallery {
namespace {

using namespace std::chrono_literals;

// An empty description is allowed; several of the filters below have one, so the pictures show
// rows with and without that text.
Json filter(const char* id, const char* name, const char* description, const char* level) {
    return Json{{"id", id}, {"name", name}, {"description", description}, {"level", level}};
}

// Builds a fresh state on each call, so a picture can change its copy without affecting the
// others. Profiles are serialised by Profile::toJson(), and the live fields such as "active" and
// "nextStart" are then set on the resulting JSON by hand. These must agree with the schedules and
// with each other, as nothing here derives one from the other.
Json document() {
    Json networks = Json::array();
    // Filter ids are unique only within their network: "app_prompts" is also used by Instagram,
    // and "for_you" by both TikTok and X. That is why a profile's own filter setting is keyed by
    // both ids, as in "youtube/comments".
    networks.push_back(
        Json{{"id", "youtube"},
             {"name", "YouTube"},
             {"filters",
              Json::array({filter("shorts", "Hide Shorts", "Removes the Shorts shelf and tab.", "balanced"),
                           filter("home_feed", "Hide the home feed",
                                  "Shows a search box instead of recommendations.", "balanced"),
                           filter("comments", "Hide comments", "", "full"),
                           filter("autoplay", "Stop autoplay", "The next video waits for you.", "always"),
                           filter("app_prompts", "Hide app banners", "", "balanced"),
                           filter("grayscale", "Grayscale", "", "full")})}});
    networks.push_back(
        Json{{"id", "instagram"},
             {"name", "Instagram"},
             {"filters", Json::array({filter("reels", "Hide Reels", "", "balanced"),
                                      filter("explore", "Hide Explore", "", "balanced"),
                                      filter("app_prompts", "Hide app banners", "", "balanced")})}});
    // The one network with a "status" entry; the others leave the key out altogether.
    networks.push_back(
        Json{{"id", "tiktok"},
             {"name", "TikTok"},
             {"status", "beta"},
             {"filters", Json::array({filter("for_you", "Hide the For You feed", "", "balanced")})}});
    networks.push_back(
        Json{{"id", "x"},
             {"name", "X"},
             {"filters", Json::array({filter("for_you", "Hide the For You feed", "", "balanced"),
                                      filter("trends", "Hide trends", "", "full")})}});

    // Times in a schedule are minutes after midnight and days count from Monday as 1, so this is
    // Monday to Friday, 540 / 60 = 9:00 to 1020 / 60 = 17:00. The blocked Instagram entry is what
    // expandedAndBlockedPage() relies on.
    Json work = Profile(ProfileFields{.id = "work",
                                      .name = "Work",
                                      .schedule = Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020),
                                      .networks = {{"instagram", NetworkMode::blocked}},
                                      .filters = {{"youtube/comments", true}},
                                      .sites = {"reddit.com", "news.ycombinator.com"}})
                    .toJson();
    work["active"] = true;
    // Matches the end of the block above, 1020 minutes or 17:00. Change both together, or the page
    // would show an end time that its schedule contradicts.
    work["runsUntil"] = fixtureTime(0, 17, 0);
    Json evenings = Profile(ProfileFields{.id = "evenings",
                                          .name = "Evenings",
                                          .schedule = Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1140, 1380)})
                        .toJson();
    // 19:00 is the 1140 at which the evening block starts. This profile has no "active" entry, so
    // it stands for one that is waiting for its next start.
    evenings["nextStart"] = fixtureTime(0, 19, 0);
    // Blocks of different lengths on separate days, which Schedule::weekly() with its single pair
    // of times cannot express: Tuesday and Thursday 7:00 to 8:30, Saturday 10:00 to 13:00.
    Json reading = Profile(ProfileFields{.id = "reading",
                                         .name = "Deep reading",
                                         .schedule = Schedule(std::vector<ScheduleBlock>{
                                             {2, 420, 510}, {4, 420, 510}, {6, 600, 780}})})
                       .toJson();
    reading["nextStart"] = fixtureTime(1, 7, 0);
    return Json{{"now", kNow.toMSecsSinceEpoch()},
                {"networks", networks},
                {"profiles", Json::array({work, evenings, reading})}};
}

// A controller connected to a fake agent that answers with the fixture document.
FixtureAgent connectedScene(Json state) {
    // The state is taken by value and moved on, so a caller must finish its edits before calling;
    // later changes to its own document do not reach the agent.
    FixtureAgent scene(std::move(state), 60s);
    scene.connect();
    return scene;
}

// Returns a reference into `state`, so writing through it edits the document itself. It stays
// usable only while the profiles array is neither resized nor replaced.
Json& profileEntry(Json& state, const char* id) {
    for (Json& entry : state["profiles"]) {
        if (entry["id"] == id) {
            return entry;
        }
    }
    // An unknown id falls back to the first profile, which in document() is "work".
    return state["profiles"][0];
}

// The page in a window as tall as its content, so the whole page is in the picture.
QImage pagePicture(FixtureAgent scene, const QString& id,
                   const std::function<void(ProfilePage*)>& pose = {}) {
    // The page keeps working with the controller owned by `scene`. As a local, the window is
    // destroyed before the parameter `scene`, so the page never outlives its controller.
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ProfilePage(scene.controller.get(), id);
    layout->addWidget(page);
    window->resize(760, 900);
    // The result is dropped: this grab is made so that the page is shown and laid out at the width
    // of 760 before its size hint is read for the final height.
    grabWindow(window.get());
    window->resize(760, page->widget()->sizeHint().height() + 4);
    grabWindow(window.get());
    if (pose) {
        // Runs on the laid-out page, after the height was set. A pose that makes the content
        // taller has to resize the window itself, as expandedAndBlockedPage() does.
        pose(page);
    }
    return grabWindow(window.get());
}

QImage ordinaryPage() {
    return pagePicture(connectedScene(document()), QStringLiteral("evenings"));
}

QImage lockedRunningPage() {
    Json state = document();
    Json& work = profileEntry(state, "work");
    // Both lock fields are set before the state is handed to connectedScene(), which copies it.
    // The lock ends at 18:30, later than the 17:00 end of the running block, so the two times can
    // be told apart in the picture.
    work["locked"] = true;
    work["lockedUntil"] = fixtureTime(0, 18, 30);
    return pagePicture(connectedScene(state), QStringLiteral("work"));
}

QImage expandedAndBlockedPage() {
    return pagePicture(connectedScene(document()), QStringLiteral("work"), [](ProfilePage* page) {
        if (auto* row = page->findChild<NetworkRow*>(QStringLiteral("network-youtube"))) {
            QTest::mouseClick(row->chevron(), Qt::LeftButton);
        }
        // Also ask for Instagram's list: it stays closed while the network is blocked.
        if (auto* row = page->findChild<NetworkRow*>(QStringLiteral("network-instagram"))) {
            // Activated directly instead of clicked, so the request is made without depending on
            // where the chevron is or whether it takes the mouse.
            row->chevron()->activate();
        }
        page->window()->resize(760, page->widget()->sizeHint().height() + 4);
    });
}

QImage siteErrorPage() {
    return pagePicture(connectedScene(document()), QStringLiteral("work"), [](ProfilePage* page) {
        auto* field = page->findChild<QLineEdit*>(QStringLiteral("add-website"));
        // The text goes in as key events and is submitted with Return, so the page handles it as
        // it would a user's entry, instead of having its error state set from here.
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("not a site"));
        QTest::keyClick(field, Qt::Key_Return);
        page->window()->resize(760, page->widget()->sizeHint().height() + 4);
    });
}

QImage disconnectedPage() {
    FixtureAgent scene = connectedScene(document());
    // The scene connects first and loses its agent afterwards, so the controller has already had
    // the chance to receive the state. qWaitFor() runs the event loop, without which the
    // controller could not notice the loss.
    scene.agent->stopListening();
    if (!QTest::qWaitFor([&] { return !scene.controller->isConnected(); }, 3000)) {
        qWarning("gallery: the app kept its connection");
    }
    // Moving the scene hands over the controller along with the agent, so both last until the
    // picture is taken.
    return pagePicture(std::move(scene), QStringLiteral("evenings"));
}

// Builds its own window instead of using pagePicture(), because the popup must be combined with
// the window while it is open. The height is fixed, as only the top of the page matters here.
QImage lockMenuOpen() {
    FixtureAgent scene = connectedScene(document());
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ProfilePage(scene.controller.get(), QStringLiteral("evenings"));
    layout->addWidget(page);
    window->resize(760, 420);
    grabWindow(window.get());
    auto* lock = page->findChild<LockMenu*>(QStringLiteral("lockMenu"));
    QTest::mouseClick(lock, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return lock->menu() && lock->menu()->isVisible(); }, 1000)) {
        qWarning("gallery: the lock menu did not open");
    }
    // The menu is a top-level window of its own, so grabbing the page's window alone would leave
    // it out.
    QImage image = composeOver(window.get(), {lock->menu()});
    if (lock->menu()) {
        lock->menu()->close();
    }
    return image;
}

// Same steps as lockMenuOpen(), but on the locked "work" profile, so that the menu appears as it
// does under a lock.
QImage moreMenuOpen() {
    Json state = document();
    Json& work = profileEntry(state, "work");
    work["locked"] = true;
    work["lockedUntil"] = fixtureTime(0, 18, 30);
    FixtureAgent scene = connectedScene(state);
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new ProfilePage(scene.controller.get(), QStringLiteral("work"));
    layout->addWidget(page);
    window->resize(760, 360);
    grabWindow(window.get());
    auto* more = page->findChild<MoreMenu*>(QStringLiteral("moreMenu"));
    QTest::mouseClick(more, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return more->menu() && more->menu()->isVisible(); }, 1000)) {
        qWarning("gallery: the more-actions menu did not open");
    }
    QImage image = composeOver(window.get(), {more->menu()});
    if (more->menu()) {
        more->menu()->close();
    }
    return image;
}

// Repeats the hours of "evenings" and "reading" from document(); keep the two in step. "Work" is
// missing because it is the profile being edited.
std::vector<OtherSchedule> otherSchedules() {
    return {{QStringLiteral("Evenings"), Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1140, 1380)},
            {QStringLiteral("Deep reading"),
             Schedule(std::vector<ScheduleBlock>{{2, 420, 510}, {4, 420, 510}, {6, 600, 780}})}};
}

// The editor over a window; `pose` acts on it with real input before the picture is taken.
QImage editorPicture(Schedule initial, std::vector<OtherSchedule> others,
                     const std::function<QImage(QWidget* window, ScheduleEditor* editor)>& pose = {}) {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    window->resize(1120, 860);
    grabWindow(window.get());
    // `pending` is kept in a variable so that the editor's result lives until the editor has been
    // cancelled and the events below have run.
    auto pending =
        showScheduleEditor(window.get(), kNow, std::move(others), QStringLiteral("Work"), std::move(initial));
    grabWindow(window.get());
    auto* editor = window->findChild<ScheduleEditor*>(QStringLiteral("scheduleEditor"));
    // A pose returns its own image, since some states, such as a drag in progress, exist only in
    // the middle of the input. Without a pose the editor is grabbed as it opened.
    QImage image = pose ? pose(window.get(), editor) : grabWindow(window.get());
    if (editor) {
        editor->cancel();
    }
    // Lets work queued by the cancel run while the window and `pending` still exist; both are
    // destroyed on return.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    return image;
}

QImage editorEmpty() {
    return editorPicture(Schedule(), {});
}

QImage editorWorkingHours() {
    return editorPicture(workingHours(), otherSchedules());
}

QImage editorDragging() {
    return editorPicture(workingHours(), {}, [](QWidget* window, ScheduleEditor* editor) {
        ScheduleCanvas* canvas = editor->canvas();
        // The canvas is split into seven equal day columns, so (n + 0.5) * w is the middle of day
        // n, with Monday as 0. At a width of 700, w is 100: Thursday is pressed at x = 350 and
        // Saturday reached at x = 550. The minutes 600 and 660 are 10:00 and 11:00, the hour's
        // difference.
        const qreal w = canvas->width() / 7.0;
        const auto y = [](int minute) { return static_cast<int>(ScheduleGridGeometry::yOf(minute)); };
        // Thursday's block, held by its body and moved to Saturday an hour later.
        const QPoint press(static_cast<int>(3.5 * w), y(600));
        QTest::mouseMove(canvas, press);
        QTest::mousePress(canvas, Qt::LeftButton, {}, press);
        QTest::mouseMove(canvas, press + QPoint(10, 10));
        QTest::mouseMove(canvas, QPoint(static_cast<int>(5.5 * w), y(660)));
        // Grabbed with the button still down, because the release ends the drag. The release
        // follows so that the editor is not cancelled in the middle of one.
        QImage image = grabWindow(window);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(static_cast<int>(5.5 * w), y(660)));
        return image;
    });
}

QImage editorOthers() {
    return editorPicture(workingHours(), otherSchedules(), [](QWidget* window, ScheduleEditor* editor) {
        if (auto* toggle = editor->findChild<QWidget*>(QStringLiteral("showOthers"))) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            QTest::qWait(300); // the switch's slide
        }
        // Hover Tuesday's block, for its remove button.
        ScheduleCanvas* canvas = editor->canvas();
        const qreal w = canvas->width() / 7.0;
        // The pointer moves last, after the switch was clicked, so it rests on the block when the
        // picture is taken. 1.5 * w is the middle of the second column and 720 is noon.
        QTest::mouseMove(canvas,
                         QPoint(static_cast<int>(1.5 * w), static_cast<int>(ScheduleGridGeometry::yOf(720))));
        return grabWindow(window);
    });
}

QImage editorAllTheTime() {
    return editorPicture(workingHours(), {}, [](QWidget* window, ScheduleEditor* editor) {
        if (auto* kind = editor->findChild<QWidget*>(QStringLiteral("scheduleKind"))) {
            if (const auto segments = kind->findChildren<Pressable*>(); !segments.isEmpty()) {
                // Picks the segment by its position among the children, not by name, so reordering
                // the segments of this control changes what the picture shows.
                segments.first()->activate();
            }
        }
        return grabWindow(window);
    });
}

QImage editorContextMenu() {
    return editorPicture(workingHours(), {}, [](QWidget* window, ScheduleEditor* editor) {
        ScheduleCanvas* canvas = editor->canvas();
        const qreal w = canvas->width() / 7.0;
        const QPoint point(static_cast<int>(2.5 * w), static_cast<int>(ScheduleGridGeometry::yOf(660)));
        QTest::mouseMove(canvas, point);
        QTest::mouseClick(canvas, Qt::RightButton, {}, point);
        // The menu is looked up as the application's active popup, right after the click. This
        // needs a menu that opens without blocking: if the canvas ran it in a nested event loop,
        // mouseClick() would not return until it had closed.
        auto* menu = QApplication::activePopupWidget();
        QImage image = composeOver(window, {menu});
        if (menu) {
            menu->close();
        }
        return image;
    });
}

// Runs during static initialisation, before main() has created the QApplication, so it may only
// store the functions and not build widgets. Each name becomes part of a file name and must be
// unique, or one picture would overwrite another. The --only option matches substrings:
// "schedule-editor" selects six pictures, and "profile-page" all seven page pictures, not just the
// first.
const bool registered = [] {
    add(QStringLiteral("profile-page"), ordinaryPage);
    add(QStringLiteral("profile-page-locked-running"), lockedRunningPage);
    add(QStringLiteral("profile-page-expanded-and-blocked"), expandedAndBlockedPage);
    add(QStringLiteral("profile-page-site-error"), siteErrorPage);
    add(QStringLiteral("profile-page-disconnected"), disconnectedPage);
    add(QStringLiteral("profile-page-lock-menu"), lockMenuOpen);
    add(QStringLiteral("profile-page-more-menu-locked"), moreMenuOpen);
    add(QStringLiteral("schedule-editor-empty"), editorEmpty);
    add(QStringLiteral("schedule-editor-working-hours"), editorWorkingHours);
    add(QStringLiteral("schedule-editor-drag"), editorDragging);
    add(QStringLiteral("schedule-editor-others"), editorOthers);
    add(QStringLiteral("schedule-editor-all-the-time"), editorAllTheTime);
    add(QStringLiteral("schedule-editor-context-menu"), editorContextMenu);
    return true;
}();

} // namespace
} // namespace vesko::gallery
