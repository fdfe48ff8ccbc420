/*
 * Registers the agent as a service of the current user, with launchd on macOS and with systemd
 * otherwise. installService() checks the paths, builds the property list or unit as a string,
 * writes it, and then runs the commands that load and start it. The file has to be written first,
 * because those commands make the service manager read it. Commands go through a CommandRunner,
 * and a failed step comes back as a sentence to show, which ends the installation.
 */
#include "service_install.h"

#include "agent_files.h"
#include "vesko_core/service_definition.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vesko::agent {

namespace {

// Applies to the start and to the run separately, so one command can take about a minute before it
// is given up.
constexpr int commandTimeoutMs = 30'000;

// systemd reads the executable path as one quoted word: backslashes and quotes are escaped, and % is
// doubled so that it is not taken as a specifier.
QString systemdQuoted(QString text) {
    // Backslashes go first: done after the quotes, they would double the backslash just added for
    // a quote. a"b has to become a\"b, not a\\"b.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString xmlEscaped(const QString& text) {
    // The entities this produces for angle brackets, ampersands and double quotes are defined in
    // XML too, so a folder named A&B is written A&amp;B.
    return text.toHtmlEscaped();
}

std::optional<QString> runStep(CommandRunner& runner, const QString& program, const QStringList& arguments) {
    const CommandResult result = runner.run(program, arguments);
    const QString line = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    // A program that never started has no exit code or output to report. A timeout counts as
    // started and reads "failed with exit code -1: timed out".
    if (!result.started) {
        return QStringLiteral("Could not run %1.").arg(line);
    }
    if (result.exitCode != 0) {
        return QStringLiteral("%1 failed with exit code %2: %3")
            .arg(line)
            .arg(result.exitCode)
            .arg(result.output.trimmed());
    }
    return std::nullopt;
}

} // namespace

CommandResult ProcessCommandRunner::run(const QString& program, const QStringList& arguments) {
    QProcess process;
    // Has to be set before the start, so that error text lands in the same output that runStep()
    // reports.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted(commandTimeoutMs)) {
        return result;
    }
    result.started = true;
    if (!process.waitForFinished(commandTimeoutMs)) {
        // After kill() the second wait lets the process end before the QProcess is destroyed.
        // `exitCode` keeps its initial -1, so the caller sees a failure.
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("timed out");
        return result;
    }
    // exitCode() means something only after a normal exit; a crash is reported as -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

QString systemdUnit(const InstallTarget& target) {
    QString unit = QStringLiteral("[Unit]\n"
                                  "Description=Vesko blocking agent\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=simple\n");
    unit += QStringLiteral("ExecStart=%1 serve\n").arg(systemdQuoted(target.executable));
    if (target.dataDirOverride) {
        // The quotes enclose the whole assignment, so a directory with a space stays one value:
        // "VESKO_DATA_DIR=/home/a b".
        unit += QStringLiteral("Environment=%1\n")
                    .arg(systemdQuoted(QStringLiteral("VESKO_DATA_DIR=") + *target.dataDirOverride));
    }
    // A crash or a non-zero exit brings the agent back after two seconds, while a clean exit
    // leaves it stopped. "enable" needs the [Install] section to know which target pulls the unit
    // in.
    unit += QStringLiteral("Restart=on-failure\n"
                           "RestartSec=2\n"
                           "\n"
                           "[Install]\n"
                           "WantedBy=default.target\n");
    return unit;
}

QString launchAgentPlist(const InstallTarget& target) {
    QString plist = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                   "<plist version=\"1.0\">\n"
                                   "<dict>\n"
                                   "  <key>Label</key>\n");
    // This has to be the label that installService() puts into the service name, or bootout and
    // kickstart would address another service.
    plist += QStringLiteral("  <string>%1</string>\n").arg(QString::fromUtf8(agentServiceLabel));
    plist += QStringLiteral("  <key>ProgramArguments</key>\n"
                            "  <array>\n");
    // The path and "serve" are separate array entries, so a space in the path needs no quoting.
    plist += QStringLiteral("    <string>%1</string>\n").arg(xmlEscaped(target.executable));
    plist += QStringLiteral("    <string>serve</string>\n"
                            "  </array>\n");
    if (target.dataDirOverride) {
        plist += QStringLiteral("  <key>EnvironmentVariables</key>\n"
                                "  <dict>\n"
                                "    <key>VESKO_DATA_DIR</key>\n"
                                "    <string>%1</string>\n"
                                "  </dict>\n")
                     .arg(xmlEscaped(*target.dataDirOverride));
    }
    // SuccessfulExit set to false is the counterpart of Restart=on-failure in the unit: launchd
    // starts the agent again unless it exited with 0.
    plist += QStringLiteral("  <key>RunAtLoad</key>\n"
                            "  <true/>\n"
                            "  <key>KeepAlive</key>\n"
                            "  <dict>\n"
                            "    <key>SuccessfulExit</key>\n"
                            "    <false/>\n"
                            "  </dict>\n"
                            "  <key>ProcessType</key>\n"
                            "  <string>Background</string>\n"
                            "</dict>\n"
                            "</plist>\n");
    return plist;
}

std::optional<QString> installService(const InstallTarget& target, CommandRunner& runner) {
    // A line break in a path would start a new line of the unit or a new word of a command.
    for (const QString& value : {target.executable, target.dataDirOverride.value_or(QString())}) {
        // A missing override arrives here as an empty string and passes.
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            return QStringLiteral("Can't register a service for a path with a line break: %1")
                .arg(value.trimmed());
        }
    }
    const QString path =
        QString::fromStdString(target.macos ? launchAgentPlistPath(target.home.toStdString())
                                            : systemdUnitPath(target.configHome.toStdString()));
    const QString content = target.macos ? launchAgentPlist(target) : systemdUnit(target);
    // mkpath() also succeeds when the folder is already there, so installing again gets past this
    // point.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return QStringLiteral("Could not create %1.").arg(QFileInfo(path).absolutePath());
    }
    if (const auto error = writeOwnFile(path, content.toUtf8().toStdString())) {
        return QStringLiteral("Could not write %1: %2").arg(path, QString::fromStdString(*error));
    }

    const QString unit = QString::fromStdString(agentServiceUnitName());
    const QString label = QString::fromUtf8(agentServiceLabel);
    QList<std::pair<QString, QStringList>> steps;
    if (target.macos) {
        // User id 501 gives the domain gui/501 and the service gui/501/{label}. bootstrap takes
        // the domain and the file, bootout and kickstart the service.
        const QString domain = QStringLiteral("gui/") + target.userId;
        const QString service = domain + QLatin1Char('/') + label;
        // An earlier registration is taken down first; it is fine when there is none.
        runner.run(QStringLiteral("launchctl"), {QStringLiteral("bootout"), service});
        steps = {{QStringLiteral("launchctl"), {QStringLiteral("bootstrap"), domain, path}},
                 {QStringLiteral("launchctl"), {QStringLiteral("kickstart"), service}}};
    } else {
        // daemon-reload makes systemd read the file just written, enable covers later sessions,
        // and start runs the agent in this one.
        steps = {{QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("daemon-reload")}},
                 {QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("enable"), unit}},
                 {QStringLiteral("systemctl"), {QStringLiteral("--user"), QStringLiteral("start"), unit}}};
    }
    // Each step relies on the one before, so the first failure ends the loop; the file already
    // written stays.
    for (const auto& [program, arguments] : steps) {
        if (auto failure = runStep(runner, program, arguments)) {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace vesko::agent
