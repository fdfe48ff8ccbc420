#include "asset_bundle.h"

#include <QDir>
#include <QFile>

namespace vesko {

AppAssetBundle::AppAssetBundle(QString programDirectory)
    : m_programDirectory(std::move(programDirectory)) {}

std::optional<QByteArray> AppAssetBundle::load(const QString& name) const {
    // Asset names come from the app itself; refuse anything that would climb out of the bundle.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split('/').contains(QStringLiteral(".."))) {
        return std::nullopt;
    }
    // An installed program keeps its agent asset in its private directory beside the library.
    const QDir program(m_programDirectory);
    for (const QString& path :
         {program.filePath(name), QDir::cleanPath(program.filePath(QStringLiteral("../lib/vesko/") + name)),
          QStringLiteral(":/") + name}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll();
        }
    }
    return std::nullopt;
}

QString agentAssetName() {
#ifdef Q_OS_MACOS
    return QStringLiteral("assets/agent/vesko-agent-macos-x64");
#else
    return QStringLiteral("assets/agent/vesko-agent-linux-x64");
#endif
}

} // namespace vesko
