#include "command_runner.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <qcoro/qcoroprocess.h>

namespace vesko {

namespace {

std::string describe(const QString& program, const QString& reason) {
    return QStringLiteral("Could not run %1: %2").arg(program, reason).toStdString();
}

} // namespace

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Waiting for the start itself takes only as long as the exec: a program that cannot be started is
    // reported at once, where awaiting the started signal would wait out its 30-second limit.
    process->start();
    if (!process->waitForStarted(-1)) {
        throw CommandError(describe(program, process->errorString()));
    }
    co_await qCoro(*process).waitForFinished(-1);
    // For a program ended by a signal, Qt gives the signal's number as the exit code.
    const int exitCode =
        process->exitStatus() == QProcess::CrashExit ? 128 + process->exitCode() : process->exitCode();
    co_return CommandResult{exitCode, process->readAllStandardOutput()};
}

void ProcessCommandRunner::startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        throw CommandError(describe(program, process.errorString()));
    }
}

std::optional<QString> ProcessCommandRunner::findProgram(const QString& name) const {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace vesko
