/*
 * Checks where the bundle looks for an asset and which names it turns down, using directory trees
 * made under a temporary root. The program's directory is usr/bin there, and load() gives the
 * bytes or nullopt.
 */
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/platform/asset_bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using vesko::testing::writeFile;

TEST(AssetBundleTest, LooksBesideTheProgramThenInTheInstalledPrivateDirectory) {
    const testing::TempDataDir root;
    const QString agent = QStringLiteral("assets/agent/vesko-agent-linux-x64");
    const AppAssetBundle bundle(root.filePath(QStringLiteral("usr/bin")));
    EXPECT_EQ(bundle.load(agent), std::nullopt);

    // Seen from usr/bin, the installed place is ../lib/vesko, with the asset's full name below it.
    writeFile(root.filePath(QStringLiteral("usr/lib/vesko/") + agent), "installed");
    EXPECT_EQ(bundle.load(agent), QByteArray("installed"));

    // Both copies exist now and the one beside the program wins. The same bundle object finds it,
    // so an earlier answer must not be kept.
    writeFile(root.filePath(QStringLiteral("usr/bin/") + agent), "build tree");
    EXPECT_EQ(bundle.load(agent), QByteArray("build tree"));
}

TEST(AssetBundleTest, RefusesNamesThatLeaveTheBundle) {
    const testing::TempDataDir root;
    writeFile(root.filePath(QStringLiteral("secret")), "secret");
    const AppAssetBundle bundle(root.filePath(QStringLiteral("usr/bin")));
    for (const QString& name :
         {QStringLiteral("../../secret"), root.filePath(QStringLiteral("secret")), QString()}) {
        EXPECT_EQ(bundle.load(name), std::nullopt) << name.toStdString();
    }
}

} // namespace
} // namespace vesko
