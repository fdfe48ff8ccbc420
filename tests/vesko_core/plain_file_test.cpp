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

} // namespace
} // namespace vesko
