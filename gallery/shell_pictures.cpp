// Pictures of the main window's content: the shell with its sidebar, the activity and settings pages,
// connected, disconnected, before the first state, with browsers needing Vesko and without profiles.
#include "fixture_agent.h"
#include "gallery.h"
#include "tests/support/fake_session.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"

#include <QTest>
#include <memory>

namespace vesko::gallery {
namespace {

using namespace std::chrono_literals;

// Each picture here is made the same way: a JSON state of the agent is built by hand, a fixture
// agent serves it to a real shell, and the shell is grabbed as an image. A picture function starts
// from the full state in document(), changes the part it is about and hands the result to a
// ShellScene, then connects, perhaps disconnects, and asks for the picture. Changes must come
// before the scene is made, since its constructor takes the state over. The functions are
// registered by name while the program's constants are initialised.
Json network(const char* id, const char* name, Json today) {
    return Json{
        {"id", id},
        {"name", name},
        {"filters", Json::array({Json{{"id", "shorts"}, {"name", "Hide Shorts"}, {"level", "balanced"}}})},
        {"today", std::move(today)}};
}

Json counts(int hidden, int blocked, int ads) {
    return Json{{"hidden", hidden}, {"blocked", blocked}, {"ads", ads}};
}

// Nothing derives `status` from the two flags or checks them against it, so the caller must pass
// three values that fit together. The remaining flags are true for every browser made here.
Json browser(const char* id, const char* name, const char* status, bool running, bool connected) {
    return Json{{"id", id},           {"name", name},       {"status", status},
                {"installed", true},  {"running", running}, {"connected", connected},
                {"configured", true}, {"supported", true},  {"guarded", true}};
}

// The four profiles cover four conditions: active by schedule, waiting for its start, active
// without a schedule, and switched off. Their order matters, because lockedProfile() edits the
// first one by index.
Json document() {
    Json work = Profile(ProfileFields{.id = "work",
                                      .name = "Work",
                                      .schedule = Schedule::weekly({1, 2, 3, 4, 5}, 540, 1020),
                                      .sites = {"reddit.com"}})
                    .toJson();
    work["active"] = true;
    // Schedules count minutes from midnight, so this must agree with the 1020 above: 1020 / 60 =
    // 17:00, the end of the working day's run.
    work["runsUntil"] = fixtureTime(0, 17, 0);
    Json evenings = Profile(ProfileFields{.id = "evenings",
                                          .name = "Evenings",
                                          .schedule = Schedule::weekly({1, 2, 3, 4, 5, 6, 7}, 1140, 1380)})
                        .toJson();
    // The start is 1140 / 60 = 19:00, in step with the schedule above.
    evenings["nextStart"] = fixtureTime(0, 19, 0);
    Json always = Profile(ProfileFields{.id = "always", .name = "No feeds, ever"}).toJson();
    // Active but without "runsUntil": with no schedule there is no end to show.
    always["active"] = true;
    Json weekend =
        Profile(ProfileFields{.id = "weekend", .name = "Weekend detox", .enabled = false}).toJson();
    // The totals are typed in, not added up, so a change to a network's counts must be carried
    // over to "today": 42 + 17 + 0 = 59 hidden, 3 + 0 + 9 = 12 blocked, 118 + 64 + 0 = 182 ads.
    // Reddit's empty object covers a network that has no counts yet.
    return Json{{"now", kNow.toMSecsSinceEpoch()},
                {"agentVersion", "1.0.0"},
                {"rulesRevision", 7},
                {"networks", Json::array({network("youtube", "YouTube", counts(42, 3, 118)),
                                          network("instagram", "Instagram", counts(17, 0, 64)),
                                          network("tiktok", "TikTok", counts(0, 9, 0)),
                                          network("reddit", "Reddit", Json::object())})},
                {"today", counts(59, 12, 182)},
                {"allTime", counts(48213, 3904, 150027)},
                {"browsers", Json::array({browser("chrome", "Google Chrome", "protected", true, true),
                                          browser("firefox", "Firefox", "notRunning", false, false)})},
                {"profiles", Json::array({work, evenings, always, weekend})}};
}

// A shell on a controller served by the fake agent, in a window of the main window's size.
struct ShellScene : FixtureAgent {
    testing::FakeSession session;
    // Nothing in the pictures opens anything.
    ProcessCommandRunner runner;
    MethodChannels channels;
    // Built from the two members above it, which therefore have to be declared first.
    System system{runner, channels};
    // Declared last so that it is destroyed first: it was given plain pointers to the session, the
    // system and the base's controller.
    std::unique_ptr<Shell> shell;

