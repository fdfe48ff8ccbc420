/*
 * Checks reading and replacing files on a real file system, inside a temporary directory made for
 * each test. Reads are tried on every kind of entry a path may lead to, with the exact bytes or
 * error text expected. Writes are judged by the content, the mode and the full directory listing
 * afterwards, so a stray temporary file would show up. The last test covers the clean-up of
 * temporary files left beside a target.
 */
#include "tests/support/temp_dir.h"
#include "vesko_core/plain_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko {
namespace {

// What may be found at a path that is read: only a regular file within the limit is read, and a FIFO
// (which a plain open would wait on for a writer) or a device is refused at once.
TEST(PlainFileTest, ReadsOnlyARegularFileWithinTheLimit) {
    const testing::TempDataDir dir;
    // Creates a file and returns its path, so that a case can make its file in place. The QFile is
    // closed when the lambda returns, which flushes the content before anything reads it. EXPECT
    // is used because ASSERT returns without a value and would not compile here.
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("directory")));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(write(QStringLiteral("target"), "linked"), link));

    struct Case {
        QString path;
        LinkPolicy links;
        std::optional<std::string> bytes;
        std::string error;
    };
    // The limit passed below is 8 bytes and is inclusive: "12345678" is read whole, while the nine
    // bytes of "123456789" are refused rather than cut short. An empty file is a success with
    // empty bytes, distinct from the nullopt of a failure.
    const Case cases[] = {
        {write(QStringLiteral("exact"), "12345678"), LinkPolicy::refuse, "12345678", ""},
        {write(QStringLiteral("empty"), ""), LinkPolicy::refuse, "", ""},
        {link, LinkPolicy::follow, "linked", ""},
        {link, LinkPolicy::refuse, std::nullopt, "a symbolic link"},
        {write(QStringLiteral("large"), "123456789"), LinkPolicy::follow, std::nullopt,
         "the file is too large"},
        {fifo, LinkPolicy::follow, std::nullopt, "not a regular file"},
        {dir.filePath(QStringLiteral("directory")), LinkPolicy::follow, std::nullopt, "not a regular file"},
        {QStringLiteral("/dev/zero"), LinkPolicy::follow, std::nullopt, "not a regular file"},
        {dir.filePath(QStringLiteral("missing")), LinkPolicy::follow, std::nullopt,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        const FileRead read = readPlainFile(QFile::encodeName(c.path).toStdString(), 8, c.links);
        EXPECT_EQ(read.bytes, c.bytes) << c.path.toStdString();
        EXPECT_EQ(read.error, c.error) << c.path.toStdString();
    }
}

// QDir::System adds entries such as FIFOs and dangling links, and sorting by name lets the tests
// compare whole lists.
QStringList entries(const testing::TempDataDir& dir) {
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(AtomicWriteTest, ReplacesTheFileWithItsModeAndLeavesNothingElse) {
    const testing::TempDataDir dir;
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("file"))).toStdString();
    // A umask that would open the file to everyone takes nothing from, and adds nothing to, the mode.
    const mode_t previous = ::umask(0);
    // The umask belongs to the whole process, so it is put back straight after this write. EXPECT
    // lets the test go on after a failure and reach that line.
    EXPECT_EQ(writeFileAtomically(path, "first", 0600), std::nullopt);
    ::umask(previous);
    EXPECT_EQ(writeFileAtomically(path, "second", 0600), std::nullopt);
    EXPECT_EQ(readPlainFile(path, 100, LinkPolicy::refuse).bytes, "second");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask 07777 drops the file type bits of st_mode and keeps the permissions together with
    // the set-id and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(entries(dir), QStringList{"file"});

    const std::string link = QFile::encodeName(dir.filePath(QStringLiteral("link"))).toStdString();
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(writeFileAtomically(link, "through the link", 0600), "a symbolic link is in the file's place");
    // Reading the target again shows that the refused write did not reach it through the link.
    EXPECT_EQ(readPlainFile(path, 100, LinkPolicy::refuse).bytes, "second");

    EXPECT_NE(writeFileAtomically(path + "-missing/file", "x", 0600), std::nullopt);
    EXPECT_EQ(entries(dir), (QStringList{"file", "link"}));
}

TEST(AtomicWriteTest, LeftoversOfTheFileAloneAreRemoved) {
    const testing::TempDataDir dir;
    // A leftover is the target's name, a dot and exactly six letters or digits. Ab12Zx and q1w2e3
    // fit; five or seven characters, a hyphen or another base name do not, and the file itself
    // stays.
    for (const char* name : {"file", "file.Ab12Zx", "file.q1w2e3", "file.Ab12Z", "file.Ab12Zx7",
                             "other.Ab12Zx", "file.Ab-2Zx"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // This name fits the pattern, but it is a directory and must survive, so the count stays at 2.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("file.Dir123")));
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("file"))).toStdString();
    EXPECT_EQ(removeWriteLeftovers(path), 2);
    EXPECT_EQ(entries(dir), (QStringList{"file", "file.Ab-2Zx", "file.Ab12Z", "file.Ab12Zx7", "file.Dir123",
                                         "other.Ab12Zx"}));
}

} // namespace
} // namespace vesko
