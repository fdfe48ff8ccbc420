#include "root.h"

#include "vesko_desktop/analytics.h"
#include "vesko_desktop/app.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/auth/sign_in_page.h"
#include "vesko_desktop/platform/font_preload.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/controls/spinner.h"
#include "vesko_desktop/ui/controls/style.h"
#include "vesko_desktop/updates/app_update_row.h"
#include "vesko_desktop/updates/desktop_updates.h"
#include "vesko_desktop/updates/update_layer.h"
#include "vesko_desktop/window_commands.h"

#include <QDebug>
#include <QEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace vesko {

namespace {

// Started without being awaited: whatever goes wrong is the service's to report.
QCoro::Task<> restoreSession(QPointer<DesktopAuthService> auth) {
    try {
        co_await auth->init();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[DesktopAuth] Restoring the session failed:" << error.what();
    }
}

// Runs `then` in the context of `context` once `widget` has been painted for the first time, after the
// frame holding that paint has gone out; never if the widget goes before it is painted.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(QWidget* widget, QObject* context, std::function<void()> then)
        : QObject(widget)
        , m_context(context)
        , m_then(std::move(then)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            // Every widget of the frame paints before it is flushed; the next turn of the loop is after.
            QTimer::singleShot(0, m_context, std::move(m_then));
            m_then = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_then;
};

} // namespace

QWidget* createLoadingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loadingPage"));
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new Spinner(10), 0, Qt::AlignCenter);
    return page;
}

VeskoApp::VeskoApp(RootInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_system(std::make_unique<System>(m_inputs.runner, m_inputs.channels))
    , m_appearanceFile(QString::fromStdString(m_inputs.paths.dataDir) + QStringLiteral("/appearance"))
    , m_theme(std::make_unique<ThemeController>(&m_inputs.appearance, ThemeMode::light))
    , m_column(new QVBoxLayout(this))
    , m_commands(new WindowCommands(this)) {
    setObjectName(QStringLiteral("root"));
    VeskoStyle::install(m_theme.get());
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    if (m_inputs.updates != nullptr) {
        m_updateLayer = new UpdateLayer(m_inputs.updates, nullptr);
        m_column->addWidget(m_updateLayer, 1);
    }
}

VeskoApp::~VeskoApp() {
    // The screens go before the services they use.
    delete m_updateLayer;
    delete m_screen;
    if (m_inputs.updates != nullptr) {
        m_inputs.updates->dispose();
    }
}

ThemeMode VeskoApp::themeMode() const {
    return m_theme->mode();
}

void VeskoApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        start();
    }
}

void VeskoApp::start() {
    m_theme->setMode(m_appearanceFile.read(), false);
    AuthServiceOptions options;
    options.clock = &m_inputs.clock;
    m_auth = std::make_unique<DesktopAuthService>(m_inputs.paths, m_inputs.network, m_inputs.runner, options);
    connect(m_auth.get(), &DesktopAuthService::changed, this, &VeskoApp::chooseScreen);
    chooseScreen();
    // The window shows its loading page at once; the session, and with it the screen that follows, comes
    // once that page is on screen.
    new FirstPaintWatcher(m_home, this, [auth = QPointer<DesktopAuthService>(m_auth.get())] {
        if (auth) {
            restoreSession(auth);
        }
    });
    if (m_inputs.updates != nullptr) {
        m_inputs.updates->start();
    }
}

void VeskoApp::setThemeMode(ThemeMode mode) {
    if (mode == m_theme->mode()) {
        return;
    }
    m_theme->setMode(mode);
    m_appearanceFile.write(mode);
    if (auto* shell = qobject_cast<Shell*>(m_home.data())) {
        shell->setThemeMode(mode);
    }
}

void VeskoApp::chooseScreen() {
    const Screen screen = !m_auth->isInitialized() ? Screen::loading
                          : m_auth->isSignedIn()   ? Screen::shell
                                                   : Screen::signIn;
    if (screen == m_shown) {
        return;
    }
    m_shown = screen;
    show(createHome(screen));
}

QWidget* VeskoApp::createHome(Screen screen) {
    if (screen != Screen::loading) {
        // The screens with words: their first text finds the font configuration loaded.
        FontPreload::awaitLoaded();
    }
    switch (screen) {
    case Screen::loading:
        m_home = createLoadingPage();
        return m_home;
    case Screen::signIn:
        m_home = new DesktopSignInPage(*m_auth, m_inputs.assets);
        return new DesktopTrackedScreen(QStringLiteral("desktop_sign_in"), m_home, nullptr,
                                        m_inputs.analytics);
    case Screen::shell:
        break;
    }
    return createShell();
}

QWidget* VeskoApp::createShell() {
    const QPointer<VeskoApp> self(this);
    ShellInputs inputs;
    inputs.controller = &m_inputs.controller;
    inputs.paths = m_inputs.paths;
    inputs.session = m_auth.get();
    inputs.system = m_system.get();
    inputs.themeMode = m_theme->mode();
    inputs.setThemeMode = [self](ThemeMode mode) {
        if (self) {
            self->setThemeMode(mode);
        }
    };
    // Without an update service the row still shows the version, with its button disabled.
    inputs.appUpdateRow = [updates = QPointer<DesktopUpdates>(m_inputs.updates), package = m_inputs.package] {
        return new AppUpdateRow(updates, package);
    };
    inputs.windowCommands = m_commands;
    auto* shell = new Shell(std::move(inputs));
    shell->setObjectName(QStringLiteral("shell"));
    m_home = shell;
    auto* tracked = new DesktopTrackedScreen(shell->screenName(), shell, nullptr, m_inputs.analytics);
    connect(shell, &Shell::screenNameChanged, tracked, &DesktopTrackedScreen::setName);
    return tracked;
}

void VeskoApp::show(QWidget* screen) {
    QWidget* previous = m_screen;
    m_screen = screen;
    if (m_updateLayer != nullptr) {
        m_updateLayer->setPage(screen);
    } else {
        m_column->addWidget(screen, 1);
        delete previous;
    }
}

} // namespace vesko
