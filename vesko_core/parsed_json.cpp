#include "parsed_json.h"

#include "framing.h"
#include "json_access.h"

#include <cstring>
#include <string>

namespace vesko {

static_assert(framePadding >= simdjson::SIMDJSON_PADDING, "frame payloads must carry simdjson's padding");

struct ParsedJson::Node {
    std::shared_ptr<const simdjson::dom::document> document;
    json::Element value;
};

namespace {

// One parser for the thread, holding documents to the depth limit; each document gets its own storage,
// so that it can outlive the next parse.
simdjson::dom::parser& parser() {
    thread_local simdjson::dom::parser instance = [] {
        simdjson::dom::parser made;
        if (made.allocate(64 * 1024, maxJsonDepth) != simdjson::SUCCESS) {
            throw std::bad_alloc();
        }
        return made;
    }();
    return instance;
}

std::string paddedCopy(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + framePadding);
    copy.assign(text);
    return copy;
}

Json convert(const json::Element& value) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::ARRAY: {
        Json array = Json::array();
        for (const json::Element element : json::arrayOf(value)) {
            array.push_back(convert(element));
        }
        return array;
    }
    case Type::OBJECT: {
        Json object = Json::object();
        for (const simdjson::dom::key_value_pair field : json::objectOf(value)) {
            // A repeated key keeps its first position and its last value, as when nlohmann parses.
            object[std::string(field.key)] = convert(field.value);
        }
        return object;
    }
    case Type::INT64: {
        // nlohmann's parser makes every non-negative integer unsigned.
        const std::int64_t n = value.get_int64().value_unsafe();
        return n >= 0 ? Json(static_cast<std::uint64_t>(n)) : Json(n);
    }
    case Type::UINT64:
        return Json(value.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return Json(value.get_double().value_unsafe());
    case Type::STRING:
        return Json(std::string(value.get_string().value_unsafe()));
    case Type::BOOL:
        return Json(value.get_bool().value_unsafe());
    case Type::NULL_VALUE:
        break;
    }
    return Json();
}

} // namespace

ParsedJson::ParsedJson() {
    static const ParsedJson null = parse("null");
    m_node = null.m_node;
}

ParsedJson::ParsedJson(std::shared_ptr<const Node> node)
    : m_node(std::move(node)) {}

ParsedJson ParsedJson::parse(std::string_view text) {
    const std::string copy = paddedCopy(text);
    return parsePadded(copy);
}

ParsedJson ParsedJson::parsePadded(std::string_view payload) {
    return parseText(payload, true);
}

ParsedJson ParsedJson::parseText(std::string_view payload, bool allowRewrite) {
    payload = withoutByteOrderMark(payload);
    auto document = std::make_shared<simdjson::dom::document>();
    json::Element root;
    const simdjson::error_code error =
        parser().parse_into_document(*document, payload.data(), payload.size(), false).get(root);
    if (error == simdjson::NUMBER_ERROR && allowRewrite) {
        // simdjson refuses integers beyond 64 bits, which nlohmann reads as fractions. Such text is parsed
        // by nlohmann's rules and read again in its written form, where they are fractions.
        const std::string rewritten = paddedCopy(parseJson(payload).dump());
        return parseText(rewritten, false);
    }
    if (error != simdjson::SUCCESS) {
        throw JsonError(std::string(simdjson::error_message(error)));
    }
    return ParsedJson(std::make_shared<const Node>(Node{std::move(document), root}));
}

std::string_view ParsedJson::withoutByteOrderMark(std::string_view text) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    return text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text;
}

const json::Element& ParsedJson::value() const {
    return m_node->value;
}

ParsedJson ParsedJson::sharing(const json::Element& value) const {
    return ParsedJson(std::make_shared<const Node>(Node{m_node->document, value}));
}

bool ParsedJson::isObject() const {
    return m_node->value.is_object();
}

Json ParsedJson::toJson() const {
    return convert(m_node->value);
}

} // namespace vesko
