#include "parsed_json.h"

#include "framing.h"
#include "json_access.h"

#include <memory>
#include <string>

namespace vesko {

static_assert(framePadding >= simdjson::SIMDJSON_PADDING, "frame payloads must carry simdjson's padding");

struct ParsedJson::Node {
    std::shared_ptr<const simdjson::dom::document> document;
    json::Element value;
};

namespace {

simdjson::dom::parser parserTo(std::size_t maxDepth) {
    simdjson::dom::parser made;
    if (made.allocate(64 * 1024, maxDepth) != simdjson::SUCCESS) {
        throw std::bad_alloc();
    }
    return made;
}

// One parser for the thread, holding documents to the depth limit; each document gets its own storage,
// so that it can outlive the next parse.
simdjson::dom::parser& parser() {
    thread_local simdjson::dom::parser instance = parserTo(maxJsonDepth);
    return instance;
}

// simdjson refuses a level at its depth limit, but does not count an empty array or object as a level:
// with the limit at maxJsonDepth it takes text nested that deep only when the innermost values there are
// empty. The rare text it refuses as too deep is therefore counted exactly, and when it is not deeper
// than maxJsonDepth, parsed again by this parser, which allows one level more.
simdjson::dom::parser& deeperParser() {
    thread_local simdjson::dom::parser instance = parserTo(maxJsonDepth + 1);
    return instance;
}

simdjson::error_code parseInto(simdjson::dom::document& document, std::string_view payload,
                               simdjson::dom::element& root) {
    const simdjson::error_code error =
        parser().parse_into_document(document, payload.data(), payload.size(), false).get(root);
    if (error == simdjson::DEPTH_ERROR && !nestsDeeperThan(payload, maxJsonDepth)) {
        return deeperParser().parse_into_document(document, payload.data(), payload.size(), false).get(root);
    }
    return error;
}

std::string paddedCopy(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + framePadding);
    copy.assign(text);
    return copy;
}

bool sameValue(const json::Element& a, const json::Element& b) {
    using Type = json::ElementType;
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array left = a.get_array().value_unsafe();
        const simdjson::dom::array right = b.get_array().value_unsafe();
        auto l = left.begin();
        auto r = right.begin();
        for (; l != left.end() && r != right.end(); ++l, ++r) {
            if (!sameValue(*l, *r)) {
                return false;
            }
        }
        return l == left.end() && r == right.end();
    }
    case Type::OBJECT: {
        const simdjson::dom::object left = a.get_object().value_unsafe();
        const simdjson::dom::object right = b.get_object().value_unsafe();
        auto l = left.begin();
        auto r = right.begin();
        for (; l != left.end() && r != right.end(); ++l, ++r) {
            if (l.key() != r.key() || !sameValue(l.value(), r.value())) {
                return false;
            }
        }
        return l == left.end() && r == right.end();
    }
    case Type::STRING:
        return a.get_string().value_unsafe() == b.get_string().value_unsafe();
    case Type::INT64:
        return a.get_int64().value_unsafe() == b.get_int64().value_unsafe();
    case Type::UINT64:
        return a.get_uint64().value_unsafe() == b.get_uint64().value_unsafe();
    case Type::DOUBLE:
        return a.get_double().value_unsafe() == b.get_double().value_unsafe();
    case Type::BOOL:
        return a.get_bool().value_unsafe() == b.get_bool().value_unsafe();
    case Type::NULL_VALUE:
        return true;
    }
    return false;
}

Json convert(const json::Element& value) {
    using Type = json::ElementType;
    switch (value.type()) {
    case Type::ARRAY: {
        Json array = Json::array();
        json::forEachElement(
            value, [&](std::size_t, const json::Element& element) { array.push_back(convert(element)); });
        return array;
    }
    case Type::OBJECT: {
        Json object = Json::object();
        json::forEachMember(value, [&](std::size_t, std::string_view key, const json::Element& member) {
            // A repeated key keeps its first position and its last value, as when nlohmann parses.
            object[std::string(key)] = convert(member);
        });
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
        return Json(std::string(json::text(value)));
    case Type::BOOL:
        return Json(json::boolean(value));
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
    simdjson::dom::element root;
    const simdjson::error_code error = parseInto(*document, payload, root);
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
    return json::isObject(m_node->value);
}

bool ParsedJson::sameAs(const ParsedJson& other) const {
    return sameValue(m_node->value, other.m_node->value);
}

Json ParsedJson::toJson() const {
    return convert(m_node->value);
}

} // namespace vesko
