/*
 * Builds the main window's content, with a menu bar, a sidebar and one page at a time, and keeps
 * it in step with the agent's state. User actions change fields such as m_section, m_selected and
 * m_dismissed and mark m_refresh dirty, and the controller's changed signal is watched by the same
 * object. refresh() then has planShell() work out what to show and hands the result to the
 * sidebar, the connection bar, the page and the browser overlays. The overlays are updated only
 * while the shell is visible, since they need the page area that showEvent() gives to the
 * OverlayHost.
 */
#include "app.h"

#include "build_settings.h"
#include "vesko_desktop/account_session.h"
#include "vesko_desktop/agent/agent_controller.h"
#include "vesko_desktop/pages/activity_page.h"
#include "vesko_desktop/pages/browsers_page.h"
#include "vesko_desktop/pages/profile_page.h"
#include "vesko_desktop/pages/settings_page.h"
#include "vesko_desktop/ui/browser_prompt.h"
#include "vesko_desktop/ui/controls/buttons.h"
#include "vesko_desktop/ui/controls/coalesced_refresh.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/text_label.h"
#include "vesko_desktop/ui/dialogs.h"
#include "vesko_desktop/ui/message_bar.h"
#include "vesko_desktop/ui/overlay_host.h"
#include "vesko_desktop/window_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <QtDebug>
#include <exception>

namespace vesko {

namespace {

const QString kConnecting = QStringLiteral("Connecting to Vesko…");

// On macOS the title bar is transparent and lies over the top of the page area, which keeps a strip free
// for it; elsewhere the window's own title bar is above the content.
#ifdef Q_OS_MACOS
constexpr bool titleBarOverPage = true;
#else
constexpr bool titleBarOverPage = false;
#endif

// A page of its own with lines of text centred in it.
QWidget* centredPage(const char* name, std::initializer_list<TextLabel*> lines, int spacing) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(40, 0, 40, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (TextLabel* line : lines) {
        // Full width, so that long lines wrap; the text itself is centred.
        line->setAlignment(Qt::AlignHCenter);
        layout->addWidget(line);
    }
    layout->addStretch(1);
    return page;
}

QWidget* connectingPage() {
    auto* text = new TextLabel(kConnecting, textStyles::bodySecondary);
    text->setSingleLine(true);
    return centredPage("connectingPage", {text}, 0);
}

QWidget* noProfilesPage() {
    auto* title = new TextLabel(QStringLiteral("No profiles"), textStyles::heading);
    title->setSingleLine(true);
    auto* text = new TextLabel(
        QStringLiteral("Endless feeds stay blocked. Make a profile to block more, on a schedule."),
        textStyles::bodySecondary);
    return centredPage("noProfilesPage", {title, text}, 8);
}

} // namespace

// The bar over the page while the agent cannot be reached, with the last connection error.
class ConnectionBar : public QWidget {
public:
    explicit ConnectionBar(QWidget* parent = nullptr)
        : QWidget(parent)
        , m_error(new TextLabel({}, textStyles::smallSecondary)) {
        setObjectName(QStringLiteral("connectionBar"));
        setFixedHeight(32);
        auto* layout = new QHBoxLayout(this);
        // The bottom hairline has a pixel of its own.
        layout->setContentsMargins(40, 0, 40, 1);
        layout->setSpacing(0);
        layout->addWidget(new Spinner(6), 0, Qt::AlignVCenter);
        layout->addSpacing(10);
        auto* text = new TextLabel(kConnecting, textStyles::smallText);
        text->setSingleLine(true);
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        layout->addWidget(text, 0, Qt::AlignVCenter);
        // The gap is a widget rather than layout spacing so that setError() can hide it together
        // with the text.
        m_gap = new QWidget;
        m_gap->setFixedWidth(8);
        layout->addWidget(m_gap);
        m_error->setObjectName(QStringLiteral("connectionError"));
        m_error->setSingleLine(true);
        layout->addWidget(m_error, 1, Qt::AlignVCenter);
        // Keeps the bar's content at its start while there is no error to fill it.
        layout->addStretch(0);
    }

