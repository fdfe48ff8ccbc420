#pragma once

// The app's parse of a state document next to nlohmann's rules, which it must follow: both accept the
// same texts and read the same values. Shared by the state-document fuzz target and the test that runs
// its corpus.

#include "vesko_core/parsed_json.h"

#include <optional>
#include <string>
#include <string_view>

namespace vesko {

struct ParseComparison {
    // The app's parse, when it accepted the text.
    std::optional<ParsedJson> document;
    // How the two differ; empty when they agree.
    std::string difference;
};

ParseComparison compareParses(std::string_view text);

} // namespace vesko
