#include "fuzz/parse_comparison.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace vesko {
namespace {

// The state-document fuzz target's corpus, read by the app's parse and by nlohmann's rules: every text
// is accepted by both or refused by both, and reads the same.
TEST(StateDocumentCorpusTest, TheAppParsesEveryTextAsNlohmannDoes) {
    int texts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VESKO_STATE_DOCUMENT_CORPUS)) {
        std::ifstream file(entry.path(), std::ios::binary);
        ASSERT_TRUE(file) << entry.path();
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(compareParses(text).difference, "") << entry.path();
        ++texts;
    }
    EXPECT_GT(texts, 0);
}

} // namespace
} // namespace vesko