    // An error that is present but empty still shows the label and the gap; only nullopt hides
    // both.
    void setError(const std::optional<QString>& error) {
        m_error->setText(error.value_or(QString()));
        m_error->setVisible(error.has_value());
        m_gap->setVisible(error.has_value());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const VeskoColors& colors = VeskoColors::of(this);
        QPainter painter(this);
        painter.fillRect(rect(), colors.sidebar);
        // The line is half a logical pixel high and lies in the row that the layout's bottom
        // margin leaves free, at y = 31 in the 32-pixel bar.
        painter.fillRect(QRectF(0, height() - 1, width(), 0.5), colors.hairline);
    }

private:
    TextLabel* m_error;
    QWidget* m_gap;
};

// The saved dismissals are read before the first refresh(), which passes them to the planner; read
// later, an episode already dismissed could prompt again. That refresh() is called directly, so
// the shell has a page before it is first shown, even without a controller.
Shell::Shell(ShellInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_controller(m_inputs.controller)
    , m_refresh(new CoalescedRefresh(this, [this] { refresh(); }))
    , m_menuBar(new QMenuBar(this))
    , m_sidebar(new Sidebar)
    , m_pageArea(new QWidget)
    , m_strip(new QWidget)
    , m_bar(new ConnectionBar)
    , m_overlays(
          new BrowserOverlays(this, m_inputs.system,
                              {.close = [this](const BrowserView& browser) { closePromptBrowser(browser); },
                               .dismiss = [this](const BrowserView& browser) { dismissPrompt(browser); },
                               .dismissSetup = [this] { dismissSetup(); }})) {
    setObjectName(QStringLiteral("shell"));
    setAutoFillBackground(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_pageArea, 1);

    m_pageArea->setObjectName(QStringLiteral("pageArea"));
    auto* area = new QVBoxLayout(m_pageArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    m_strip->setObjectName(QStringLiteral("titleStrip"));
    m_strip->setHidden(!titleBarOverPage);
    area->addWidget(m_strip);
    area->addWidget(m_bar);
    // The page has a layout of its own, so that replacePage() can swap it without disturbing the
    // strip and the bar above.
    m_pageSlot = new QVBoxLayout;
    m_pageSlot->setContentsMargins(0, 0, 0, 0);
    area->addLayout(m_pageSlot, 1);

    if (!m_inputs.paths.dataDir.empty()) {
        m_dismissedFile.emplace(QString::fromStdString(m_inputs.paths.dataDir) + QLatin1Char('/') +
                                QString::fromLatin1(DismissedEpisodesFile::fileName));
        m_dismissed = m_dismissedFile->read();
    }

    buildMenus();
    if (m_controller) {
        m_refresh->watch(m_controller.data(), &AgentController::changed);
    }
    refresh();
}

Shell::~Shell() {
    // The browser overlays close their layers as the shell's children go, after this destructor.
    if (m_host) {
        // Without this, the closing layers could call followWindowLayers() on a shell whose own
        // members are already destroyed.
        m_host->disconnect(this);
    }
}

void Shell::buildMenus() {
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    // When no commands are passed in, the shell makes its own set, since the quit and full-screen
    // items below need one.
    const WindowCommands* commands =
        m_inputs.windowCommands ? m_inputs.windowCommands : new WindowCommands(this);
    // Qt moves the items with an application role into the macOS application menu, where the platform
    // adds Hide, Hide Others and Show All itself; elsewhere the "Vesko" menu holds them.
    QMenu* app = m_menuBar->addMenu(QStringLiteral("Vesko"));
    QAction* about = app->addAction(QStringLiteral("About Vesko"));
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &Shell::showAbout);
    app->addSeparator();
    m_settingsAction = app->addAction(QStringLiteral("Settings…"));
    m_settingsAction->setObjectName(QStringLiteral("settingsAction"));
    m_settingsAction->setMenuRole(QAction::PreferencesRole);
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(m_settingsAction, &QAction::triggered, this, &Shell::openSettings);
    app->addSeparator();
    app->addAction(commands->quit());

    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    m_newProfileAction = file->addAction(QStringLiteral("New Profile"));
    m_newProfileAction->setObjectName(QStringLiteral("newProfileAction"));
    m_newProfileAction->setMenuRole(QAction::NoRole);
    m_newProfileAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(m_newProfileAction, &QAction::triggered, this, &Shell::newProfile);

    QMenu* windowMenu = m_menuBar->addMenu(QStringLiteral("Window"));
    QAction* minimize = windowMenu->addAction(QStringLiteral("Minimize"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    // window() is asked for when the action is triggered, as the shell may not yet be inside its
    // window while the menus are built.
    connect(minimize, &QAction::triggered, this, [this] { window()->showMinimized(); });
    QAction* zoom = windowMenu->addAction(QStringLiteral("Zoom"));
    connect(zoom, &QAction::triggered, this, [this] {
        QWidget* top = window();
        top->isMaximized() ? top->showNormal() : top->showMaximized();
    });
    windowMenu->addAction(commands->fullScreen());
    // No guessing from the texts: only the items with a role move into the macOS application menu.
    for (QAction* action : {minimize, zoom}) {
        action->setMenuRole(QAction::NoRole);
    }

    // The two commands also work as the window's shortcuts wherever the focus is, also when nothing has
    // it, but not while a dialog covers the window (followWindowLayers).
    for (QAction* action : {m_settingsAction, m_newProfileAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

void Shell::followWindowLayers() {
    const OverlayHost* host = OverlayHost::of(this);
    // Only a layer anchored to the window counts; one over the page area leaves both commands
    // usable. Disabling an action also turns off its shortcut.
    const bool free = host->activeLayer(LayerAnchor::window) == nullptr;
    m_settingsAction->setEnabled(free);
    m_newProfileAction->setEnabled(free);
}

void Shell::showAbout() {
    auto* frame = new DialogFrame;
    frame->setObjectName(QStringLiteral("aboutDialog"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(0);
    layout->addWidget(new TextLabel(QStringLiteral("Vesko"), textStyles::heading));
    layout->addSpacing(8);
    layout->addWidget(new TextLabel(
        QStringLiteral("Version %1").arg(QString::fromLatin1(buildsettings::version)), textStyles::message));
    layout->addSpacing(22);
    auto* done = new VButton(QStringLiteral("OK"), ButtonKind::primary);
    done->setObjectName(QStringLiteral("aboutDone"));
    layout->addWidget(done, 0, Qt::AlignRight);
    OverlayLayer* layer = OverlayHost::of(this)->push(frame);
    // The button's action may run after the layer is gone, so it holds a guarded pointer rather
    // than a raw one.
    const QPointer<OverlayLayer> guarded(layer);
    done->setAction([guarded] {
        if (guarded) {
            guarded->close();
        }
    });
    connect(layer, &OverlayLayer::dismissed, layer, &OverlayLayer::close);
}

void Shell::setThemeMode(ThemeMode mode) {
    // Kept in m_inputs too, because a settings page made later is built from them.
    m_inputs.themeMode = mode;
    if (auto* settings = qobject_cast<SettingsPage*>(m_page.data())) {
        settings->setThemeMode(mode);
    }
}

QString Shell::screenName() const {
    return QStringLiteral("desktop_") + sectionName(m_section);
}

void Shell::flush() {
    m_refresh->flush();
}

void Shell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    OverlayHost* host = OverlayHost::of(this);
    // Runs when the host does not yet know this page area, and is skipped on later shows in the
    // same host. A new refresh is needed because the constructor's came before the shell was
    // visible and so left the overlays out.
    if (host->pageArea() != m_pageArea) {
        host->setPageArea(m_pageArea);
        // The browser overlays wait for the page area to be known.
        m_refresh->markDirty();
        m_host = host;
        connect(host, &OverlayHost::layersChanged, this, &Shell::followWindowLayers, Qt::UniqueConnection);
        followWindowLayers();
    }
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        // Keys typed at once land in the shell, and Tab starts from its top.
        setFocus(Qt::OtherFocusReason);
    }
}

void Shell::refresh() {
    const bool connected = m_controller && m_controller->isConnected();
    // Connection and state are read apart: if a state remains after the connection drops, the page
    // stays up and the connection bar appears above it.
    const AgentState* state = m_controller && m_controller->state() ? &*m_controller->state() : nullptr;
    m_plan = planShell({.state = state,
                        .connected = connected,
                        .selectedProfile = m_selected,
                        .dismissedEpisodes = m_dismissed,
                        .setupDismissed = m_setupDismissed});
    // The planner may return another selection than it was given, and its answer becomes the input
    // of the next refresh.
    m_selected = m_plan.selectedProfile;
    // The planner can also change the set of dismissed episodes; the file is written only when it
    // did, not at every refresh.
    if (m_plan.dismissedEpisodes != m_dismissed) {
        m_dismissed = m_plan.dismissedEpisodes;
        saveDismissed();
    }
    if (state) {
        // The sidebar gets a pointer to this adjusted copy, which is held in a member so that it
        // still exists after the function returns.
        m_sidebarState = state->settling(m_dismissed);
    } else {
        m_sidebarState.reset();
    }

    // While disconnected, newProfile and toggleProfile are empty functions, so the sidebar must
    // test them before a call: calling an empty std::function throws. Opening profiles and
    // sections stays possible.
    m_sidebar->setInput({
        .state = m_sidebarState ? &*m_sidebarState : nullptr,
        .connected = connected,
        .connectionError = m_controller && m_controller->error().has_value(),
        .section = m_section,
        .selectedProfile = m_selected,
        .openProfile = [this](const QString& id) { showProfile(id); },
        .openSection = [this](Section section) { showSection(section); },
        .newProfile = connected ? std::function<void()>([this] { newProfile(); }) : std::function<void()>(),
        .toggleProfile = connected ? std::function<void(const QString&, bool)>(
                                         [this](const QString& id, bool value) { toggleProfile(id, value); })
                                   : std::function<void(const QString&, bool)>(),
    });

    m_strip->setFixedHeight(connected ? 14 : 30);
    m_bar->setVisible(!connected);
    if (!connected) {
        m_bar->setError(m_controller ? m_controller->error() : std::nullopt);
    }
    refreshPage(state);
    // The overlays lie in the page area's layers, which exist once the shell is in its window.
    if (isVisible()) {
        m_overlays->show(m_plan.promptBrowser, m_controller ? m_controller->state() : std::nullopt,
                         m_plan.pendingSetup);
    }
}

// Compares the wanted page's key with m_pageKey and builds a new page only when they differ, so
// that frequent refreshes leave the current widget, its focus and its input in place.
void Shell::refreshPage(const AgentState* state) {
    if (!state) {
        if (m_pageKey != QLatin1String("connecting")) {
            replacePage(QStringLiteral("connecting"), connectingPage());
        }
        return;
    }
    switch (m_section) {
    case Section::profile: {
        bool present = false;
        try {
            // Reading the profile can throw; present then stays false and the "No profiles" page
            // is shown instead.
            present = m_selected && state->profile(m_selected->toStdString()).has_value();
        } catch (const std::exception&) {
            // The planner has logged the unreadable profile list.
        }
        if (!present) {
            if (m_pageKey != QLatin1String("no-profiles")) {
                replacePage(QStringLiteral("no-profiles"), noProfilesPage());
            }
            return;
        }
        // The id is part of the key, so going from profile a to b turns profile-a into profile-b
        // and makes a new page, though the section stays the same.
        const QString key = QStringLiteral("profile-") + *m_selected;
        if (m_pageKey != key) {
            auto* page = new ProfilePage(m_controller, *m_selected);
            page->setOnShowProfile([this](const QString& id) { showProfile(id); });
            // A profile that newProfile() has just made gets the focus in its name; showProfile()
            // clears m_created, so opening one from the sidebar does not.
            if (m_created == m_selected) {
                page->focusNameWhenShown();
            }
            replacePage(key, page);
        }
        return;
    }
    case Section::browsers:
        if (m_pageKey != QLatin1String("browsers")) {
            replacePage(QStringLiteral("browsers"), new BrowsersPage(m_controller, m_inputs.system));
        }
        return;
    case Section::activity: {
        if (m_pageKey != QLatin1String("activity")) {
            replacePage(QStringLiteral("activity"), new ActivityPage);
        }
        // The activity page is built without the controller, so each refresh hands it the state.
        // The cast holds because the key has just been matched or the page just made.
        static_cast<ActivityPage*>(m_page.data())->setState(*state);
        return;
    }
    case Section::settings:
        if (m_pageKey != QLatin1String("settings")) {
            // A controller gone since the shell was made reaches the page as none.
            ShellInputs settingsInputs = m_inputs;
            settingsInputs.controller = m_controller;
            replacePage(QStringLiteral("settings"), new SettingsPage(settingsInputs));
        }
        return;
    }
}

void Shell::replacePage(QString key, QWidget* page) {
    if (m_page) {
        m_pageSlot->removeWidget(m_page);
        m_page->hide();
        // The request may come from a handler inside the old page; deleteLater() leaves it alive
        // until control is back in the event loop, while hide() takes it off the screen at once.
        m_page->deleteLater();
    }
    m_pageKey = std::move(key);
    m_page = page;
    m_pageSlot->addWidget(page);
    page->show();
}

// The section can be the same while m_selected is not, as when another profile is opened, so the
// refresh is requested either way and only the signal depends on a change.
void Shell::setSection(Section section) {
    if (section != m_section) {
        m_section = section;
        emit screenNameChanged(screenName());
    }
    m_refresh->markDirty();
}

void Shell::showSection(Section section) {
    setSection(section);
}

void Shell::openSettings() {
    setSection(Section::settings);
    // The settings page must exist before it can take the focus, so the pending refresh is run
    // now.
    m_refresh->flush();
    if (m_page) {
        m_page->setFocus(Qt::ShortcutFocusReason);
    }
}

void Shell::showProfile(const QString& id) {
    m_selected = id;
    m_created.reset();
    setSection(Section::profile);
}

void Shell::newProfile() {
    // The menu item is not disabled when the connection is lost, hence the check here; the sidebar
    // gets no callback in that case.
    if (!m_controller || !m_controller->isConnected()) {
        return;
    }
    // The answer can arrive after the shell is gone, so the callback tests a guarded pointer
    // instead of using this.
    const QPointer<Shell> self(this);
    report(this, m_controller->createProfile(QStringLiteral("New profile"), [self](const QString& id) {
        if (!self) {
            return;
        }
        // Both fields are set before setSection(), so that the refresh it requests sees the new
        // selection and the request for name focus together.
        self->m_selected = id;
        self->m_created = id;
        self->setSection(Section::profile);
    }));
}

void Shell::toggleProfile(const QString& id, bool enabled) {
    if (!m_controller) {
        return;
    }
    Json patch = Json::object();
    patch["enabled"] = enabled;
    report(this, m_controller->updateProfile(id, std::move(patch)));
}

void Shell::closePromptBrowser(const BrowserView& browser) {
    // The episode is dismissed first and without waiting for the close, so the dismissal is
    // recorded even if the request fails or there is no controller.
    dismissEpisode(browser.episode());
    if (m_controller) {
        report(this, m_controller->closeBrowser(browser.id()));
    }
}

void Shell::dismissPrompt(const BrowserView& browser) {
    dismissEpisode(browser.episode());
}

void Shell::dismissEpisode(const QString& episode) {
    // insert() tells whether the episode was new; dismissing the same one again does not rewrite
    // the file.
    if (m_dismissed.insert(episode).second) {
        saveDismissed();
    }
    m_refresh->markDirty();
}

void Shell::saveDismissed() const {
    if (m_dismissedFile) {
        m_dismissedFile->write(m_dismissed);
    }
}

void Shell::dismissSetup() {
    // Unlike a dismissed episode, this flag is not written to the file; refresh() passes it to the
    // planner each time.
    m_setupDismissed = true;
    m_refresh->markDirty();
}

} // namespace vesko
