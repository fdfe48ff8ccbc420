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
    const bool started = co_await qCoro(*process).start();
    if (!started) {
        throw CommandError(describe(program, process->errorString()));
    }
    co_await qCoro(*process).waitForFinished(-1);
    if (process->exitStatus() == QProcess::CrashExit) {
        throw CommandError(describe(program, QStringLiteral("it crashed")));
    }
    co_return CommandResult{process->exitCode(), process->readAllStandardOutput()};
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
