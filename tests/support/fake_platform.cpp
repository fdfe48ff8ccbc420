#include "fake_platform.h"

namespace vesko::testing {

std::optional<QString> FakeEnvironment::value(const QString& name) const {
    const auto found = variables.find(name);
    if (found == variables.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<QByteArray> FakeAssetBundle::load(const QString& name) const {
    const auto found = assets.find(name);
    if (found == assets.end()) {
        return std::nullopt;
    }
    return *found;
}

QCoro::Task<CommandResult> FakeCommandRunner::run(QString program, QStringList arguments) {
    commands.push_back({program, arguments, false});
    co_return onRun ? onRun(commands.back()) : CommandResult{};
}

void FakeCommandRunner::startDetached(const QString& program, const QStringList& arguments) {
    commands.push_back({program, arguments, true});
    if (onStartDetached) {
        onStartDetached(commands.back());
    }
}

std::optional<QString> FakeCommandRunner::findProgram(const QString& name) const {
    const auto found = programs.find(name);
    if (found == programs.end()) {
        return std::nullopt;
    }
    return *found;
}

QStringList FakeCommandRunner::commandLines() const {
    QStringList lines;
    for (const auto& command : commands) {
        lines.append((QStringList{command.program} + command.arguments).join(' '));
    }
    return lines;
}

} // namespace vesko::testing
