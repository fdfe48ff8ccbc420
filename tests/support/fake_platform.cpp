/*
 * Replaces platform services with plain maps, a command list and callbacks that a test fills and
 * reads directly. Lookups report a missing name as absent, which differs from an entry that is
 * present but has no content.
 */
#include "fake_platform.h"

#include <QBuffer>

namespace vesko::testing {

std::optional<QString> FakeEnvironment::value(const QString& name) const {
    const auto found = variables.find(name);
    if (found == variables.end()) {
        return std::nullopt;
    }
    return *found;
}

std::unique_ptr<QIODevice> FakeAssetBundle::open(const QString& name) const {
    const auto found = assets.find(name);
    if (found == assets.end()) {
        return nullptr;
    }
    auto buffer = std::make_unique<QBuffer>();
    // The data goes in before the open, since QBuffer ignores `setData` once it is open.
    buffer->setData(*found);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QCoro::Task<CommandResult> FakeCommandRunner::run(QString program, QStringList arguments) {
    commands.push_back({program, arguments, false});
    // The command is recorded before `onRun` sees it, and nothing is awaited on the way to the
    // result.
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
        // Arguments are joined without quotes, so the single argument `x y` reads the same as `x`
        // and `y`; compare `commands` where that matters.
        lines.append((QStringList{command.program} + command.arguments).join(' '));
    }
    return lines;
}

} // namespace vesko::testing
