#include "extension/json_value.h"

#include <gtest/gtest.h>
#include <limits>

namespace vesko {
namespace {

struct ParseCase {
    std::string name;
    std::string text;
    std::optional<std::string> dump; // nullopt: the text must be refused
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JsonParseTest, ParsesStrictlyAndWritesCompactly) {
    const auto& c = GetParam();
    if (c.dump) {
        EXPECT_EQ(JsonValue::parse(c.text).dump(), *c.dump);
    } else {
        EXPECT_THROW(JsonValue::parse(c.text), JsonError);
    }
}

std::string nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParseTest,
    ::testing::Values(
        ParseCase{"KeyOrderIsKept", R"({"b":1,"a":{"d":null,"c":[true,false]}})",
                  R"({"b":1,"a":{"d":null,"c":[true,false]}})"},
        ParseCase{"WhitespaceIsDropped", " \t\r\n{ \"a\" : [ 1 , \"x\" ] , \"b\" : { } }\n",
                  R"({"a":[1,"x"],"b":{}})"},
        ParseCase{"NumbersKeepTheirText", "[0,-0,1.50,-2.5e-3,1E+2,123456789012345678901234567890]",
                  "[0,-0,1.50,-2.5e-3,1E+2,123456789012345678901234567890]"},
        ParseCase{"EscapesAreDecodedAndWrittenMinimally",
                  R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\ud83d\ude00\u001f")",
                  R"("\"\\/\b\f\n\r\tAé€😀\u001f")"},
        ParseCase{"RawUtf8IsKept", "\"é€😀\"", "\"é€😀\""},
        ParseCase{"NulEscapeIsKept", R"("a\u0000b")", R"("a\u0000b")"},
        ParseCase{"RepeatedKeyKeepsPlaceTakesLastValue", R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
        ParseCase{
            "RepeatedKeyInLargeObject",
            R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":"x","k17":17,"k16":"y"})",
            R"({"k0":0,"k1":1,"k2":2,"k3":"x","k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":"y","k17":17})"},
        ParseCase{"DeepestAllowed", nested(JsonValue::maxDepth), nested(JsonValue::maxDepth)},
        ParseCase{"TooDeep", nested(JsonValue::maxDepth + 1), std::nullopt},
        ParseCase{"LargestDouble", "[1.7976931348623157e308,-1e-999999999999]",
                  "[1.7976931348623157e308,-1e-999999999999]"},
        // Other JSON readers, the agent's among them, refuse numbers no double can hold.
        ParseCase{"BeyondADouble", "1.8e308", std::nullopt},
        ParseCase{"FarBeyondADouble", "[-1e999999999999999999999]", std::nullopt},
        ParseCase{"IntegerBeyondADouble", std::string(310, '9'), std::nullopt},
        ParseCase{"Empty", "", std::nullopt}, ParseCase{"OnlyWhitespace", "  ", std::nullopt},
        ParseCase{"UnclosedObject", R"({"a":1)", std::nullopt},
        ParseCase{"TrailingCommaInArray", "[1,]", std::nullopt},
        ParseCase{"TrailingCommaInObject", R"({"a":1,})", std::nullopt},
        ParseCase{"KeyNotAString", "{1:2}", std::nullopt},
        ParseCase{"MissingColon", R"({"a" 1})", std::nullopt},
        ParseCase{"TextAfterTheValue", "[1] x", std::nullopt}, ParseCase{"TwoValues", "1 2", std::nullopt},
        ParseCase{"LeadingZero", "01", std::nullopt}, ParseCase{"LeadingPlus", "+1", std::nullopt},
        ParseCase{"BareFraction", ".5", std::nullopt}, ParseCase{"NoFractionDigits", "1.", std::nullopt},
        ParseCase{"NoExponentDigits", "1e+", std::nullopt}, ParseCase{"LoneMinus", "-", std::nullopt},
        ParseCase{"NotANumber", "NaN", std::nullopt}, ParseCase{"Infinity", "[Infinity]", std::nullopt},
        ParseCase{"CutLiteral", "tru", std::nullopt}, ParseCase{"SingleQuotes", "'a'", std::nullopt},
        ParseCase{"UnterminatedString", "\"abc", std::nullopt},
        ParseCase{"RawControlCharacter", "\"a\tb\"", std::nullopt},
        ParseCase{"UnknownEscape", R"("\x41")", std::nullopt},
        ParseCase{"ShortUnicodeEscape", R"("\u12")", std::nullopt},
        ParseCase{"LoneHighSurrogate", R"("\ud83d")", std::nullopt},
        ParseCase{"HighSurrogateWithoutLow", R"("\ud83d\u0041")", std::nullopt},
        ParseCase{"LoneLowSurrogate", R"("\ude00")", std::nullopt},
        ParseCase{"StrayContinuationByte", "\"\x80\"", std::nullopt},
        ParseCase{"OverlongSlash", "\"\xc0\xaf\"", std::nullopt},
        ParseCase{"OverlongThreeBytes", "\"\xe0\x80\xaf\"", std::nullopt},
        ParseCase{"EncodedSurrogate", "\"\xed\xa0\x80\"", std::nullopt},
        ParseCase{"AboveUnicode", "\"\xf4\x90\x80\x80\"", std::nullopt},
        ParseCase{"CutSequence", "\"\xe2\x82\"", std::nullopt},
        ParseCase{"InvalidByteInKey", "{\"\xff\":1}", std::nullopt}),
    [](const auto& info) { return info.param.name; });

struct IntegerCase {
    std::string name;
    std::string text;
    std::optional<std::int64_t> value;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(JsonIntegerTest, CutsOffTheFraction) {
    const auto& c = GetParam();
    EXPECT_EQ(JsonValue::parse(c.text).toInt64(), c.value);
}

constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonIntegerTest,
    ::testing::Values(IntegerCase{"Integer", "42", 42}, IntegerCase{"NegativeZero", "-0", 0},
                      IntegerCase{"Fraction", "3.99", 3}, IntegerCase{"NegativeFraction", "-3.99", -3},
                      IntegerCase{"BelowOne", "-0.5", 0},
                      // A double would round this up to 3.
                      IntegerCase{"NinesBeyondDoublePrecision", "2.99999999999999999999", 2},
                      IntegerCase{"Exponent", "1E2", 100},
                      IntegerCase{"ExponentIntoTheFraction", "1.5e1", 15},
                      IntegerCase{"NegativeExponent", "25e-1", 2}, IntegerCase{"Tiny", "1e-400", 0},
                      IntegerCase{"Largest", "9223372036854775807", int64Max},
                      IntegerCase{"Smallest", "-9223372036854775808", int64Min},
                      IntegerCase{"LargestAsFraction", "9223372036854775807.9", int64Max},
                      IntegerCase{"JustTooLarge", "9223372036854775808", std::nullopt},
                      IntegerCase{"JustTooSmall", "-9223372036854775809", std::nullopt},
                      IntegerCase{"FarTooLarge", "1e300", std::nullopt},
                      IntegerCase{"ManyLeadingZerosInFraction", "0.000000000000000000000000000001e30", 1},
                      IntegerCase{"NumberAsText", R"("3")", std::nullopt},
                      IntegerCase{"Boolean", "true", std::nullopt},
                      IntegerCase{"Null", "null", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(JsonValueTest, IntegersStayDistinctFromFractions) {
    EXPECT_TRUE(JsonValue::parse("3").isInteger());
    EXPECT_FALSE(JsonValue::parse("3.0").isInteger());
    EXPECT_FALSE(JsonValue::parse("3e0").isInteger());
    EXPECT_EQ(JsonValue(3.0).dump(), "3.0");
    EXPECT_EQ(JsonValue(std::int64_t{-7}).dump(), "-7");
    EXPECT_EQ(JsonValue(0.25).dump(), "0.25");
}

TEST(JsonValueTest, RefusesWhatJsonCannotHold) {
    EXPECT_THROW(JsonValue(std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(JsonValue(std::numeric_limits<double>::quiet_NaN()), JsonError);
    JsonValue object = JsonValue::object();
    object.set(std::string("\xc3"), 1);
    EXPECT_THROW((void)object.dump(), JsonError);
}

TEST(JsonValueTest, SetReplacesInPlaceOrAppends) {
    JsonValue object = JsonValue::parse(R"({"a":1,"b":2})");
    object.set("a", "x");
    object.set("c", JsonValue::array());
    EXPECT_EQ(object.dump(), R"({"a":"x","b":2,"c":[]})");
    EXPECT_EQ(object.find("b")->text(), "2");
    EXPECT_EQ(object.find("z"), nullptr);
    EXPECT_EQ(JsonValue::parse("[1]").find("a"), nullptr);
}

} // namespace
} // namespace vesko
