/*
 * Creates the directory directly under the system's temporary path.
 */
#include "temp_dir.h"

#include <QDir>

namespace vesko::testing {

TempDataDir::TempDataDir()
    : m_dir(QDir::tempPath() + "/vesko-XXXXXX") {}

} // namespace vesko::testing
