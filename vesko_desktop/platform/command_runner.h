#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace vesko {

struct CommandResult {
    int exitCode = 0;
    QByteArray standardOutput;
};

// A program that could not be started at all.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs outside programs: to completion, or detached so that they outlive the app.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs the program to completion. Fails with CommandError when it cannot be started; a program ended
    // by a signal reports 128 plus the signal's number as its exit code, as a shell does.
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments) = 0;

    // Starts the program on its own. Fails with CommandError when it cannot be started.
    virtual void startDetached(const QString& program, const QStringList& arguments) = 0;

    // The full path of the named program on the search path; nullopt when it is not installed.
    virtual std::optional<QString> findProgram(const QString& name) const = 0;
};

class ProcessCommandRunner final : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;
    void startDetached(const QString& program, const QStringList& arguments) override;
    std::optional<QString> findProgram(const QString& name) const override;
};

} // namespace vesko
