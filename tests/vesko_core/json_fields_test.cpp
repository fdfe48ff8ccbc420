#include "vesko_core/json_fields.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace vesko {
namespace {

TEST(LenientReadTest, NumbersAreTruncatedAndSaturatedAndAnythingElseIsAbsent) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {R"({"n": 42})", 42},
        {R"({"n": -7})", -7},
        {R"({"n": 2.9})", 2},
        {R"({"n": -2.9})", -2},
        {R"({"n": 1e300})", max},
        {R"({"n": -1e300})", min},
        {R"({"n": 18446744073709551615})", max},
        {R"({"n": "42"})", std::nullopt},
        {R"({"n": true})", std::nullopt},
        {R"({"n": null})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(lenientNumber(Json::parse(json), "n"), expected) << json;
    }
}

TEST(LenientReadTest, FlagsAndTextReadOnlyTheirOwnType) {
    const Json object = Json::parse(R"({"yes": true, "no": false, "one": 1, "text": "a", "list": ["a"]})");
    EXPECT_TRUE(isTrue(object, "yes"));
    EXPECT_FALSE(isTrue(object, "no"));
    EXPECT_TRUE(isFalse(object, "no"));
    EXPECT_FALSE(isTrue(object, "one"));
    EXPECT_FALSE(isFalse(object, "missing"));
    ASSERT_NE(lenientText(object, "text"), nullptr);
    EXPECT_EQ(*lenientText(object, "text"), "a");
    EXPECT_EQ(lenientText(object, "list"), nullptr);
    EXPECT_EQ(lenientText(object, "missing"), nullptr);
}

} // namespace
} // namespace vesko
