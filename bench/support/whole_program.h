#pragma once

// What the whole-program benchmarks share: the session they start vesko with and how they print a ratio.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>

namespace vesko::bench {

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
