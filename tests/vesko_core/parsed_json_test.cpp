#include "vesko_core/json_access.h"
#include "vesko_core/parsed_json.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace vesko {
namespace {

// `inner` inside `depth` arrays.
std::string nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<std::size_t>(depth), '[') + inner +
           std::string(static_cast<std::size_t>(depth), ']');
}

// simdjson's parse accepts exactly what nlohmann's does, and gives the same value.
TEST(ParsedJsonTest, AcceptsAndReadsWhatNlohmannDoes) {
    const std::string texts[] = {
        R"({"a": [1, -2, 3.5, "x", true, null], "b": {}})",
        "-0",
        "1e2",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775809",
        R"({"big": [123456789012345678901234567890]})",
        "\xEF\xBB\xBF{}",
        R"({"a": 1, "b": 2, "a": 3})",
        R"("\ud83d\ude00")",
        " {} ",
        nested(maxJsonDepth),
        nested(maxJsonDepth, "1"),
        R"({"a":)" + nested(maxJsonDepth - 2, R"({"b":1})") + "}",
        // Refused by both:
        "",
        "1e400",
        R"("\ud800")",
        "\"\xC3\x28\"",
        "\"a\x01\"",
        "[1,]",
        "{} x",
        "\xEF\xBB\xBF",
        nested(maxJsonDepth + 1),
        nested(maxJsonDepth + 1, "1"),
        R"({"a":)" + nested(maxJsonDepth - 1, "{}") + "}",
    };
    for (const std::string& text : texts) {
        std::optional<Json> expected;
        try {
            expected = parseJson(text);
        } catch (const JsonError&) {
        }
        std::optional<Json> parsed;
        try {
            parsed = ParsedJson::parse(text).toJson();
        } catch (const JsonError&) {
        }
        const std::string shown = text.substr(0, 40);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << shown;
        if (expected) {
            EXPECT_EQ(parsed->dump(), expected->dump()) << shown;
        }
    }
}

// Two documents hold the same value when they are written alike, whatever the spacing; any difference
// in a value, a key, a kind of number, a length or the order of members counts.
TEST(ParsedJsonTest, SameAsComparesEveryValueInItsPlace) {
    const std::string base = R"({"a": [1, -2, 3.5, "x", true, null], "b": {"c": 18446744073709551615}})";
    EXPECT_TRUE(ParsedJson::parse(base).sameAs(ParsedJson::parse(base)));
    EXPECT_TRUE(ParsedJson::parse(base).sameAs(
        ParsedJson::parse(R"({ "a" : [1,-2,3.5,"x",true,null] , "b":{"c":18446744073709551615} })")));
    const std::string others[] = {
        R"({"a": [1, -2, 3.5, "x", true, null], "b": {"c": 18446744073709551614}})",
        R"({"a": [1, -2, 3.5, "y", true, null], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", false, null], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", true, 0], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.0, "x", true, null], "b": {"c": 18446744073709551615}})",
        R"({"a": [1.0, -2, 3.5, "x", true, null], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", true], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", true, null, 1], "b": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", true, null], "d": {"c": 18446744073709551615}})",
        R"({"a": [1, -2, 3.5, "x", true, null], "b": {"c": 18446744073709551615}, "e": 1})",
        R"({"b": {"c": 18446744073709551615}, "a": [1, -2, 3.5, "x", true, null]})",
    };
    for (const std::string& other : others) {
        EXPECT_FALSE(ParsedJson::parse(base).sameAs(ParsedJson::parse(other))) << other;
        EXPECT_FALSE(ParsedJson::parse(other).sameAs(ParsedJson::parse(base))) << other;
    }
}

TEST(ParsedJsonTest, RefusesWhatFollowsANulByte) {
    // nlohmann's parser takes a NUL byte for the end of the text and ignores the rest; a frame carries
    // one JSON value and nothing else, so simdjson's refusal stands.
    const std::string text("{\"a\":1}\0x", 9);
    EXPECT_EQ(parseJson(text), Json({{"a", 1}}));
    EXPECT_THROW(ParsedJson::parse(text), JsonError);
}

TEST(ParsedJsonTest, ValuesShareTheirDocument) {
    const ParsedJson document = ParsedJson::parse(R"({"result": {"a": [1]}})");
    ParsedJson result = document.sharing(*json::member(document.value(), "result"));
    EXPECT_TRUE(result.isObject());
    EXPECT_EQ(result.toJson(), Json({{"a", {1}}}));
    EXPECT_TRUE(ParsedJson().toJson().is_null());
}

// Documents still alive, on this thread or made on another and released here, keep their own values
// while the thread's parser goes on to other texts.
TEST(ParsedJsonTest, LaterParsesNeverChangeALiveDocument) {
    std::optional<ParsedJson> first = ParsedJson::parse(R"({"name":"first","n":[1,2,3]})");
    const ParsedJson second = ParsedJson::parse(R"({"name":"second"})");
    first.reset();
    const ParsedJson third = ParsedJson::parse(R"({"name":"third","n":[4]})");
    EXPECT_EQ(second.toJson(), Json({{"name", "second"}}));
    EXPECT_EQ(third.toJson(), Json({{"name", "third"}, {"n", {4}}}));

    std::optional<ParsedJson> madeElsewhere;
    std::thread([&] { madeElsewhere = ParsedJson::parse(R"({"name":"thread"})"); }).join();
    EXPECT_EQ(madeElsewhere->toJson(), Json({{"name", "thread"}}));
    madeElsewhere.reset();
    EXPECT_EQ(ParsedJson::parse(R"([true])").toJson(), Json({true}));
    EXPECT_EQ(second.toJson(), Json({{"name", "second"}}));
}

} // namespace
} // namespace vesko
