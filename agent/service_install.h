#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vesko::agent {

struct CommandResult {
    bool started = false; // false when the program could not be run at all
    int exitCode = -1;
    QString output; // standard output and error, merged
};

// Runs a program to completion. The real one starts a process; tests record the calls.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult run(const QString& program, const QStringList& arguments) = 0;
};

class ProcessCommandRunner : public CommandRunner {
public:
    CommandResult run(const QString& program, const QStringList& arguments) override;
};

// Where and how "install" registers the agent as its per-user service.
struct InstallTarget {
    bool macos = false;
    QString home;
    // The user's systemd configuration base: XDG_CONFIG_HOME, or {home}/.config.
    QString configHome;
    QString executable;
    // Set when VESKO_DATA_DIR moves the data directory; the service is told the same.
    std::optional<QString> dataDirOverride;
    QString userId; // for launchctl's gui/{uid} domain
};

QString systemdUnit(const InstallTarget& target);
QString launchAgentPlist(const InstallTarget& target);

// Writes the unit or property list and starts the service. Returns the failure to report, or none.
std::optional<QString> installService(const InstallTarget& target, CommandRunner& runner);

} // namespace vesko::agent
