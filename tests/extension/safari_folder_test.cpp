#include "extension/safari_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace vesko {
namespace {

// Each test case runs in its own process, so changing the environment here touches no other test.
TEST(SafariFolderTest, HomeComesFromTheUserDatabaseNotTheEnvironment) {
    ::setenv("HOME", "/nonexistent/elsewhere", 1);
    ::setenv("VESKO_DATA_DIR", "/nonexistent/data", 1);
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);

    const auto home = userHomeDirectory();
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(*home, std::filesystem::path(entry->pw_dir));
    EXPECT_EQ(safariFolder(*home).string(),
              std::string(entry->pw_dir) + "/Library/Application Support/Vesko/safari");
}

} // namespace
} // namespace vesko
