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

// Strict JSON in UTF-8: one value with optional surrounding whitespace, no number beyond a double, no
// deeper nesting than maxJsonDepth. A repeated object key keeps its first position and its last value.
// Throws JsonError. Header-only, so that the Safari bridge reads JSON by the same rules.
inline Json parseJson(std::string_view text) {
    const auto limitDepth = [](int depth, Json::parse_event_t event, Json&) {
        // `depth` counts the arrays and objects around the one that starts.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= maxJsonDepth) {
            throw JsonError("JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels");
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), limitDepth);
    } catch (const Json::exception& error) {
        // A syntax error, invalid UTF-8, or a number too large for a double (an out-of-range error).
        throw JsonError(error.what());
    }
}

namespace json {
// A value of a document parsed by simdjson, in which the app reads the agent's state documents
// (json_access.h defines it and has the reads, parsed_json.h the parsing).
class Element;
} // namespace json

} // namespace vesko
