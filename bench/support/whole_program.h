#pragma once

// What the whole-program benchmarks share: how they start a program and wait for its lines, the session
// and the browsers they start vesko with, and how they print a ratio.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace vesko::bench {

struct Program {
    QString path;
    QProcessEnvironment environment;
    QStringList arguments = {};
};

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts the program and waits for each of `lines` on its output, in that order, 30 s at the most: the
// milliseconds from the start to each, or none. Other lines (a timer's, say) may come in between.
inline std::optional<std::vector<double>> startAndWaitFor(QProcess& process, const Program& program,
                                                          const std::vector<QByteArray>& lines) {
    constexpr qint64 limitMs = 30000;
    process.setProcessEnvironment(program.environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program.path, program.arguments);
    if (!process.waitForStarted(10000)) {
        return std::nullopt;
    }
    std::vector<double> times;
    QByteArray output;
    for (const QByteArray& line : lines) {
        while (!output.contains(line + '\n')) {
            const int left = static_cast<int>(limitMs - clock.elapsed());
            if (left <= 0 || (!process.waitForReadyRead(left) && process.state() == QProcess::NotRunning)) {
                return std::nullopt;
            }
            output += process.readAllStandardOutput();
        }
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

inline void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The agent that vesko starts watches the user's real browsers, and closes a guarded one that runs without
// the extension. Pointed at a root of its own, where a copy of sleep stands for Falkon (a browser without
// the extension, so neither counted down nor closed), it sees only what the benchmark starts. Returns the
// stand-in browser's path, or none when it could not be placed.
inline std::optional<QString> watchOnlyAStandInBrowser(const QString& root,
                                                       QProcessEnvironment& environment) {
    const QString browser = root + QStringLiteral("/usr/bin/falkon");
    if (!QDir().mkpath(root + QStringLiteral("/usr/bin")) ||
        !QFile::copy(QStringLiteral("/bin/sleep"), browser)) {
        return std::nullopt;
    }
    environment.insert(QStringLiteral("VESKO_BROWSER_ROOT"), root);
    environment.remove(QStringLiteral("VESKO_SIMULATED_BROWSERS"));
    return browser;
}

// A signed-in session that stays fresh for a day, so that the app restores it without the network and
// idles on the shell.
inline bool writeSession(const QString& dataDir) {
    QDir().mkpath(dataDir);
    QFile file(dataDir + QStringLiteral("/auth_session.json"));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const qint64 expiresAt = QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000;
    file.write(QStringLiteral(R"({"uid":"bench","email":"bench@vesko.test","displayName":null,)"
                              R"("idToken":"bench-id","refreshToken":"bench-refresh","expiresAt":%1})")
                   .arg(expiresAt)
                   .toUtf8());
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// "ratio <name> <value>" on standard output like the other benchmarks, and what it means on standard error.
inline void printRatio(const char* name, double value, const char* meaning) {
    std::printf("ratio %s %.3f\n", name, value);
    std::fprintf(stderr, "  %s: %s\n", name, meaning);
    std::fflush(stdout);
}

} // namespace vesko::bench
