/*
 * Turns each Qt message into one line with time and level and appends it to the log file.
 * installLog stores the path and the echo flag in globals before it registers writeLine, which
 * reads both at every message.
 */
#include "agent_log.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>

namespace vesko::agent {

namespace {

constexpr qint64 maximumLogBytes = 1024 * 1024;

QString g_logPath;
bool g_echo = false;

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "error";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

void writeLine(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + " [" +
                            levelName(type) + "] " + message.toUtf8() + "\n";
    if (g_echo) {
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);
    }
    QFile file(g_logPath);
    // The size is looked at before writing, so the line that passes the limit still lands in the
    // old file and the next message moves it away.
    if (file.exists() && file.size() > maximumLogBytes) {
        // QFile::rename does not replace an existing file, so the previous ".1" has to go first.
        QFile::remove(g_logPath + ".1");
        QFile::rename(g_logPath, g_logPath + ".1");
    }
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        file.write(line);
    }
}

} // namespace

void installLog(const QString& path, bool echo) {
    g_logPath = path;
    g_echo = echo;
    qInstallMessageHandler(writeLine);
}

} // namespace vesko::agent
