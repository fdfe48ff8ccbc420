#include "parse_comparison.h"

namespace vesko {

namespace {

std::optional<Json> nlohmannParse(std::string_view text) {
    try {
        return parseJson(text);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<ParsedJson> appParse(std::string_view text) {
    try {
        return ParsedJson::parse(text);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::string shown(const std::optional<Json>& value) {
    return value ? value->dump() : "refused";
}

} // namespace

ParseComparison compareParses(std::string_view text) {
    const std::optional<Json> expected = nlohmannParse(text);
    ParseComparison comparison{appParse(text), {}};
    const auto differs = [&](const std::optional<Json>& read) {
        if (read.has_value() != expected.has_value() || (read && read->dump() != expected->dump())) {
            comparison.difference = "nlohmann: " + shown(expected) + "; simdjson: " + shown(read);
        }
    };
    // One difference is known: nlohmann's parser takes a NUL byte outside a string for the end of the
    // text and ignores what follows, where simdjson refuses the text. Then the text before the NUL must
    // read alike.
    if (expected && !comparison.document && text.find('\0') != text.npos) {
        const std::optional<ParsedJson> head = appParse(text.substr(0, text.find('\0')));
        differs(head ? std::optional<Json>(head->toJson()) : std::nullopt);
        return comparison;
    }
    differs(comparison.document ? std::optional<Json>(comparison.document->toJson()) : std::nullopt);
    return comparison;
}

} // namespace vesko
