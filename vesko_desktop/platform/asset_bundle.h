#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QPixmap>
#include <QString>
#include <memory>
#include <optional>

namespace vesko {

// The app's assets. The agent is a file installed beside the program; policies, icons and images are
// compiled-in Qt resources.
class AssetBundle {
public:
    virtual ~AssetBundle() = default;

    // The asset, such as "assets/agent/vesko-agent-linux-x64", open for reading; none when the build
    // lacks it.
    virtual std::unique_ptr<QIODevice> open(const QString& name) const = 0;

    // The asset's bytes; nullopt when the build lacks it or it cannot be read.
    std::optional<QByteArray> load(const QString& name) const;
    // The asset decoded as a picture; a null pixmap when the build lacks it or it is no picture.
    QPixmap loadPixmap(const QString& name) const;

    // All the bytes of an open asset, from its start; nullopt when they cannot be read whole.
    static std::optional<QByteArray> readWhole(QIODevice& asset);
};

// Files under the program's directory first (a build tree), then under the installed private directory
// "../lib/vesko" beside it (an installed package), then the Qt resources (":/" + name).
class AppAssetBundle final : public AssetBundle {
public:
    explicit AppAssetBundle(QString programDirectory);
    std::unique_ptr<QIODevice> open(const QString& name) const override;

private:
    QString m_programDirectory;
};

// The agent asset's name for the platform the app runs on.
QString agentAssetName();

// The native-messaging host's asset: beside the program in a build tree, in the private directory of an
// installed package. Empty, which names no asset, where there is no host (macOS).
QString nativeHostAssetName();

} // namespace vesko
