#pragma once

#include "vesko_core/paths.h"

#include <QString>
#include <QTemporaryDir>

namespace vesko::testing {

// A fresh data directory for one test, removed afterwards. Kept short so that socket paths fit.
class TempDataDir {
public:
    TempDataDir();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    AgentPaths paths() const { return AgentPaths{m_dir.path().toStdString()}; }

private:
    QTemporaryDir m_dir;
};

} // namespace vesko::testing
