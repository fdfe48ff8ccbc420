/*
 * Checks that parseJson takes strict JSON only and that whatever it accepts dumps back in an exact
 * form. Each case pairs a text with its expected dump, or with no dump when JsonError must be
 * thrown, and one parameterised test runs them all. Small helpers build texts of a chosen depth,
 * so that cases can sit right at maxJsonDepth and one level past it.
 */
#include "vesko_core/json.h"

#include <gtest/gtest.h>
#include <optional>

namespace vesko {
namespace {

struct ParseCase {
    std::string name;
    std::string text;
    std::optional<std::string> dump; // nullopt: the text must be refused
};

// GoogleTest finds this by argument-dependent lookup when it reports a failing parameter; without
// it the report would show the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseJsonTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseJsonTest, ParsesStrictly) {
    const auto& c = GetParam();
    if (c.dump) {
        // The dumped text is compared rather than the value, because nlohmann treats 3 and 3.0 as
        // equal and a lost fraction would go unnoticed.
        EXPECT_EQ(parseJson(c.text).dump(), *c.dump);
    } else {
        EXPECT_THROW(parseJson(c.text), JsonError);
    }
}

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

// nestedObjects(2) gives {"a":{"a":1}}. The innermost value is a plain number and adds no level,
// so the depth is exactly the count of objects.
std::string nestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += R"({"a":)";
    }
    return text + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

// `text` as a string inside `depth` arrays inside an object, with the string beside each array too.
std::string inStrings(int depth, const std::string& text) {
    const std::string string = "\"" + text + "\"";
    std::string opened;
    std::string closed;
    // With depth 2 and text x the result is {"a":["x",["x","x"]]}. The outer object is a level of
    // its own, so maxJsonDepth - 1 arrays reach the limit and maxJsonDepth arrays pass it by one.
    for (int i = 0; i < depth; ++i) {
        opened += "[" + string + ",";
        closed += "]";
    }
    return R"({"a":)" + opened + string + closed + "}";
}

// The NUL case gives the length 4 explicitly, since a std::string built from the bare literal
// would stop before the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonTest,
    ::testing::Values(
        ParseCase{"KeyOrderIsKept", R"({"b":1,"a":{"d":null,"c":[true,false]}})",
                  R"({"b":1,"a":{"d":null,"c":[true,false]}})"},
        ParseCase{"IntegersStayDistinctFromFractions", "[3,3.0,-7]", "[3,3.0,-7]"},
        ParseCase{"RepeatedKeyKeepsPlaceTakesLastValue", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        ParseCase{"DeepestAllowedArrays", nested(maxJsonDepth), nested(maxJsonDepth)},
        ParseCase{"DeepestAllowedObjects", nestedObjects(maxJsonDepth), nestedObjects(maxJsonDepth)},
        ParseCase{"ArraysTooDeep", nested(maxJsonDepth + 1), std::nullopt},
        ParseCase{"ObjectsTooDeep", nestedObjects(maxJsonDepth + 1), std::nullopt},
        ParseCase{"VeryDeepValueBeforeAMember", R"({"a":)" + nested(100'000) + R"(,"b":1})", std::nullopt},
        // Brackets inside strings, escaped quotes and escaped backslashes do not nest.
        ParseCase{"BracketsInStringsDoNotNest", inStrings(maxJsonDepth - 1, std::string(600, '[')),
                  inStrings(maxJsonDepth - 1, std::string(600, '['))},
        ParseCase{"EscapedQuoteStaysInTheString", inStrings(maxJsonDepth - 1, R"(\"[[[[)"),
                  inStrings(maxJsonDepth - 1, R"(\"[[[[)")},
        ParseCase{"ClosingBracketsInStringsDoNotUnnest", inStrings(maxJsonDepth, std::string(600, ']')),
                  std::nullopt},
        ParseCase{"TooDeepAfterAnEscapedBackslash", inStrings(maxJsonDepth, R"(\\)"), std::nullopt},
        // nlohmann's parser ends the text at a NUL byte; what follows is not parsed, however deep.
        ParseCase{"DeepTextAfterANul", std::string("[1]\0", 4) + nested(maxJsonDepth + 1), "[1]"},
        ParseCase{"BeyondADouble", "1.8e308", std::nullopt},
        ParseCase{"IntegerBeyondADouble", std::string(310, '9'), std::nullopt},
        ParseCase{"Empty", "", std::nullopt}, ParseCase{"TwoValues", "1 2", std::nullopt},
        ParseCase{"TrailingComma", "[1,]", std::nullopt}, ParseCase{"Comment", "[1] // x", std::nullopt},
        ParseCase{"LoneSurrogate", R"("\ud83d")", std::nullopt},
        ParseCase{"StrayContinuationByte", "\"\x80\"", std::nullopt},
        ParseCase{"OverlongSlash", "\"\xc0\xaf\"", std::nullopt},
        ParseCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", std::nullopt},
        ParseCase{"InvalidByteInKey", "{\"\xff\":1}", std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace vesko
