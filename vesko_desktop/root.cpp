#include "root.h"

#include "vesko_desktop/app.h"
#include "vesko_desktop/auth/auth_service.h"
#include "vesko_desktop/system.h"
#include "vesko_desktop/ui/spinner.h"

#include <QDebug>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vesko {

namespace {

// The shell's view of the session service.
class AuthAccountSession final : public AccountSession {
public:
    explicit AuthAccountSession(DesktopAuthService& auth)
        : m_auth(auth) {
        connect(&auth, &DesktopAuthService::changed, this, &AccountSession::changed);
    }

    bool isSignedIn() const override { return m_auth.isSignedIn(); }

    std::optional<AccountUser> user() const override {
        const auto& user = m_auth.user();
        if (!user) {
            return std::nullopt;
        }
        return AccountUser{user->uid, user->email};
    }

    QCoro::Task<> signOut() override { return m_auth.signOut(); }

private:
    DesktopAuthService& m_auth;
};

// Started without being awaited: whatever happens is the service's to report.
QCoro::Task<> restoreSession(QPointer<DesktopAuthService> auth) {
    try {
        co_await auth->init();
    } catch (const std::exception& error) {
        qWarning().noquote() << "[DesktopAuth] Restoring the session failed:" << error.what();
    }
}

QWidget* loadingPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("loadingPage"));
    page->setAutoFillBackground(true);
    page->setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new Spinner(10), 0, Qt::AlignCenter);
    return page;
}

} // namespace

VeskoApp::VeskoApp(RootInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_system(std::make_unique<System>(m_inputs.runner, m_inputs.channels))
    , m_appearanceFile(QString::fromStdString(m_inputs.paths.dataDir) + QStringLiteral("/appearance"))
    , m_theme(std::make_unique<ThemeController>(&m_inputs.appearance, ThemeMode::light))
    , m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("root"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

VeskoApp::~VeskoApp() {
    // The screens go before the services they use.
    delete m_home;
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
    m_auth = std::make_unique<DesktopAuthService>(m_inputs.paths, m_inputs.network, m_inputs.runner);
    m_session = std::make_unique<AuthAccountSession>(*m_auth);
    connect(m_auth.get(), &DesktopAuthService::changed, this, &VeskoApp::chooseScreen);
    chooseScreen();
    restoreSession(m_auth.get());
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
    if (screen == m_screen) {
        return;
    }
    m_screen = screen;
    QWidget* home = createHome(screen);
    delete m_home;
    m_home = home;
    m_column->addWidget(home, 1);
}

QWidget* VeskoApp::createHome(Screen screen) {
    switch (screen) {
    case Screen::loading:
        return loadingPage();
    case Screen::signIn:
        return loadingPage();
    case Screen::shell:
        break;
    }
    const QPointer<VeskoApp> self(this);
    ShellInputs inputs;
    inputs.controller = &m_inputs.controller;
    inputs.paths = m_inputs.paths;
    inputs.session = m_session.get();
    inputs.themeMode = m_theme->mode();
    inputs.setThemeMode = [self](ThemeMode mode) {
        if (self) {
            self->setThemeMode(mode);
        }
    };
    inputs.openFolder = [self](const QString& path) {
        if (self) {
            self->m_system->openFolder(path);
        }
    };
    auto* shell = new Shell(std::move(inputs));
    shell->setObjectName(QStringLiteral("shell"));
    return shell;
}

} // namespace vesko
