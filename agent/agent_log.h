#pragma once

#include <QString>

namespace vesko::agent {

// Sends Qt's log lines to `path` (appended, one timestamped line each) and, when `echo` is set, to standard
// error as well. The file is started anew as "{path}.1" once it passes a megabyte.
void installLog(const QString& path, bool echo);

} // namespace vesko::agent
