// vesko: the desktop program. It opens the main window, registers the platform plug-ins and the
// "vesko/safari" channel, and runs the app inside the window. Closing the window ends the program;
// the agent keeps running.

#include "vesko_desktop/main.h"

#include "host/main_window.h"
#include "host/plugin_registration.h"
#include "host/safari_channel.h"
#include "host/safari_services.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/platform/user_service.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vesko"));
    QApplication::setQuitOnLastWindowClosed(true);

    vesko::SystemEnvironment environment;
    vesko::ProcessCommandRunner runner;
    const vesko::AppAssetBundle assets(QApplication::applicationDirPath());
    const auto userService = vesko::makeUserServiceManager(runner, environment);

    vesko::MainWindow window;
    window.centre();

    vesko::PluginRegistry plugins;
    vesko::registerGeneratedPlugins(plugins);
    vesko::MethodChannels channels;
    const auto safari = vesko::makeSafariServices();
    vesko::SafariChannel::registerWith(channels, *safari);

    const auto app =
        vesko::runDesktopApp({environment, runner, assets, *userService, channels, plugins}, window);
    window.show();
    return QApplication::exec();
}
