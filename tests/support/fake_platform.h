#pragma once

#include "vesko_desktop/platform/asset_bundle.h"
#include "vesko_desktop/platform/command_runner.h"
#include "vesko_desktop/platform/environment.h"
#include "vesko_desktop/platform/system_appearance.h"

#include <QMap>
#include <functional>
#include <vector>

namespace vesko::testing {

class FakeEnvironment final : public Environment {
public:
    QMap<QString, QString> variables;
    std::optional<QString> value(const QString& name) const override;
};

// The desktop's appearance as the test sets it; `setDark` announces a change.
class FakeSystemAppearance final : public SystemAppearance {
public:
    bool dark = false;
    bool followed = false;
    bool prefersDark() const override { return dark; }
    void follow() override { followed = true; }
    void setDark(bool value) {
        dark = value;
        emit changed();
    }
};

class FakeAssetBundle final : public AssetBundle {
public:
    QMap<QString, QByteArray> assets;
    std::unique_ptr<QIODevice> open(const QString& name) const override;
};

// Records every command. By default a command succeeds with no output; `onRun` and `onStartDetached`
// let a test answer or act (for example really start the reference agent).
class FakeCommandRunner final : public CommandRunner {
public:
    struct Command {
        QString program;
        QStringList arguments;
        bool detached = false;
        bool operator==(const Command&) const = default;
    };

    std::vector<Command> commands;
    // Installed programs by name, with their paths.
    QMap<QString, QString> programs;
    std::function<CommandResult(const Command&)> onRun;
    std::function<void(const Command&)> onStartDetached;

    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override;
    void startDetached(const QString& program, const QStringList& arguments) override;
    std::optional<QString> findProgram(const QString& name) const override;

    // The commands as "program arg arg", for readable assertions.
    QStringList commandLines() const;
};

} // namespace vesko::testing
