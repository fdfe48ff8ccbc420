#pragma once

#include <nlohmann/json.hpp>

namespace vesko {

// Key order is kept on write and integers stay distinct from fractions.
using Json = nlohmann::ordered_json;

} // namespace vesko
