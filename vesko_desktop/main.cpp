/*
 * Builds the services the desktop app runs on and puts the root screen in the host's window.
 * Start-up sets analytics up, starts the connection and then creates the root with access to those
 * services, so the root must be gone before they are. Both the destructor and a change of root
 * delete the old screen directly for that reason.
 */
#include "main.h"

#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/root.h"
#include "vesko_desktop/updates/update_framework.h"

#include <QMainWindow>
#include <QWidget>

namespace vesko {

namespace {

// The running build as the host reports it; none when it reports nothing.
std::optional<PackageInfo> packageInfo(const PluginRegistry& plugins) {
    const PackageInfo* info = plugins.find<PackageInfo>();
    return info != nullptr ? std::optional<PackageInfo>(*info) : std::nullopt;
}

} // namespace

// Each member may use those declared before it: the analytics client needs the network and the
// paths, and the launcher needs the paths. The controller keeps a function that reaches the
// launcher through `this`, so the launcher has to outlive it.
DesktopApp::DesktopApp(PlatformServices platform, QMainWindow& window)
    : m_platform(platform)
    , m_window(window)
    , m_paths(AgentPaths::forCurrentUser(platform.environment.lookup()))
    , m_analyticsClient(m_network, platform.clock, QString::fromStdString(m_paths.dataDir),
                        PackageInfo::fromBuild().version)
    , m_analytics(m_analyticsClient, platform.clock)
    , m_launcher(
          m_paths, AgentPaths::isDevelopmentMode(platform.environment.lookup()),
          AgentLauncher::Services{platform.assets, platform.runner, platform.userService, platform.clock})
    , m_controller([this] { return m_launcher.connect(); }, AgentController::defaultRetryInterval,
                   platform.clock)
    , m_updates(DesktopUpdates::fromBuild(
          platform.environment, {m_network, platform.runner, platform.plugins.find<UpdateFramework>(),
                                 packageInfo(platform.plugins), platform.clock})) {}

// Runs before the members are destroyed. If the window has deleted the root already, the pointer
// is null and the delete does nothing.
DesktopApp::~DesktopApp() {
    delete m_root;
}

// Taking the widget out hands its ownership to the caller, and on the first call it is null, which
// delete accepts.
void DesktopApp::setRoot(QWidget* root) {
    // Deleted now rather than later, as the window would: its screens may use the services.
    delete m_window.takeCentralWidget();
    m_window.setCentralWidget(root);
    m_root = root;
}

std::unique_ptr<DesktopApp> runDesktopApp(PlatformServices platform, QMainWindow& window) {
    auto app = std::make_unique<DesktopApp>(platform, window);
    // Set-up completes at once (it reads the installation id); its failure is logged inside.
    app->analytics().initialize(DesktopAnalytics::configFromBuild());
    app->controller().connectNow();
    // The app lives on the heap, so references to its members stay valid when the pointer is
    // returned.
    app->setRoot(new VeskoApp(RootInputs{
        .controller = app->controller(),
        .paths = app->paths(),
        .network = app->network(),
        .runner = platform.runner,
        .assets = platform.assets,
        .channels = platform.channels,
        .appearance = platform.appearance,
        .clock = platform.clock,
        .updates = app->updates(),
        .package = packageInfo(platform.plugins),
        .analytics = &app->analytics(),
    }));
    return app;
}

} // namespace vesko
