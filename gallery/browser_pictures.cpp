// Pictures of browser protection: the browsers page with every status row, the browser prompt in every
// case of its headline and message, the prompt and the pending-setup dialog over the shell's page area,
// and the add-extension and setup-guide dialogs.
#include "fixture_agent.h"
#include "gallery.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_session.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/pages/browsers_page.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/add_extension.h"
#include "vesko_desktop/ui/browser_prompt.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/text_label.h"

#include <QTest>
#include <memory>

namespace vesko::gallery {
namespace {

using namespace std::chrono_literals;

// Turns an offset from kNow into epoch milliseconds. The state documents built here carry the same
// kNow as their "now", so inSeconds(95) is a deadline at 10:31:35, and a negative offset such as
// -10 gives one that passed at 10:29:50.
std::int64_t inSeconds(int seconds) {
    return kNow.addSecs(seconds).toMSecsSinceEpoch();
}

Json browser(const char* id, const char* name, const char* status, Json fields = Json::object()) {
    Json entry = Json{{"id", id}, {"name", name}, {"status", status}, {"installed", true}};
    // The extra fields are written after the defaults, so a field of the same name wins:
    // browsersPageEmpty passes "installed" as false and that replaces the true set above.
    for (const auto& [key, value] : fields.items()) {
        entry[key] = value;
    }
    return entry;
}

// One browser in every status the page words differently.
Json everyStatus() {
    // Brave and Vivaldi carry the same fields except for "incognito", so that pair shows what this
    // one value changes in a protected row. Safari is protected with neither "incognito" nor
    // "extensionVersion", and the three notRunning entries differ only in their setup and support
    // fields.
    return Json::array({
        browser("chrome", "Google Chrome", "needsExtension",
                {{"running", true}, {"deadline", inSeconds(95)}}),
        browser("opera", "Opera", "needsExtension",
                {{"running", true}, {"supported", false}, {"deadline", inSeconds(42)}}),
        browser("edge", "Microsoft Edge", "closing", {{"running", true}}),
        browser("arc", "Arc", "closedWithoutExtension", {{"deadline", inSeconds(-10)}}),
        browser(
            "brave", "Brave", "protected",
            {{"running", true}, {"connected", true}, {"incognito", false}, {"extensionVersion", "1.4.2"}}),
        browser("vivaldi", "Vivaldi", "protected",
                {{"running", true}, {"connected", true}, {"incognito", true}, {"extensionVersion", "1.4.2"}}),
        browser("safari", "Safari", "protected", {{"running", true}, {"connected", true}}),
        browser("chromium", "Chromium", "starting", {{"running", true}}),
        browser("orion", "Orion", "unsupported", {{"running", true}, {"supported", false}}),
        browser("firefox", "Firefox", "notRunning", {{"configured", false}, {"hostRegistered", false}}),
        browser("chrome-for-testing", "Chrome for Testing", "notRunning"),
        browser("waterfox", "Waterfox", "notRunning", {{"supported", false}}),
    });
}

// A controller served by the fake agent with one state, and openers whose commands all succeed except
// the setup guide's, and whose Safari channel opens the settings.
struct BrowserScene : FixtureAgent {
    // The order of these members matters: they are built from top to bottom, and the initialiser
    // of system uses both runner and channels.
    testing::FakeCommandRunner runner;
    MethodChannels channels;
    System system{runner, channels, DesktopOs::macOS, GuideSites::fromBuildSettings()};

