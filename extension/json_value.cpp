/*
 * Parses JSON text into JsonValue trees and writes them back. Parsing is a recursive descent that
 * moves one shared position through the text and throws JsonError at the first mistake; writing
 * walks the tree the same way, depth first. Numbers stay as their decimal text from end to end, so
 * parsing and dumping one changes no digit, and integers are worked out from that text without
 * passing through a double. An object is two parallel lists, keys and items, which must grow
 * together. The parser and the writer share one UTF-8 check, so malformed text is refused in both
 * directions.
 */
#include "json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace vesko {

namespace {

// Continuation bytes have 10 as their top two bits: 0xA9 is one, 0xC3 is not.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

// Length of the well-formed UTF-8 sequence that starts at `position`, or 0 when it is not one: overlong
// forms, encoded surrogates and code points above U+10FFFF are refused.
std::size_t utf8SequenceLength(std::string_view text, std::size_t position) {
    // Reads past the end give 0, which lies outside the range of a continuation byte, so a
    // sequence cut short by the end of the text fails the same checks as a malformed one.
    const auto byteAt = [&](std::size_t offset) -> unsigned char {
        return position + offset < text.size() ? static_cast<unsigned char>(text[position + offset]) : 0;
    };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80u) {
        // A zero lead is either a real NUL character, one byte long, or the end of the text, which
        // is no sequence.
        return position < text.size() ? 1 : 0;
    }
    // The range allowed for the second byte; four of the leads below narrow it.
    unsigned char secondLow = 0x80u;
    unsigned char secondHigh = 0xBFu;
    std::size_t length = 0;
    // 0xC0 and 0xC1 are left out because they could only encode code points below 0x80, which fit
    // in one byte.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3;
        if (lead == 0xE0u) {
            // After 0xE0 a smaller second byte would encode something below 0x800, an overlong
            // form.
            secondLow = 0xA0u;
        } else if (lead == 0xEDu) {
            // After 0xED a larger second byte would encode U+D800 to U+DFFF, the surrogates.
            secondHigh = 0x9Fu;
        }
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4;
        if (lead == 0xF0u) {
            // After 0xF0 a smaller second byte would encode something below 0x10000, again
            // overlong.
            secondLow = 0x90u;
        } else if (lead == 0xF4u) {
            // After 0xF4 a larger second byte would go past U+10FFFF.
            secondHigh = 0x8Fu;
        }
    } else {
        return 0;
    }
    const unsigned char second = byteAt(1);
    if (second < secondLow || second > secondHigh) {
        return 0;
    }
    for (std::size_t offset = 2; offset < length; ++offset) {
        if (!isContinuation(byteAt(offset))) {
            return 0;
        }
    }
    return length;
}

// Expects a code point of at most 0x10FFFF that is no surrogate, which parseEscape sees to;
// nothing is checked here. U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80u) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800u) {
        out.push_back(static_cast<char>(0xC0u | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else if (codePoint < 0x10000u) {
        out.push_back(static_cast<char>(0xE0u | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    } else {
        out.push_back(static_cast<char>(0xF0u | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 12) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | ((codePoint >> 6) & 0x3Fu)));
        out.push_back(static_cast<char>(0x80u | (codePoint & 0x3Fu)));
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the text quoted and escaped. Throws JsonError on malformed UTF-8, leaving `out` partly
// written, so a caller that catches the error must discard what it has.
void writeString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t position = 0;
    while (position < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte >= 0x80u) {
            const std::size_t length = utf8SequenceLength(text, position);
            if (length == 0) {
                throw JsonError("A string is not valid UTF-8");
            }
            out.append(text.substr(position, length));
            position += length;
            continue;
        }
        switch (byte) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (byte < 0x20u) {
                out.append("\\u00");
                out.push_back(hex[byte >> 4]);
                out.push_back(hex[byte & 0x0Fu]);
            } else {
                out.push_back(static_cast<char>(byte));
            }
        }
        ++position;
    }
    out.push_back('"');
}

// Appends compact JSON with no spaces or line breaks, calling itself once per level of nesting.
void writeValue(std::string& out, const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::null:
        out.append("null");
        break;
    case JsonValue::Type::boolean:
        out.append(value.asBool() ? "true" : "false");
        break;
    case JsonValue::Type::number:
        // The stored text is already a valid JSON number, so it needs neither formatting nor
        // escaping.
        out.append(value.text());
        break;
    case JsonValue::Type::string:
        writeString(out, value.text());
        break;
    case JsonValue::Type::array:
        out.push_back('[');
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            writeValue(out, value.items()[i]);
        }
        out.push_back(']');
        break;
    case JsonValue::Type::object:
        out.push_back('{');
        // Key i belongs to item i, and members come out in the order in which their keys were
        // first added.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) {
                out.push_back(',');
            }
            writeString(out, value.keys()[i]);
            out.push_back(':');
            writeValue(out, value.items()[i]);
        }
        out.push_back('}');
        break;
    }
}

