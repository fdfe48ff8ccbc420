#pragma once

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QtDebug>
#include <memory>

namespace vesko::testing {

// The built reference agent serving a data directory of its own, started and killed by the test.
class ReferenceAgent {
public:
    ReferenceAgent(QString dataDir, QString home)
        : m_dataDir(std::move(dataDir))
        , m_home(std::move(home)) {}

    ~ReferenceAgent() { kill(); }

    // Starts "serve" and waits until the socket answers.
    bool start() {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("VESKO_DATA_DIR"), m_dataDir);
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral(VESKO_AGENT_BINARY), {QStringLiteral("serve")});
        if (!m_process->waitForStarted(5000)) {
            return false;
        }
        ++m_starts;
        // Blocking waits only: this runs inside the app's connection attempt.
        for (int i = 0; i < 100; ++i) {
            QLocalSocket probe;
            probe.connectToServer(m_dataDir + QStringLiteral("/agent.sock"));
            if (probe.waitForConnected(50)) {
                return true;
            }
            QThread::msleep(20);
        }
        qWarning("the reference agent did not answer");
        return false;
    }

    void kill() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // True once the process has ended by itself.
    bool waitForExit(int timeoutMs = 5000) {
        return !m_process || m_process->state() == QProcess::NotRunning ||
               m_process->waitForFinished(timeoutMs);
    }
    int starts() const { return m_starts; }

private:
    QString m_dataDir;
    QString m_home;
    std::unique_ptr<QProcess> m_process;
    int m_starts = 0;
};

} // namespace vesko::testing