    explicit BrowserScene(Json state)
        : FixtureAgent(std::move(state), 50ms) {
        // The handler ignores the command it is given, so whatever a page or dialog asks to run
        // gets this one fixed result.
        runner.onRun = [](const testing::FakeCommandRunner::Command&) { return CommandResult{1, {}}; };
        // Answers every method on this channel the same way, without looking at its name or
        // arguments. The "adding" prompts depend on it, because they show Safari.
        channels.setHandler(
            QStringLiteral("vesko/safari"),
            [](QString, QVariant) -> QCoro::Task<MethodResult> { co_return MethodResult::success(true); });
        // Connecting comes last and waits for the first state, so a scene built from this struct
        // normally has its state before any page reads the controller.
        connect();
    }
};

// Only browsersPage passes strict as true. The guard settings are the same for every scene, and
// "now" is the fixture time from which inSeconds counts.
Json stateWith(Json browsers, bool strict = false) {
    return Json{{"now", kNow.toMSecsSinceEpoch()},
                {"guard", Json{{"graceMinutes", 2}, {"blockUnsupported", false}}},
                {"strict", strict},
                {"browsers", std::move(browsers)}};
}

QImage browsersPage() {
    // The scene is declared before the page, here and in the functions below, so the page is
    // destroyed first, while the controller and the system it points to still exist.
    BrowserScene scene(stateWith(everyStatus(), true));
    auto page = std::make_unique<BrowsersPage>(scene.controller.get(), &scene.system);
    // The picture is exactly as large as the window, so the size is set before the first grab.
    // Twelve rows get 1320 pixels here; the page without installed browsers gets 760.
    page->resize(820, 1320);
    return grabWindow(page.get());
}

QImage browsersPageEmpty() {
    // The document does list a browser, but with "installed" false, so this shows a page that has
    // received its state and finds nothing installed, not one still waiting for the agent.
    BrowserScene scene(
        stateWith(Json::array({browser("edge", "Microsoft Edge", "notInstalled", {{"installed", false}})})));
    auto page = std::make_unique<BrowsersPage>(scene.controller.get(), &scene.system);
    page->resize(820, 760);
    return grabWindow(page.get());
}

// A prompt for the entry, on its own; `adding` first runs "Add extension…" (Safari's settings open).
QImage promptCell(System* system, Json entry, bool adding) {
    // renderCell calls this while it runs and puts the returned prompt into its frame, which then
    // owns and deletes it. The system is only borrowed and has to outlive the call.
    return renderCell({[system, entry, adding]() -> QWidget* {
        const AgentState state(Json{{"now", kNow.toMSecsSinceEpoch()}}, QDateTime::currentMSecsSinceEpoch());
        // The view gets its own shared copy of the entry. Both callbacks do nothing, so the prompt
        // stays as it is until it is grabbed.
        auto* prompt = new BrowserPrompt(BrowserView(std::make_shared<const Json>(entry), 0), state, system,
                                         {.close = [] {}, .dismiss = [] {}});
        prompt->setFixedWidth(500);
        if (adding) {
            prompt->findChild<VButton*>(QStringLiteral("promptAdd"))->activate();
            // The prompt changes its headline some time after the button is activated, so the
            // event loop runs until the new text appears. On a timeout only a warning is logged
            // and the picture shows whatever state was reached.
            const bool opened = QTest::qWaitFor([&] {
                return prompt->findChild<TextLabel*>(QStringLiteral("promptHeadline"))
                    ->text()
                    .startsWith("Add Vesko");
            });
            if (!opened) {
                qWarning("gallery: the prompt did not reach its adding state");
            }
        }
        return prompt;
    }});
}

QImage browserPrompts() {
    // The scene is here for its System alone. Its browser list is empty because each prompt gets
    // its entry directly from the table below.
    BrowserScene scene(stateWith(Json::array()));
    Sheet sheet(QStringLiteral("Browser prompt"));
    const Json countdown = Json{{"running", true}, {"deadline", inSeconds(95)}};
    const Json reminder = Json{{"running", true}};
    const Json unsupported = Json{{"running", true}, {"supported", false}, {"deadline", inSeconds(42)}};
    // Each case is a caption, the browser entry and whether to press the add button first. Only
    // Safari entries set that flag, as the scene answers the Safari channel with success.
    const std::vector<std::tuple<QString, Json, bool>> cases{
        {QStringLiteral("closed"), browser("chrome", "Google Chrome", "closedWithoutExtension"), false},
        {QStringLiteral("closing"), browser("chrome", "Google Chrome", "closing", reminder), false},
        {QStringLiteral("countdown"), browser("chrome", "Google Chrome", "needsExtension", countdown), false},
        {QStringLiteral("remind only"), browser("chrome", "Google Chrome", "needsExtension", reminder),
         false},
        {QStringLiteral("no support"), browser("orion", "Orion", "needsExtension", unsupported), false},
        {QStringLiteral("no support, remind"),
         browser("orion", "Orion", "needsExtension", {{"running", true}, {"supported", false}}), false},
        {QStringLiteral("adding, countdown"), browser("safari", "Safari", "needsExtension", countdown), true},
        {QStringLiteral("adding, reminder"), browser("safari", "Safari", "needsExtension", reminder), true},
    };
    for (const auto& [caption, entry, adding] : cases) {
        sheet.addRow(caption, {promptCell(&scene.system, entry, adding)});
    }
    return sheet.render();
}

// The shell with the browser prompt or the pending-setup dialog over its page area.
QImage shellWith(Json browsers) {
    BrowserScene scene(stateWith(std::move(browsers)));
    testing::FakeSession session;
    // The shell is given a fixed path, while the controller talks to the agent in the fixture's
    // temporary directory.
    auto shell = std::make_unique<Shell>(ShellInputs{.controller = scene.controller.get(),
                                                     .paths = AgentPaths{"/home/ana/.local/share/Vesko"},
                                                     .session = &session,
                                                     .system = &scene.system});
    shell->resize(1040, 720);
    // This grab is made only to show the shell and lay it out, and its image is dropped. The
    // overlay needs the event loop, so the wait comes before the grab that is returned.
    grabWindow(shell.get());
    shell->flush();
    QTest::qWait(50);
    return grabWindow(shell.get());
}

QImage shellPrompt() {
    return shellWith(Json::array({browser("chrome", "Google Chrome", "needsExtension",
                                          {{"running", true}, {"deadline", inSeconds(95)}})}));
}

QImage shellPendingSetup() {
    // Both entries are not running and have "configured" false, with no deadline. That is what
    // brings up the pending-setup dialog where shellPrompt's needsExtension entry brings up the
    // prompt.
    return shellWith(Json::array({browser("firefox", "Firefox", "notRunning", {{"configured", false}}),
                                  browser("brave", "Brave", "notRunning", {{"configured", false}})}));
}

// The dialog a flow shows over a window of the main window's size.
template <typename Flow>
QImage dialogOver(Flow flow) {
    // The flow is any callable that takes a context widget and the system and returns its task.
    // The window is shown before the flow starts, so the dialog opens over a window that already
    // has its place and size.
    BrowserScene scene(stateWith(Json::array()));
    auto window = std::make_unique<QWidget>();
    window->resize(900, 560);
    auto* context = new QWidget(window.get());
    context->resize(window->size());
    grabWindow(window.get());
    // Nobody answers the dialog, so the flow may still be waiting when the picture is taken. The
    // task is held in a variable until then.
    auto task = flow(context, &scene.system);
    QTest::qWait(50);
    return grabWindow(window.get());
}

QImage addExtensionDialog() {
    return dialogOver([](QWidget* context, System* system) {
        // The view needs no more than an id and a name here, and its document has no status or
        // deadline.
        return showAddExtension(
            context, system,
            BrowserView(std::make_shared<const Json>(Json{{"id", "safari"}, {"name", "Safari"}}), 0));
    });
}

QImage setupGuideDialog() {
    return dialogOver([](QWidget* context, System* system) {
        // Any command the guide runs gets the scene's fixed result, so the dialog is pictured as
        // it looks after that answer.
        return showSetupGuide(
            context, system,
            BrowserView(std::make_shared<const Json>(Json{{"id", "brave"}, {"name", "Brave"}}), 0));
    });
}

// Runs during static initialisation. add returns true each time, so the && chain reaches every
// entry, and the pictures are registered in this order.
const bool registered = add(QStringLiteral("browsers-page"), browsersPage) &&
                        add(QStringLiteral("browsers-page-empty"), browsersPageEmpty) &&
                        add(QStringLiteral("browser-prompt-cases"), browserPrompts) &&
                        add(QStringLiteral("browser-prompt-over-shell"), shellPrompt) &&
                        add(QStringLiteral("browser-pending-setup"), shellPendingSetup) &&
                        add(QStringLiteral("browser-add-extension-dialog"), addExtensionDialog) &&
                        add(QStringLiteral("browser-setup-guide-fallback"), setupGuideDialog);

} // namespace
} // namespace vesko::gallery
