#pragma once

#include "temp_dir.h"
#include "vesko_core/json.h"

#include <QProcess>
#include <memory>

namespace vesko::testing {

// The built reference agent serving a fresh data directory, for tests that drive screens against the
// real contract. Its simulated browsers are whatever `setBrowsers` last wrote to browsers.json.
class ReferenceAgent {
public:
    // `program` is the agent's executable (the test target's VESKO_AGENT_BINARY).
    explicit ReferenceAgent(const QString& program);
    ~ReferenceAgent();

    ReferenceAgent(const ReferenceAgent&) = delete;
    ReferenceAgent& operator=(const ReferenceAgent&) = delete;

    // Starts the agent and waits until its socket answers; false (with the agent's log on standard
    // error) when it does not within a few seconds.
    bool start();
    AgentPaths paths() const { return m_dir.paths(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Replaces browsers.json: {"browsers": browsers}. The agent notices the change by itself.
    void setBrowsers(const Json& browsers) const;
    // The simulated browsers as the agent last wrote or was given them.
    Json browsers() const;

private:
    QString m_program;
    TempDataDir m_dir;
    std::unique_ptr<QProcess> m_process;
};

} // namespace vesko::testing
