// vesko: the desktop program. It opens the main window, registers the platform plug-ins and the
// "vesko/safari" channel, and runs the app inside the window. Closing the window ends the program;
// the agent keeps running.

#include "vesko_desktop/main.h"

#include "host/main_window.h"
#include "host/plugin_registration.h"
#include "host/safari_channel.h"
#include "host/safari_services.h"
#include "host/timer_lateness.h"
#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/platform/clock.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/platform/font_preload.h"
#include "vesko_desktop/platform/method_channel.h"
#include "vesko_desktop/platform/plugin_registry.h"
#include "vesko_desktop/platform/system_appearance.h"
#include "vesko_desktop/platform/termination.h"
#include "vesko_desktop/platform/user_service.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

void describeProgram() {
    QCoreApplication::setApplicationName(QStringLiteral("Vesko"));
    QCoreApplication::setApplicationVersion(vesko::PackageInfo::fromBuild().version);
}

void addOptions(QCommandLineParser& commandLine) {
    commandLine.setApplicationDescription(
        QStringLiteral("Vesko hides short videos, endless feeds and ads on social networks and blocks chosen "
                       "websites, together with its background agent and browser extensions."));
    commandLine.addHelpOption();
    commandLine.addVersionOption();
}

// --help and --version answer on a terminal without a display, before the window system is reached. A
// start without arguments, as from the desktop, asks for neither and skips this parse.
void answerInformationOptions(int argc, char** argv) {
    if (argc <= 1) {
        return;
    }
    const QCoreApplication textOnly(argc, argv);
    describeProgram();
    QCommandLineParser commandLine;
    addOptions(commandLine);
    // Options of the window system (such as -platform) are not known yet; they are checked below.
    commandLine.parse(QCoreApplication::arguments());
    if (commandLine.isSet(QStringLiteral("help"))) {
        commandLine.showHelp();
    }
    if (commandLine.isSet(QStringLiteral("version"))) {
        commandLine.showVersion();
    }
}

} // namespace

int main(int argc, char** argv) {
    answerInformationOptions(argc, argv);
    const vesko::FontPreload fontPreload;
    QApplication application(argc, argv);
    describeProgram();
    // Desktops match the window to its desktop entry by this id (Wayland) and by the class "Vesko" (X11).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vesko.Vesko"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Terminating the program closes it as Quit does; the agent keeps running.
    vesko::quitOnTerminationSignals(&application);

    QCommandLineParser commandLine;
    addOptions(commandLine);
    commandLine.process(application);

    // What the app needs from the system outlives the window and the app, which are made after it.
    vesko::SystemEnvironment environment;
    vesko::ProcessCommandRunner runner;
    const vesko::AppAssetBundle assets(QApplication::applicationDirPath());
    const auto userService = vesko::makeUserServiceManager(runner, environment);
    // Reads the desktop's palette before the app's theme replaces it.
    vesko::DesktopSystemAppearance appearance;

    vesko::MainWindow window;
    window.centre();
    if (environment.value(QStringLiteral("VESKO_REPORT_FIRST_FRAME"))) {
        window.reportFrames();
    }

    vesko::PluginRegistry plugins;
    vesko::registerGeneratedPlugins(plugins);
    vesko::MethodChannels channels;
    const auto safari = vesko::makeSafariServices();
    vesko::SafariChannel::registerWith(channels, *safari);

    // Destroyed before the window: the app deletes its screens first, then its services.
    const auto app = vesko::runDesktopApp(
        {environment, runner, assets, *userService, channels, plugins, appearance, vesko::systemClock()},
        window);
    window.show();
    if (environment.value(QStringLiteral("VESKO_REPORT_TIMER_LATENESS"))) {
        vesko::reportTimerLateness(&application);
    }
    return QApplication::exec();
}
