/*
 * Saves real files in a temporary directory and reads back their content and permission bits.
 * saveFileAtomically() returns nullopt on success and otherwise the reason as text, which the
 * failure tests compare word for word.
 */
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/platform/save_file.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko {
namespace {

using testing::readFile;
using testing::writeFile;

// The mask drops the file type and leaves the permission bits. If stat fails, the test is marked
// failed but goes on, and the zeroed struct gives mode 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 0777;
}

TEST(SaveFileTest, CreatesTheFoldersAndGivesTheFileItsMode) {
    const testing::TempDataDir data;
    for (const mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        // The mode is printed in octal, so 0600 gives not/yet/600 and each mode has a file of its
        // own. The first round has to create the folders; the second finds them there.
        const QString path = data.filePath(QStringLiteral("not/yet/%1").arg(mode, 0, 8));
        EXPECT_EQ(saveFileAtomically(path, "first", mode), std::nullopt);
        // The second save replaces an existing file, which must take the new content and still end
        // up with the mode.
        EXPECT_EQ(saveFileAtomically(path, "second", mode), std::nullopt);
        EXPECT_EQ(readFile(path), "second");
        EXPECT_EQ(modeOf(path), mode);
    }
}

TEST(SaveFileTest, SaysWhyItFailedAndKeepsWhatWasThere) {
    const testing::TempDataDir data;
    // The folder's place is taken by a file, so nothing can be made under it.
    writeFile(data.filePath(QStringLiteral("blocked")), "a file");
    EXPECT_EQ(saveFileAtomically(data.filePath(QStringLiteral("blocked/file")), "new", 0600),
              QStringLiteral("cannot create the directory %1").arg(data.filePath(QStringLiteral("blocked"))));
    EXPECT_EQ(readFile(data.filePath(QStringLiteral("blocked"))), "a file");

    writeFile(data.filePath(QStringLiteral("target")), "old");
    // A link in the file's place is refused instead of followed, so its target keeps the old
    // content.
    ASSERT_TRUE(QFile::link(data.filePath(QStringLiteral("target")), data.filePath(QStringLiteral("link"))));
    EXPECT_EQ(saveFileAtomically(data.filePath(QStringLiteral("link")), "new", 0600),
              QStringLiteral("a symbolic link is in the file's place"));
    EXPECT_EQ(readFile(data.filePath(QStringLiteral("target"))), "old");
}

} // namespace
} // namespace vesko
