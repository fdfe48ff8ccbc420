#pragma once

#include "command_runner.h"
#include "environment.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace vesko {

// The agent's per-user service as the system's service manager knows it: a launchd agent on macOS, a
// systemd user unit on Linux. The agent's "install" command writes the definition.
class UserServiceManager {
public:
    virtual ~UserServiceManager() = default;

    // Where the service's definition lives.
    virtual QString definitionPath() const = 0;

    // True when the definition exists, so that the service can be started by name.
    bool isDefined() const;

    // Starts the defined service; runs the system's commands to completion, without examining their
    // exit codes.
    virtual QCoro::Task<> start() = 0;
};

class LaunchdUserService final : public UserServiceManager {
public:
    LaunchdUserService(CommandRunner& runner, const Environment& environment);
    QString definitionPath() const override;
    QCoro::Task<> start() override;

private:
    CommandRunner& m_runner;
    const Environment& m_environment;
};

class SystemdUserService final : public UserServiceManager {
public:
    SystemdUserService(CommandRunner& runner, const Environment& environment);
    QString definitionPath() const override;
    QCoro::Task<> start() override;

private:
    CommandRunner& m_runner;
    const Environment& m_environment;
};

// The service manager of the platform the app runs on.
std::unique_ptr<UserServiceManager> makeUserServiceManager(CommandRunner& runner,
                                                           const Environment& environment);

} // namespace vesko
