#pragma once

#include "temp_dir.h"
#include "vesko_core/json.h"

#include <QProcess>
#include <QString>
#include <memory>
#include <optional>

namespace vesko::testing {

// The built reference agent serving a data directory, for tests that drive screens against the real
// contract, with its simulated browsers: whatever `setBrowsers` last wrote to browsers.json.
class ReferenceAgent {
public:
    // `program` is the agent's executable (the test target's VESKO_AGENT_BINARY); the agent serves a
    // fresh temporary data directory with a home of its own inside.
    explicit ReferenceAgent(QString program);
    // The agent serves `dataDir`, with `home` as its HOME.
    ReferenceAgent(QString program, QString dataDir, QString home);
    ~ReferenceAgent();

    ReferenceAgent(const ReferenceAgent&) = delete;
    ReferenceAgent& operator=(const ReferenceAgent&) = delete;

    // Starts "serve" and waits until the socket answers; false when it does not within a few seconds.
    // It waits without running the event loop, so an app's connection attempt may call it.
    bool start();
    void kill();
    bool isRunning() const;
    // True once the process has ended by itself, or was never started.
    bool waitForExit(int timeoutMs = 5000);
    // How many times `start` started the process.
    int starts() const { return m_starts; }

    AgentPaths paths() const { return AgentPaths{m_dataDir.toStdString()}; }
    QString filePath(const QString& name) const;

    // Replaces browsers.json: {"browsers": browsers}. The agent notices the change by itself.
    void setBrowsers(const Json& browsers) const;
    // The simulated browsers as the agent last wrote or was given them.
    Json browsers() const;

private:
    QString m_program;
    std::optional<TempDataDir> m_ownDir;
    QString m_dataDir;
    QString m_home;
    std::unique_ptr<QProcess> m_process;
    int m_starts = 0;
};

} // namespace vesko::testing
