/*
 * Finds the agent's service definition and starts the service through the platform's own command
 * line tools: launchctl on macOS, systemctl elsewhere. The paths come from the environment and the
 * commands go through the runner; both are held by reference and must outlive the service object
 * and any start() still under way.
 */
#include "user_service.h"

#include "vesko_core/service_definition.h"

#include <QFileInfo>

namespace vesko {

// A dangling link counts as undefined, since exists() follows links.
bool UserServiceManager::isDefined() const {
    return QFileInfo::exists(definitionPath());
}

LaunchdUserService::LaunchdUserService(CommandRunner& runner, const Environment& environment)
    : m_runner(runner)
    , m_environment(environment) {}

QString LaunchdUserService::definitionPath() const {
    return QString::fromStdString(
        launchAgentPlistPath(m_environment.value(QStringLiteral("HOME")).value_or(QString()).toStdString()));
}

QCoro::Task<> LaunchdUserService::start() {
    // Arguments are built before each co_await: GCC 12 cannot keep string literals alive across one.
    const QStringList idArguments{QString("-u")};
    // A command that cannot be started ends the task here with the runner's CommandError, and
    // launchctl is not tried.
    const CommandResult id = co_await m_runner.run(QString("id"), idArguments);
    // The number is printed with a line end, which trimmed() removes: an output of 501 and a
    // newline gives a target of gui/501/ followed by the label.
    const QString uid = QString::fromUtf8(id.standardOutput).trimmed();
    const QStringList kickstart{QString("kickstart"),
                                QString("gui/%1/%2").arg(uid, QString::fromUtf8(agentServiceLabel))};
    co_await m_runner.run(QString("launchctl"), kickstart);
}

SystemdUserService::SystemdUserService(CommandRunner& runner, const Environment& environment)
    : m_runner(runner)
    , m_environment(environment) {}

QString SystemdUserService::definitionPath() const {
    return QString::fromStdString(systemdUnitPath(userConfigHome(m_environment.lookup())));
}

QCoro::Task<> SystemdUserService::start() {
    const QStringList arguments{QString("--user"), QString("start"),
                                QString::fromStdString(agentServiceUnitName())};
    co_await m_runner.run(QString("systemctl"), arguments);
}

std::unique_ptr<UserServiceManager> makeUserServiceManager(CommandRunner& runner,
                                                           const Environment& environment) {
#ifdef Q_OS_MACOS
    return std::make_unique<LaunchdUserService>(runner, environment);
#else
    // Every system other than macOS gets the systemd service, chosen at compile time.
    return std::make_unique<SystemdUserService>(runner, environment);
#endif
}

} // namespace vesko