// A JSON number's text as 0.d1d2d3... times ten to the power `point`, with no leading zero in `digits`.
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    // May be negative: "12.5" has digits "125" and point 2, "0.005" has digits "5" and point -2.
    std::int64_t point = 0;
};

// Expects text that already follows the JSON number grammar and reports no errors. "-1.20e3" gives
// negative, digits "120" and point 4: one integer digit plus the exponent 3. Trailing zeros are
// kept.
Decimal decompose(std::string_view text) {
    Decimal decimal;
    std::size_t position = 0;
    decimal.negative = position < text.size() && text[position] == '-';
    if (decimal.negative) {
        ++position;
    }
    std::string digits;
    while (position < text.size() && isDigit(text[position])) {
        digits.push_back(text[position++]);
    }
    // Taken before the fraction's digits are appended, so it counts the integer digits alone.
    std::int64_t point = static_cast<std::int64_t>(digits.size());
    if (position < text.size() && text[position] == '.') {
        ++position;
        while (position < text.size() && isDigit(text[position])) {
            digits.push_back(text[position++]);
        }
    }
    if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
        ++position;
        bool negativeExponent = false;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
            negativeExponent = text[position] == '-';
            ++position;
        }
        // Saturates: an exponent this large leaves either nothing or far too many digits.
        constexpr std::int64_t exponentCap = 1'000'000'000;
        std::int64_t exponent = 0;
        while (position < text.size() && isDigit(text[position])) {
            // Capping at each step keeps the next multiplication near 10^10, far from overflowing,
            // however many digits the exponent has.
            exponent = std::min(exponentCap, exponent * 10 + (text[position++] - '0'));
        }
        point += negativeExponent ? -exponent : exponent;
    }
    // For a number made of zeros alone the search finds nothing, and the minimum turns that into
    // the full length, leaving `digits` empty. Zero then gets point 0 whatever its exponent, so
    // that "0e999" is not taken for a huge number.
    const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    decimal.digits = digits.substr(first);
    decimal.point = decimal.digits.empty() ? 0 : point - static_cast<std::int64_t>(first);
    return decimal;
}

// False for numbers beyond the range of a double, which other JSON readers refuse: the agent must be able
// to read every message passed on to it.
bool fitsADouble(std::string_view text) {
    // Up to 308 integer digits and no exponent cannot reach the largest double.
    if (text.size() <= 308 && text.find_first_of("eE") == std::string_view::npos) {
        return true;
    }
    const Decimal decimal = decompose(text);
    // The value is below ten to the power `point`, so up to 308 it stays under the largest double,
    // about 1.8e308. Tiny numbers such as 1e-999 are accepted here too, without being converted.
    if (decimal.point <= 308) {
        return true;
    }
    // With point 310 or more the value is at least 1e309, which no double holds.
    if (decimal.point > 309) {
        return false;
    }
    // Only values from 1e308 up to 1e309 are left, and the largest double lies among them, so a
    // real conversion decides: 1e308 passes, 1.8e308 does not.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc();
}

// The integer part of a JSON number's text, worked out on its decimal digits.
std::optional<std::int64_t> truncatedInteger(std::string_view text) {
    const Decimal decimal = decompose(text);
    // Zero, or a magnitude below one: 0.99 has point 0 and -0.5 likewise gives 0.
    if (decimal.digits.empty() || decimal.point <= 0) {
        return 0;
    }
    // Twenty integer digits mean at least 10^19, beyond int64. Nineteen always fit the unsigned
    // sum below, so it cannot overflow.
    if (decimal.point > 19) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    // Takes exactly `point` digits. Missing ones count as zeros, so "12e3" gives 12000; those
    // after the point are dropped, so "12.9" gives 12.
    for (std::int64_t i = 0; i < decimal.point; ++i) {
        const auto index = static_cast<std::size_t>(i);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(
                                         index < decimal.digits.size() ? decimal.digits[index] - '0' : 0);
    }
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further than the positive. That lowest value is returned by
    // name, because its magnitude does not fit int64 and could not be negated there.
    if (decimal.negative) {
        if (magnitude > maxPositive + 1) {
            return std::nullopt;
        }
        return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                            : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(magnitude);
}

} // namespace

