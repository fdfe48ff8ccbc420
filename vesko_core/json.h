#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vesko {

// Key order is kept on write and integers stay distinct from fractions.
using Json = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused while a document is parsed. Copying, comparing
// and writing a tree recurse once per level, so without a limit a few hundred kilobytes of brackets from
// outside would exhaust the stack. Every reader of outside JSON holds documents to this depth.
inline constexpr int maxJsonDepth = 512;

// Text that is not strict JSON, or nested deeper than maxJsonDepth.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether arrays and objects in `text` nest deeper than `limit`, counted in one pass over the bytes
// (brackets inside strings do not count). The count is exact for every text a JSON parser accepts; on
// other text it may be anything, and the parse refuses that text anyway. It ends at a NUL byte outside a
// string, where nlohmann's parser takes the text to end.
inline bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The escaped byte, a quote among them, is part of the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        case '\0':
            return false;
        default:
            break;
        }
    }
    return false;
}

// Strict JSON in UTF-8: one value with optional surrounding whitespace, no number beyond a double, no
// deeper nesting than maxJsonDepth. A repeated object key keeps its first position and its last value.
// Throws JsonError. Header-only, so that the Safari bridge reads JSON by the same rules.
inline Json parseJson(std::string_view text) {
    // The depth is checked before parsing rather than through nlohmann's parser callback, which slows
    // every value of the parse down.
    if (nestsDeeperThan(text, maxJsonDepth)) {
        throw JsonError("JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels");
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        // A syntax error, invalid UTF-8, or a number too large for a double (an out-of-range error).
        throw JsonError(error.what());
    }
}

} // namespace vesko

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace vesko::json {
// A value of a document parsed by simdjson's DOM parser, in which the app reads the agent's state
// documents (parsed_json.h parses them, json_access.h has the reads).
using Element = simdjson::dom::element;
} // namespace vesko::json