    // Makes the shell before any connection, so a scene that never calls connect() shows the app
    // without a state. A current ThemeController must exist by then, as its mode is read here.
    explicit ShellScene(std::optional<Json> state)
        : FixtureAgent(std::move(state), 50ms) {
        shell = std::make_unique<Shell>(ShellInputs{.controller = controller.get(),
                                                    .paths = AgentPaths{"/home/ana/.local/share/Vesko"},
                                                    .session = &session,
                                                    .system = &system,
                                                    .themeMode = ThemeController::current()->mode()});
        shell->resize(1040, 720);
    }

    // Call it after connect(). It keeps the event loop running until the controller reports an
    // error, for at most 3000 ms; on a timeout it only warns, and the picture is still taken.
    void disconnect() {
        agent->stopListening();
        if (!QTest::qWaitFor([&] { return controller->error().has_value(); }, 3000)) {
            qWarning("gallery: the app kept its connection");
        }
    }

    // The first grab's image is dropped: it takes the shell through one whole grab before a row is
    // pressed. `row` is the object name of a Pressable; a name that matches none is passed over in
    // silence, and the picture then shows the page that was already open.
    QImage picture(const char* row = nullptr) {
        grabWindow(shell.get());
        if (row) {
            if (auto* target = shell->findChild<Pressable*>(QString::fromLatin1(row))) {
                target->activate();
            }
        }
        shell->flush();
        return grabWindow(shell.get());
    }
};

QImage connected() {
    ShellScene scene(document());
    scene.connect();
    return scene.picture();
}

QImage disconnectedWithError() {
    ShellScene scene(document());
    scene.connect();
    scene.disconnect();
    return scene.picture();
}

QImage beforeFirstState() {
    ShellScene scene(std::nullopt);
    return scene.picture();
}

QImage lockedProfile() {
    Json state = document();
    // A reference into `state`, so the edits below change the document itself. They must stay
    // ahead of the scene, which gets a copy.
    Json& work = state["profiles"][0];
    work["locked"] = true;
    work["lockedUntil"] = fixtureTime(0, 18, 30);
    ShellScene scene(state);
    scene.connect();
    return scene.picture();
}

// Gives the first `count` of three browsers the missing-extension state and leaves the others
// protected. With 1, Chrome is running, unconnected and has a deadline, while Firefox and Edge are
// connected; with 3, all of them wait.
Json needing(Json state, int count) {
    const char* ids[] = {"chrome", "firefox", "edge"};
    const char* names[] = {"Google Chrome", "Firefox", "Microsoft Edge"};
    Json list = Json::array();
    for (int i = 0; i < 3; ++i) {
        Json entry = browser(ids[i], names[i], i < count ? "needsExtension" : "protected", true, i >= count);
        if (i < count) {
            entry["deadline"] = fixtureTime(0, 10, 32);
        }
        list.push_back(entry);
    }
    // Replaces document()'s two browsers instead of adding to them, so Chrome and Firefox are not
    // listed twice.
    state["browsers"] = list;
    return state;
}

QImage oneBrowserNeedingVesko() {
    ShellScene scene(needing(document(), 1));
    scene.connect();
    return scene.picture();
}

QImage severalBrowsersNeedingVesko() {
    ShellScene scene(needing(document(), 3));
    scene.connect();
    return scene.picture();
}

QImage noProfiles() {
    Json state = document();
    state["profiles"] = Json::array();
    ShellScene scene(state);
    scene.connect();
    return scene.picture();
}

QImage activity() {
    ShellScene scene(document());
    scene.connect();
    return scene.picture("activityRow");
}

QImage settings() {
    ShellScene scene(document());
    scene.connect();
    return scene.picture("settingsRow");
}

// The connection is lost first and the settings row pressed afterwards, so the page is opened
// while the controller already holds its error.
QImage settingsDisconnected() {
    ShellScene scene(document());
    scene.connect();
    scene.disconnect();
    return scene.picture("settingsRow");
}

// The value is of no interest; initialising the constant is what runs the registrations.
const bool registered = [] {
    add(QStringLiteral("shell-connected"), connected);
    add(QStringLiteral("shell-disconnected-error"), disconnectedWithError);
    add(QStringLiteral("shell-before-first-state"), beforeFirstState);
    add(QStringLiteral("shell-locked-profile"), lockedProfile);
    add(QStringLiteral("shell-one-browser-needs-vesko"), oneBrowserNeedingVesko);
    add(QStringLiteral("shell-browsers-need-vesko"), severalBrowsersNeedingVesko);
    add(QStringLiteral("shell-no-profiles"), noProfiles);
    add(QStringLiteral("activity-page"), activity);
    add(QStringLiteral("settings-page"), settings);
    add(QStringLiteral("settings-page-disconnected"), settingsDisconnected);
    return true;
}();

} // namespace
} // namespace vesko::gallery
