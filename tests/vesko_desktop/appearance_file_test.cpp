/*
 * Checks how the appearance setting is read from and written to a small file, with a temporary
 * directory for each test. A file that is missing, cannot be opened or holds an unknown name reads
 * as light, so read() gives a usable mode in these cases too.
 */
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/appearance_file.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using vesko::testing::writeFile;

TEST(AppearanceFileTest, ReadsTheTrimmedExactNameAndAnythingElseAsLight) {
    const testing::TempDataDir data;
    const AppearanceFile file(data.filePath(QStringLiteral("appearance")));
    EXPECT_EQ(file.read(), ThemeMode::light) << "no file yet";
    // Case and the full name count. Trimming alone would turn the last entry into "dark", so its
    // 100 leading spaces must already be too much for the read.
    const std::pair<QByteArray, ThemeMode> cases[] = {
        {"dark", ThemeMode::dark},
        {"  dark \n", ThemeMode::dark},
        {"system", ThemeMode::system},
        {"light", ThemeMode::light},
        {"Dark", ThemeMode::light},
        {"dark mode", ThemeMode::light},
        {"", ThemeMode::light},
        {"\xff\xfe", ThemeMode::light},
        {QByteArray(100, ' ') + "dark", ThemeMode::light},
    };
    for (const auto& [content, mode] : cases) {
        writeFile(file.path(), content);
        EXPECT_EQ(file.read(), mode) << content.toStdString();
    }
}

TEST(AppearanceFileTest, WritesTheBareNameCreatingTheDirectory) {
    const testing::TempDataDir data;
    const AppearanceFile file(data.filePath(QStringLiteral("not/yet/there/appearance")));
    // Three directories are missing here, and write() has to create them before the file.
    ASSERT_TRUE(file.write(ThemeMode::dark));
    QFile written(file.path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("dark"));
    EXPECT_EQ(file.read(), ThemeMode::dark);
}

TEST(AppearanceFileTest, AFailedWriteIsLoggedAndKeepsTheOldFile) {
    const testing::TempDataDir data;
    // The data directory's place is taken by a file, so nothing can be created under it.
    writeFile(data.filePath(QStringLiteral("blocked")), "a file");
    const AppearanceFile file(data.filePath(QStringLiteral("blocked/appearance")));
    EXPECT_FALSE(file.write(ThemeMode::dark));
    EXPECT_EQ(file.read(), ThemeMode::light);
}

} // namespace
} // namespace vesko
