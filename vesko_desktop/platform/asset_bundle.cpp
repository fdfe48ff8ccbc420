/*
 * Finds an asset by name in a fixed order of places and reads it whole. load and loadPixmap build
 * on the virtual open, so a subclass decides only where the bytes come from. Failure comes back as
 * an empty result: a null device, nullopt or a null pixmap.
 */
#include "asset_bundle.h"

#include <QDir>
#include <QFile>

namespace vesko {

std::optional<QByteArray> AssetBundle::load(const QString& name) const {
    const std::unique_ptr<QIODevice> asset = open(name);
    return asset ? readWhole(*asset) : std::nullopt;
}

QPixmap AssetBundle::loadPixmap(const QString& name) const {
    QPixmap pixmap;
    if (const auto bytes = load(name)) {
        pixmap.loadFromData(*bytes);
    }
    return pixmap;
}

std::optional<QByteArray> AssetBundle::readWhole(QIODevice& asset) {
    if (!asset.seek(0)) {
        return std::nullopt;
    }
    QByteArray bytes = asset.readAll();
    // readAll has no way to report an error, so comparing sizes is what tells a cut-off read from
    // a whole one.
    if (bytes.size() != asset.size()) {
        return std::nullopt;
    }
    return bytes;
}

AppAssetBundle::AppAssetBundle(QString programDirectory)
    : m_programDirectory(std::move(programDirectory)) {}

std::unique_ptr<QIODevice> AppAssetBundle::open(const QString& name) const {
    // Asset names come from the app itself; refuse anything that would climb out of the bundle.
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split('/').contains(QStringLiteral(".."))) {
        return nullptr;
    }
    // An installed program keeps its agent asset in its private directory beside the library.
    const QDir program(m_programDirectory);
    // The first path that opens wins, so a file on disk hides a resource of the same name. For the
    // program directory "/opt/x/bin" and the name "a", the order is "/opt/x/bin/a",
    // "/opt/x/lib/vesko/a", ":/a".
    for (const QString& path :
         {program.filePath(name), QDir::cleanPath(program.filePath(QStringLiteral("../lib/vesko/") + name)),
          QStringLiteral(":/") + name}) {
        auto file = std::make_unique<QFile>(path);
        if (file->open(QIODevice::ReadOnly)) {
            return file;
        }
    }
    return nullptr;
}

QString agentAssetName() {
#ifdef Q_OS_MACOS
    return QStringLiteral("assets/agent/vesko-agent-macos-x64");
#else
    return QStringLiteral("assets/agent/vesko-agent-linux-x64");
#endif
}

QString nativeHostAssetName() {
#ifdef Q_OS_MACOS
    return QString();
#else
    return QStringLiteral("vesko-native-host");
#endif
}

} // namespace vesko