// Recursive descent over one text. Each parse method for a value starts with the position on the
// value's first character and leaves it just past the last one; the callers deal with the
// whitespace around it. There is no recovery: a mistake throws, and the unfinished value is
// dropped.
class JsonValueParser {
public:
    explicit JsonValueParser(std::string_view text)
        : m_text(text) {}

    JsonValue parseDocument() {
        skipWhitespace();
        JsonValue value = parseValue(0);
        skipWhitespace();
        // One text holds exactly one value: "1 2" fails at byte 2.
        if (m_position != m_text.size()) {
            fail("unexpected text after the value");
        }
        return value;
    }

private:
    // Reports the current position, counted from zero, so a method that has already moved past the
    // offending character steps back before calling this.
    [[noreturn]] void fail(std::string_view what) const {
        throw JsonError("Invalid JSON at byte " + std::to_string(m_position) + ": " + std::string(what));
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    // The '\0' at the end matches no JSON token, which lets callers compare without testing for
    // the end first. A NUL in the text looks the same, so code that must tell them apart asks
    // atEnd().
    char peek() const { return atEnd() ? '\0' : m_text[m_position]; }

    void skipWhitespace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++m_position;
        }
    }

    void expect(char c, std::string_view what) {
        if (atEnd() || peek() != c) {
            fail(what);
        }
        ++m_position;
    }

    // `depth` counts the arrays and objects around the value.
    JsonValue parseValue(std::size_t depth) {
        if (atEnd()) {
            fail("unexpected end of text");
        }
        const char c = peek();
        if (c == '{') {
            // The container about to be entered counts itself, so the outermost one has depth 1.
            return parseObject(depth + 1);
        }
        if (c == '[') {
            return parseArray(depth + 1);
        }
        if (c == '"') {
            return JsonValue(parseString());
        }
        if (c == '-' || isDigit(c)) {
            return parseNumber();
        }
        // Compares only the word's own length. In "truex" the word is accepted here and the x is
        // then refused by whoever reads what follows the value.
        if (m_text.substr(m_position, 4) == "true") {
            m_position += 4;
            return JsonValue(true);
        }
        if (m_text.substr(m_position, 5) == "false") {
            m_position += 5;
            return JsonValue(false);
        }
        if (m_text.substr(m_position, 4) == "null") {
            m_position += 4;
            return JsonValue();
        }
        fail("expected a value");
    }

    JsonValue parseArray(std::size_t depth) {
        // Checked before going deeper, which bounds the recursion and with it the stack that a
        // text of many opening brackets can use.
        if (depth > JsonValue::maxDepth) {
            fail("nested too deeply");
        }
        ++m_position;
        JsonValue array = JsonValue::array();
        skipWhitespace();
        // An empty array is recognised only here, before the first item. After a comma a value is
        // required, so "[1,]" fails.
        if (peek() == ']') {
            ++m_position;
            return array;
        }
        while (true) {
            skipWhitespace();
            array.m_items.push_back(parseValue(depth));
            skipWhitespace();
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            expect(']', "expected ',' or ']'");
            return array;
        }
    }

    // A repeated key keeps its first place but takes its last value: {"a":1,"b":2,"a":3} becomes a
    // 3, then b 2.
    JsonValue parseObject(std::size_t depth) {
        if (depth > JsonValue::maxDepth) {
            fail("nested too deeply");
        }
        ++m_position;
        JsonValue object = JsonValue::object();
        // Small objects find repeated keys by scanning; large ones through an index, so that a hostile
        // object with many keys stays linear.
        constexpr std::size_t scanLimit = 16;
        // Maps a key to its place in the object's lists; stays empty until the object holds
        // `scanLimit` different keys.
        std::unordered_map<std::string, std::size_t> index;
        skipWhitespace();
        if (peek() == '}') {
            ++m_position;
            return object;
        }
        while (true) {
            skipWhitespace();
            // Also refuses a closing brace after a comma, as in {"a":1,}.
            if (peek() != '"') {
                fail("expected a key");
            }
            std::string key = parseString();
            skipWhitespace();
            expect(':', "expected ':'");
            skipWhitespace();
            JsonValue value = parseValue(depth);

            auto& keys = object.m_keys;
            std::optional<std::size_t> existing;
            if (keys.size() < scanLimit) {
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    if (keys[i] == key) {
                        existing = i;
                        break;
                    }
                }
            } else {
                // Filled once, from the keys gathered while scanning. From then on it is never
                // empty, and new keys are added one by one.
                if (index.empty()) {
                    for (std::size_t i = 0; i < keys.size(); ++i) {
                        index.emplace(keys[i], i);
                    }
                }
                if (const auto found = index.find(key); found != index.end()) {
                    existing = found->second;
                } else {
                    // The current number of keys is the place the new key is about to take. This
                    // has to copy the key before it is moved into the list below.
                    index.emplace(key, keys.size());
                }
            }
            if (existing) {
                object.m_items[*existing] = std::move(value);
            } else {
                keys.push_back(std::move(key));
                object.m_items.push_back(std::move(value));
            }

            skipWhitespace();
            if (peek() == ',') {
                ++m_position;
                continue;
            }
            expect('}', "expected ',' or '}'");
            return object;
        }
    }

    std::uint32_t parseHex4() {
        if (m_text.size() - m_position < 4) {
            fail("unexpected end of text in an escape");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_position++];
            value <<= 4;
            if (isDigit(c)) {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                // Back onto the bad character, so that the error names its position.
                --m_position;
                fail("invalid \\u escape");
            }
        }
        return value;
    }

    // Called with the position on the backslash; appends the character meant, as UTF-8, and leaves
    // the position after the whole escape, which for a surrogate pair is twelve characters long.
    void parseEscape(std::string& out) {
        ++m_position;
        if (atEnd()) {
            fail("unterminated string");
        }
        const char c = m_text[m_position++];
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return;
        case 'b':
            out.push_back('\b');
            return;
        case 'f':
            out.push_back('\f');
            return;
        case 'n':
            out.push_back('\n');
            return;
        case 'r':
            out.push_back('\r');
            return;
        case 't':
            out.push_back('\t');
            return;
        case 'u':
            break;
        default:
            --m_position;
            fail("invalid escape");
        }
        std::uint32_t codePoint = parseHex4();
        // The second half of a pair cannot come first.
        if (codePoint >= 0xDC00u && codePoint <= 0xDFFFu) {
            fail("unpaired surrogate");
        }
        // The first half of a pair must be followed at once by an escape holding the second half,
        // since a lone half has no valid UTF-8 form.
        if (codePoint >= 0xD800u && codePoint <= 0xDBFFu) {
            if (m_text.substr(m_position, 2) != "\\u") {
                fail("unpaired surrogate");
            }
            m_position += 2;
            const std::uint32_t low = parseHex4();
            if (low < 0xDC00u || low > 0xDFFFu) {
                fail("unpaired surrogate");
            }
            codePoint = 0x10000u + ((codePoint - 0xD800u) << 10) + (low - 0xDC00u);
        }
        appendUtf8(out, codePoint);
    }

    std::string parseString() {
        ++m_position;
        std::string out;
        while (true) {
            if (atEnd()) {
                fail("unterminated string");
            }
            const auto byte = static_cast<unsigned char>(m_text[m_position]);
            if (byte == '"') {
                ++m_position;
                return out;
            }
            if (byte == '\\') {
                parseEscape(out);
            } else if (byte < 0x20u) {
                // Line breaks, tabs and other control characters have to be escaped inside a
                // string.
                fail("control character in a string");
            } else if (byte < 0x80u) {
                out.push_back(static_cast<char>(byte));
                ++m_position;
            } else {
                const std::size_t length = utf8SequenceLength(m_text, m_position);
                if (length == 0) {
                    fail("invalid UTF-8");
                }
                out.append(m_text.substr(m_position, length));
                m_position += length;
            }
        }
    }

    // Checks the grammar by moving over the number, then keeps the text it covered instead of a
    // converted value.
    JsonValue parseNumber() {
        const std::size_t start = m_position;
        if (peek() == '-') {
            ++m_position;
        }
        // A leading zero stands alone: in "01" the number ends after the 0, and the 1 is refused
        // by the caller.
        if (peek() == '0') {
            ++m_position;
        } else if (isDigit(peek()) && peek() != '0') {
            skipDigits();
        } else {
            fail("invalid number");
        }
        if (peek() == '.') {
            ++m_position;
            if (!isDigit(peek())) {
                fail("invalid number");
            }
            skipDigits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_position;
            if (peek() == '+' || peek() == '-') {
                ++m_position;
            }
            if (!isDigit(peek())) {
                fail("invalid number");
            }
            skipDigits();
        }
        const std::string_view text = m_text.substr(start, m_position - start);
        if (!fitsADouble(text)) {
            // Points the error at the number's first character instead of the one after it.
            m_position = start;
            fail("number out of range");
        }
        JsonValue number;
        number.m_type = JsonValue::Type::number;
        // Kept as written, so 1.10 keeps its zero and an integer too long for a double loses no
        // digits.
        number.m_text = std::string(text);
        return number;
    }

    void skipDigits() {
        // Stops at the end of the text too, where peek() gives a character that is no digit.
        while (isDigit(peek())) {
            ++m_position;
        }
    }

    // A view, not a copy: the text must outlive the parser.
    std::string_view m_text;
    // Never beyond the text's size, which the subtraction in parseHex4 relies on.
    std::size_t m_position = 0;
};

