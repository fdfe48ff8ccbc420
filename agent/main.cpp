// vesko-agent: the per-user blocking agent. "serve" runs it in the foreground; "install" registers it as
// the per-user service and starts it.

#include "agent_files.h"
#include "agent_log.h"
#include "agent_server.h"
#include "agent_service.h"
#include "browser_table.h"
#include "browser_world.h"
#include "extension_ids.h"
#include "instance_lock.h"
#include "service_install.h"
#ifdef Q_OS_LINUX
#include "linux_browser_world.h"
#endif
#include "vesko_core/paths.h"
#include "vesko_core/service_definition.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace vesko;
using namespace vesko::agent;

// Writes to stderr directly, so it also works before installLog has run, which is when serve
// reports an unusable data directory.
void printError(const QString& message) {
    std::fprintf(stderr, "vesko-agent: %s\n", qUtf8Printable(message));
}

// The real browsers on Linux; the simulated world of browsers.json when asked for, and on macOS, where the
// agent sees no real browsers yet.
std::shared_ptr<BrowserWorld> browserWorld(bool simulated, const QString& dataDir,
                                           const BrowserTable& table) {
#ifdef Q_OS_LINUX
    // On Linux this branch returns, so the lines after the #endif are reached only when simulation
    // was asked for. On other platforms they always run, whatever the flag says.
    if (!simulated) {
        qInfo("Watching the real browsers.");
        return std::make_shared<LinuxBrowserWorld>(LinuxBrowserWorldOptions{
            .table = table,
            .procRoot = QStringLiteral("/proc"),
            .hostProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/vesko-native-host"),
            .chromiumExtensionIds = chromiumExtensionIds(),
            .firefoxExtensionId = std::string(firefoxExtensionId),
        });
    }
#else
    Q_UNUSED(table);
#endif
    qInfo("Simulating the browsers of %s/browsers.json.", qUtf8Printable(dataDir));
    return std::make_shared<SimulatedBrowserWorld>(dataDir + QStringLiteral("/browsers.json"));
}

// Sets the agent up in a fixed order: data directory, log, lock, service data, socket, event loop.
// A failed step returns 1, and main passes that on as the exit code. Once the loop has run, the
// function leaves through _exit and never returns to main.
int serve(QCoreApplication& app, bool simulatedBrowsers) {
    const AgentPaths paths = AgentPaths::forCurrentUser();
    const QString dataDir = QString::fromStdString(paths.dataDir);
    QString problem;
    // The lock file lives in this directory, so it has to be usable before anything else. The log
    // isn't installed yet, hence stderr.
    if (!ensurePrivateDirectory(dataDir, &problem)) {
        printError(QStringLiteral("Can't use the data directory %1: %2.").arg(dataDir, problem));
        return 1;
    }
    installLog(QString::fromStdString(paths.log()), true);
    qInfo("vesko-agent %s starting on %s", VESKO_AGENT_VERSION, qUtf8Printable(dataDir));

    // Taken before the service loads and the socket is opened, so a second agent on the same
    // directory leaves without having done either. Without the lock, two agents could work on the
    // same data at once.
    InstanceLock lock(dataDir + QStringLiteral("/agent.lock"));
    switch (lock.tryLock()) {
    case InstanceLock::Result::acquired:
        break;
    case InstanceLock::Result::heldByAnother: {
        // The holder's pid may be unknown, and then the message leaves that part out. With pid 812
        // it reads "Another vesko-agent (process 812) is already serving".
        const auto pid = lock.holder();
        qCritical("Another vesko-agent%s is already serving %s; this one exits.",
                  pid ? qUtf8Printable(QStringLiteral(" (process %1)").arg(*pid)) : "",
                  qUtf8Printable(dataDir));
        return 1;
    }
    case InstanceLock::Result::failed:
        qCritical("Can't take the lock %s/agent.lock (%s); this agent exits.", qUtf8Printable(dataDir),
                  qUtf8Printable(lock.error()));
        return 1;
    }

    // In development mode VESKO_BROWSER_ROOT puts the system's browser programs under another folder, for
    // the benchmarks and the end-to-end tests.
    const QString browserRoot =
        AgentPaths::isDevelopmentMode() ? qEnvironmentVariable("VESKO_BROWSER_ROOT") : QString();
    // The same table goes to the browser world and to the server's NativeHostOrigins, so both work
    // from one list of browsers.
    const BrowserTable table = linuxBrowserTable(browserRoot, qEnvironmentVariable("HOME"));
    AgentService service(AgentServiceOptions{
        .dataDir = dataDir,
        .clock = AgentClock::system(),
        .agentVersion = VESKO_AGENT_VERSION,
        .browserClosingMs = BrowserGuard::defaultClosingMs,
        .world = browserWorld(simulatedBrowsers, dataDir, table),
    });
    // Loading comes before listen, so no client can reach a service that hasn't loaded yet.
    service.load();

    // The Safari folder stays under HOME whatever VESKO_DATA_DIR says: that is where the extension looks.
    const QString safariFolder =
        QString::fromStdString(AgentPaths::defaultDataDir()) + QStringLiteral("/safari");
    // Declared after the service it is built on: when listen fails, the return destroys the server
    // first and the service second.
    AgentServer server(service, QString::fromStdString(paths.socket()), safariFolder,
                       NativeHostOrigins{table, QStringLiteral("/proc")});
    QString error;
    if (!server.listen(&error)) {
        qCritical("Can't listen on %s: %s", paths.socket().c_str(), qUtf8Printable(error));
        return 1;
    }
    // The lock is given up when serving ends, not when the process does, so another agent can take
    // it while this one is still finishing. Capturing it by reference works because app.exec()
    // runs inside this function, where the lock lives.
    QObject::connect(&server, &AgentServer::servingEnded, &app, [&lock] { lock.unlock(); });
    QObject::connect(&server, &AgentServer::finished, &app, [] { QCoreApplication::exit(0); });
    qInfo("Serving %s", paths.socket().c_str());
    const int code = app.exec();
    // _exit runs no destructors and no exit handlers and doesn't flush stdio, so anything that
    // must happen at shutdown has to be done before it. That is why the streams are flushed by
    // hand.
    qInfo("vesko-agent stopped.");
    // Everything is saved as it changes. Ending here lets the kernel close the connections as the process
    // ends, so a client that sees its connection close knows that this agent has exited.
    std::fflush(nullptr);
    ::_exit(code);
}

