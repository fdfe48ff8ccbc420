#pragma once

#include "json.h"

#include <memory>
#include <string_view>

namespace vesko {

// A JSON value parsed by simdjson, with the whole document it belongs to kept alive. Immutable: copies
// share the document, so a parsed state is handed on and adopted without copying, and released without
// walking its tree. Reads go through json_access.h and json_fields.h, whose rules are nlohmann's.
class ParsedJson {
public:
    // Parses strict UTF-8 JSON text nested at most maxJsonDepth deep, accepting what nlohmann's parser
    // accepts: a leading byte order mark is skipped and an integer beyond 64 bits reads as a fraction.
    // Throws JsonError for anything else.
    static ParsedJson parse(std::string_view text);
    // The same without copying the text: `payload` must be followed by framePadding readable bytes, as
    // the frame decoder's payloads are.
    static ParsedJson parsePadded(std::string_view payload);

    // The text without a leading UTF-8 byte order mark, which nlohmann's parser skips.
    static std::string_view withoutByteOrderMark(std::string_view text);

    // null.
    ParsedJson();

    const json::Element& value() const;
    // Another value of the same document, which it keeps alive.
    ParsedJson sharing(const json::Element& value) const;

    bool isObject() const;
    // The same value written alike, member order included: a cheap test that nothing changed, which
    // reads a reordered object as changed.
    bool sameAs(const ParsedJson& other) const;
    // A converted copy, for callers that work on nlohmann values.
    Json toJson() const;

private:
    struct Node;
    explicit ParsedJson(std::shared_ptr<const Node> node);
    static ParsedJson parseText(std::string_view payload, bool allowRewrite);

    std::shared_ptr<const Node> m_node;
};

} // namespace vesko
