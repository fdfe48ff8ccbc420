#include "tests/support/temp_dir.h"
#include "vesko_desktop/platform/small_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vesko {
namespace {

// What may be found at a path the app reads: only a regular file within the limit is read, and a FIFO
// (which a plain open would wait on for a writer) or a device is refused at once.
TEST(SmallFileTest, ReadsOnlyARegularFileWithinTheLimit) {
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
        std::variant<QByteArray, QString> expected;
    };
    const Case cases[] = {
        {write(QStringLiteral("exact"), "12345678"), QByteArray("12345678")},
        {write(QStringLiteral("empty"), ""), QByteArray()},
        {link, QByteArray("linked")},
        {write(QStringLiteral("large"), "123456789"), QStringLiteral("the file is too large")},
        {fifo, QStringLiteral("not a regular file")},
        {dir.filePath(QStringLiteral("directory")), QStringLiteral("not a regular file")},
        {QStringLiteral("/dev/zero"), QStringLiteral("not a regular file")},
        {dir.filePath(QStringLiteral("missing")), QStringLiteral("No such file or directory")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readSmallFile(c.path, 8), c.expected) << c.path.toStdString();
    }
}

} // namespace
} // namespace vesko
