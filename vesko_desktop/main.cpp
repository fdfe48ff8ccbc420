#include "main.h"

#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/theme.h"

#include <QMainWindow>
#include <QWidget>

namespace vesko {

DesktopApp::DesktopApp(PlatformServices platform, QMainWindow& window)
    : m_paths(AgentPaths::forCurrentUser(platform.environment.lookup()))
    , m_launcher(m_paths, AgentPaths::isDevelopmentMode(platform.environment.lookup()),
                 AgentLauncher::Services{platform.assets, platform.runner, platform.userService})
    , m_controller([this] { return m_launcher.connect(); }) {
    // Until the app's root screen exists, the window shows an empty page of the surface colour.
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("startPage"));
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, VeskoColors::of(page).surface);
    page->setPalette(palette);
    window.setCentralWidget(page);
}

std::unique_ptr<DesktopApp> runDesktopApp(PlatformServices platform, QMainWindow& window) {
    auto app = std::make_unique<DesktopApp>(platform, window);
    app->controller().connectNow();
    return app;
}

} // namespace vesko
