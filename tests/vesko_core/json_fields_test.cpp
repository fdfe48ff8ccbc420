/*
 * Runs the same checks of the field readers against two JSON representations, so that both give
 * the same answers. Document parses a text and owns what it parsed, and the typed tests read
 * fields through its value(). Lenient readers treat a wrong type as absent, while strict ones
 * throw a TypeError that names the key.
 */
#include "vesko_core/json_fields.h"
#include "vesko_core/parsed_json.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace vesko {
namespace {

// Every rule is read from both representations: nlohmann's values and simdjson's elements.
template <typename Value>
struct Document;

template <>
struct Document<Json> {
    explicit Document(const char* text)
        : json(Json::parse(text)) {}
    const Json& value() const { return json; }
    Json json;
};

// The element refers to memory of the parsed document, so ParsedJson is kept as a member and must
// live as long as the element is used.
template <>
struct Document<json::Element> {
    explicit Document(const char* text)
        : parsed(ParsedJson::parse(text)) {}
    const json::Element& value() const { return parsed.value(); }
    ParsedJson parsed;
};

template <typename Value>
class JsonFieldsTest : public ::testing::Test {};

// Lenient text as either representation gives it: a pointer into a Json value, or a view.
std::optional<std::string> shown(const std::string* text) {
    // A null pointer stands for absent text; copying it into an optional lets both overloads be
    // compared with the same literals.
    return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}
std::optional<std::string> shown(std::optional<std::string_view> text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

using Representations = ::testing::Types<Json, json::Element>;
// Each TYPED_TEST below is compiled and run once per listed type, which it sees as TypeParam.
TYPED_TEST_SUITE(JsonFieldsTest, Representations);

TYPED_TEST(JsonFieldsTest, LenientNumbersAreTruncatedAndSaturatedAndAnythingElseIsAbsent) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Fractions are cut toward zero, so -2.9 gives -2, not -3. 18446744073709551615 still fits an
    // unsigned 64-bit integer and the next number does not, so the two take different parsing
    // paths to the same maximum. In the last row the later 2.5 replaces the 1 and is then cut to
    // 2.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {R"({"n": 42})", 42},
        {R"({"n": -7})", -7},
        {R"({"n": 2.9})", 2},
        {R"({"n": -2.9})", -2},
        {R"({"n": 1e300})", max},
        {R"({"n": -1e300})", min},
        {R"({"n": 18446744073709551615})", max},
        {R"({"n": 18446744073709551616})", max},
        {R"({"n": -9223372036854775809})", min},
        {R"({"n": "42"})", std::nullopt},
        {R"({"n": true})", std::nullopt},
        {R"({"n": null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"n": 1, "n": 2.5})", 2},
    };
    for (const auto& [text, expected] : cases) {
        const Document<TypeParam> document(text);
        EXPECT_EQ(lenientNumber(document.value(), "n"), expected) << text;
    }
}

TYPED_TEST(JsonFieldsTest, FlagsAndTextReadOnlyTheirOwnType) {
    const Document<TypeParam> document(
        R"({"yes": true, "no": false, "one": 1, "text": "a", "list": ["a"], "twice": "a", "twice": "b"})");
    const auto& object = document.value();
    // The two checks are not opposites: a missing key is not false, and the number 1 is not true.
    EXPECT_TRUE(isTrue(object, "yes"));
    EXPECT_FALSE(isTrue(object, "no"));
    EXPECT_TRUE(isFalse(object, "no"));
    EXPECT_FALSE(isTrue(object, "one"));
    EXPECT_FALSE(isFalse(object, "missing"));
    EXPECT_EQ(shown(lenientText(object, "text")), "a");
    // A list holding a single text is not unwrapped.
    EXPECT_EQ(shown(lenientText(object, "list")), std::nullopt);
    EXPECT_EQ(shown(lenientText(object, "missing")), std::nullopt);
    // A repeated key reads as its last occurrence, as nlohmann's parser keeps it.
    EXPECT_EQ(shown(lenientText(object, "twice")), "b");
}

TYPED_TEST(JsonFieldsTest, StrictReadsNameTheKeyOfAWrongType) {
    const Document<TypeParam> document(
        R"({"text": "a", "flag": true, "int": 5, "fraction": 5.0, "big": 9223372036854775808, "none": null})");
    const auto& object = document.value();
    EXPECT_EQ(optionalText(object, "text"), "a");
    // Null counts as absent for an optional read, but the required read below throws on it.
    EXPECT_EQ(optionalText(object, "none"), std::nullopt);
    EXPECT_EQ(optionalBool(object, "flag"), true);
    EXPECT_EQ(optionalInteger(object, "int"), 5);
    EXPECT_EQ(optionalInteger(object, "missing"), std::nullopt);
    // Each read is wrapped in a function so that it runs, and throws, only inside the try block.
    // 5.0 is refused although it is whole, and 9223372036854775808, one above the 64-bit maximum,
    // is refused where the lenient reader would saturate.
    const std::pair<std::function<void()>, std::string> failures[] = {
        {[&] { requiredText(object, "none"); }, "none"},
        {[&] { optionalText(object, "int"); }, "int"},
        {[&] { optionalBool(object, "text"); }, "text"},
        {[&] { optionalInteger(object, "fraction"); }, "fraction"},
        {[&] { optionalInteger(object, "big"); }, "big"},
        {[&] { requireObject(*member(object, "int"), "int"); }, "int"},
    };
    for (const auto& [read, key] : failures) {
        try {
            read();
            // Catches a read that returns normally, which would otherwise pass silently.
            ADD_FAILURE() << key << " was read";
        } catch (const TypeError& error) {
            EXPECT_EQ(error.key(), key);
        }
    }
}

} // namespace
} // namespace vesko
