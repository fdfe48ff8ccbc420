#pragma once

#include <nlohmann/json.hpp>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace vesko {

// Key order is kept on write and integers stay distinct from fractions.
using Json = nlohmann::ordered_json;

namespace json {
// A value of a document parsed by simdjson, in which the app reads the agent's state documents
// (json_access.h has the reads, parsed_json.h the parsing).
using Element = simdjson::dom::element;
} // namespace json

} // namespace vesko
