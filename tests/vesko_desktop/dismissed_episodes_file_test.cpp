#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "vesko_desktop/dismissed_episodes_file.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vesko {
namespace {

using vesko::testing::readFile;
using vesko::testing::writeFile;

TEST(DismissedEpisodesFileTest, WritesTheListCreatingTheDirectoryAndReadsItBack) {
    const testing::TempDataDir data;
    const QString path = data.filePath(QStringLiteral("not/yet/dismissed_prompts.json"));
    const DismissedEpisodesFile file(path);
    EXPECT_TRUE(file.read().empty()) << "no file yet";
    const std::set<QString> episodes{QStringLiteral("chrome/1700000050000"), QStringLiteral("edge/remind")};
    ASSERT_TRUE(file.write(episodes));
    EXPECT_EQ(readFile(path), R"(["chrome/1700000050000","edge/remind"])");
    EXPECT_EQ(file.read(), episodes);
    ASSERT_TRUE(file.write({}));
    EXPECT_TRUE(file.read().empty());
}

TEST(DismissedEpisodesFileTest, ReadsOnlyTheTextsOfAList) {
    const testing::TempDataDir data;
    const DismissedEpisodesFile file(data.filePath(QStringLiteral("dismissed_prompts.json")));
    const std::pair<QByteArray, std::set<QString>> cases[] = {
        {R"(["chrome/5", 7, null, {"a": 1}, "edge/remind"])", {"chrome/5", "edge/remind"}},
        {R"({"chrome/5": true})", {}},
        {R"("chrome/5")", {}},
        {R"(["chrome/5")", {}},
        {"", {}},
        {"[\"\xff\"]", {}},
        {"[\"chrome/5\"]" + QByteArray(70 * 1024, ' '), {}},
    };
    for (const auto& [content, episodes] : cases) {
        writeFile(data.filePath(QStringLiteral("dismissed_prompts.json")), content);
        EXPECT_EQ(file.read(), episodes) << content.left(40).toStdString();
    }
}

} // namespace
} // namespace vesko