JsonValue::JsonValue(bool value)
    : m_type(Type::boolean)
    , m_bool(value) {}

JsonValue::JsonValue(double value)
    : m_type(Type::number) {
    if (!std::isfinite(value)) {
        throw JsonError("JSON cannot hold infinities or NaN");
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // well within the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.assign(buffer, result.ptr);
    // Written as a fraction, so that it reads back as one.
    if (m_text.find_first_of(".eE") == std::string::npos) {
        // 3.0 comes out as "3" and becomes "3.0"; otherwise isInteger() would take it for an
        // integer. Text with an exponent, such as "1e+22", needs no addition.
        m_text.append(".0");
    }
}

// The text is not checked here: malformed UTF-8 is noticed only when the value is dumped.
JsonValue::JsonValue(std::string value)
    : m_type(Type::string)
    , m_text(std::move(value)) {}

JsonValue::JsonValue(std::string_view value)
    : JsonValue(std::string(value)) {}

// A pointer converts to bool more readily than to a string class, so without this overload a
// string literal would become the value true. The pointer must not be null.
JsonValue::JsonValue(const char* value)
    : JsonValue(std::string(value)) {}

JsonValue JsonValue::array() {
    JsonValue value;
    value.m_type = Type::array;
    return value;
}

JsonValue JsonValue::object() {
    JsonValue value;
    value.m_type = Type::object;
    return value;
}

// Throws JsonError when the text is not exactly one valid JSON value, apart from whitespace around
// it.
JsonValue JsonValue::parse(std::string_view text) {
    return JsonValueParser(text).parseDocument();
}

// Throws JsonError if a string or key anywhere in the value is not valid UTF-8; the partial text
// is then discarded.
std::string JsonValue::dump() const {
    std::string out;
    writeValue(out, *this);
    return out;
}

// Judged by how the number is written, not by its value: 1.0 and 1e2 are not integers here, though
// toInt64() gives 1 and 100 for them.
bool JsonValue::isInteger() const {
    return m_type == Type::number && m_text.find_first_of(".eE") == std::string::npos;
}

// Drops any fraction, towards zero. None means either that this is no number or that its integer
// part does not fit int64.
std::optional<std::int64_t> JsonValue::toInt64() const {
    if (m_type != Type::number) {
        return std::nullopt;
    }
    return truncatedInteger(m_text);
}

void JsonValue::push(JsonValue value) {
    if (m_type != Type::array) {
        // A logic_error rather than a JsonError: the mistake lies in the calling code, not in the
        // text that was read.
        throw std::logic_error("JsonValue::push on a value that is not an array");
    }
    m_items.push_back(std::move(value));
}

// Null both for a missing key and for a value that is no object, so callers need not check the
// type first. The pointer leads into this object and must not outlive it.
const JsonValue* JsonValue::find(std::string_view key) const {
    if (m_type != Type::object) {
        return nullptr;
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            return &m_items[i];
        }
    }
    return nullptr;
}

// Replaces the item of a key that is already there, in its old place, and otherwise appends. This
// keeps keys unique, as the parser does.
void JsonValue::set(std::string key, JsonValue value) {
    if (m_type != Type::object) {
        throw std::logic_error("JsonValue::set on a value that is not an object");
    }
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_items[i] = std::move(value);
            return;
        }
    }
    // Both lists grow by one, so that equal places still belong together.
    m_keys.push_back(std::move(key));
    m_items.push_back(std::move(value));
}

} // namespace vesko
