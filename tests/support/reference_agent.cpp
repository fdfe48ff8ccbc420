/*
 * Runs the agent program as a child process on a data directory, either a temporary one owned by
 * the object or one the caller supplies. `start` launches it and probes its local socket; `kill`,
 * `isRunning` and `waitForExit` act on the process of the latest start. `setBrowsers` and
 * `browsers` go through `browsers.json` in that directory, so they need no running process.
 */
#include "reference_agent.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSaveFile>
#include <QThread>

namespace vesko::testing {

ReferenceAgent::ReferenceAgent(QString program)
    : m_program(std::move(program))
    , m_ownDir(std::in_place) {
    m_dataDir = m_ownDir->path();
    m_home = m_ownDir->filePath(QStringLiteral("home"));
    QDir().mkpath(m_home);
}

ReferenceAgent::ReferenceAgent(QString program, QString dataDir, QString home)
    : m_program(std::move(program))
    , m_dataDir(std::move(dataDir))
    , m_home(std::move(home)) {}

ReferenceAgent::~ReferenceAgent() {
    // Ends the process while the members still exist, so the agent is not running when an owned
    // directory is destroyed.
    kill();
}

bool ReferenceAgent::start() {
    // A fresh QProcess for each start allows a restart on the same data after `kill`. Replacing
    // the old object also ends a process that is still running.
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("VESKO_DATA_DIR"), m_dataDir);
    // No desktop notification of the agent reaches the machine's own session bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_home + QStringLiteral("/no-bus"));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(m_program, {QStringLiteral("serve"), QStringLiteral("--simulated-browsers")});
    if (!m_process->waitForStarted(5000)) {
        return false;
    }
    ++m_starts;
    const QString socket = QString::fromStdString(paths().socket());
    // A started process may not be listening yet, so the socket is tried up to 100 times, each
    // with at most 50 ms of waiting and a 20 ms pause: about 7 seconds at worst.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(50)) {
            return true;
        }
        QThread::msleep(20);
    }
    qWarning("the reference agent did not answer");
    return false;
}

void ReferenceAgent::kill() {
    if (isRunning()) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool ReferenceAgent::isRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool ReferenceAgent::waitForExit(int timeoutMs) {
    return !isRunning() || m_process->waitForFinished(timeoutMs);
}

QString ReferenceAgent::filePath(const QString& name) const {
    return QDir(m_dataDir).filePath(name);
}

void ReferenceAgent::setBrowsers(const Json& browsers) const {
    // QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old
    // list or the new one, not half of one.
    QSaveFile file(filePath(QStringLiteral("browsers.json")));
    file.open(QIODevice::WriteOnly);
    Json document = Json::object();
    document["browsers"] = browsers;
    const std::string text = document.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.commit();
}

Json ReferenceAgent::browsers() const {
    QFile file(filePath(QStringLiteral("browsers.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return Json::array();
    }
    // Parsing without exceptions turns broken text into a discarded value. That is not an object,
    // so the caller gets an empty array, as for a missing file.
    const Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
    return document.is_object() && document.contains("browsers") ? document["browsers"] : Json::array();
}

} // namespace vesko::testing
