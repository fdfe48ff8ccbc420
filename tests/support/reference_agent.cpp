#include "reference_agent.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSaveFile>
#include <QDeadlineTimer>
#include <QThread>

namespace vesko::testing {

ReferenceAgent::ReferenceAgent(const QString& program)
    : m_program(program) {}

ReferenceAgent::~ReferenceAgent() {
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

bool ReferenceAgent::start() {
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("VESKO_DATA_DIR"), m_dir.path());
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(m_program, {QStringLiteral("serve")});
    if (!m_process->waitForStarted(3000)) {
        return false;
    }
    const QString socket = QString::fromStdString(paths().socket());
    const QDeadlineTimer limit(5000);
    while (!limit.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(socket);
        if (probe.waitForConnected(100)) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void ReferenceAgent::setBrowsers(const Json& browsers) const {
    QSaveFile file(m_dir.filePath(QStringLiteral("browsers.json")));
    file.open(QIODevice::WriteOnly);
    Json document = Json::object();
    document["browsers"] = browsers;
    const std::string text = document.dump();
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.commit();
}

Json ReferenceAgent::browsers() const {
    QFile file(m_dir.filePath(QStringLiteral("browsers.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return Json::array();
    }
    const Json document = Json::parse(file.readAll().toStdString(), nullptr, false);
    return document.is_object() && document.contains("browsers") ? document["browsers"] : Json::array();
}

} // namespace vesko::testing