int install() {
    const AgentPaths paths = AgentPaths::forCurrentUser();
    const QString dataDir = QString::fromStdString(paths.dataDir);
    // Unlike in serve, a directory that can't be used doesn't stop the command. It only means that
    // the log isn't installed and messages go wherever Qt sends them by default.
    if (ensurePrivateDirectory(dataDir)) {
        installLog(QString::fromStdString(paths.log()), true);
    }

    InstallTarget target;
#ifdef Q_OS_MACOS
    target.macos = true;
#endif
    target.home = qEnvironmentVariable("HOME");
    if (target.home.isEmpty()) {
        printError(QStringLiteral("HOME is not set, so there is nowhere to register the service."));
        return 1;
    }
    target.configHome = QString::fromStdString(userConfigHome(processEnvironment));
    target.executable = QCoreApplication::applicationFilePath();
    // Only a development install hands its data directory over. Otherwise the field keeps its
    // default.
    if (AgentPaths::isDevelopmentMode()) {
        target.dataDirOverride = dataDir;
    }
    target.userId = QString::number(::getuid());

    ProcessCommandRunner runner;
    // The returned optional holds the failure text, so a value means that the install failed and
    // an empty one that it worked.
    if (const auto failure = installService(target, runner)) {
        qCritical("Install failed: %s", qUtf8Printable(*failure));
        return 1;
    }
    qInfo("Registered %s and started it.", std::string(agentServiceLabel).c_str());
    return 0;
}

} // namespace

// Exit codes: 2 for a wrong command line, 1 when a command fails, 0 when it succeeds.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vesko-agent"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESKO_AGENT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vesko's per-user blocking agent."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulatedBrowsers(
        QStringLiteral("simulated-browsers"),
        QStringLiteral("serve: simulate the browsers from browsers.json in the data directory instead of "
                       "watching the real ones (also when VESKO_SIMULATED_BROWSERS is 1 and VESKO_DATA_DIR "
                       "is set)."));
    parser.addOption(simulatedBrowsers);
    parser.addPositionalArgument(
        QStringLiteral("command"),
        QStringLiteral("serve: run the agent in the foreground on agent.sock in the data "
                       "directory.\ninstall: register the agent as the per-user service "
                       "%1 and start it.")
            .arg(QString::fromUtf8(agentServiceLabel)));
    // For --help, --version or an unknown option, process() ends the program itself, so the code
    // below sees only a command line that parsed.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    // Exactly one command is accepted: no argument at all and "serve install" both end here with
    // 2.
    if (arguments.size() != 1) {
        printError(QStringLiteral("give one command, serve or install (see --help)."));
        return 2;
    }
    // The option works in any mode. The variable counts only in development mode and only when it
    // is exactly "1", so "true" leaves the real browsers in place.
    if (arguments.front() == QLatin1String("serve")) {
        return serve(app, parser.isSet(simulatedBrowsers) ||
                              (AgentPaths::isDevelopmentMode() &&
                               qEnvironmentVariable("VESKO_SIMULATED_BROWSERS") == QLatin1String("1")));
    }
    if (arguments.front() == QLatin1String("install")) {
        return install();
    }
    printError(
        QStringLiteral("unknown command \"%1\"; the commands are serve and install.").arg(arguments.front()));
    return 2;
}
