#include "parsed_json.h"

#include "framing.h"
#include "json_access.h"

#include <cstring>
#include <memory>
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

// A parsed document's storage is kept for the thread's next parse. A state arrives while the previous
// one is alive and is adopted in its place, so one spare serves every arrival, which then neither
// allocates nor frees its tape (eight bytes per byte of text) and string buffer. The storage of texts
// larger than this is not kept: it covers the states of a few hundred profiles while holding at most
// about a megabyte per thread once the app is idle.
// Under AddressSanitizer nothing is kept, so that a read of a released document fails there instead of
// reading the next one.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t keptCapacity = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t keptCapacity = 0;
#else
constexpr std::size_t keptCapacity = 128 * 1024;
#endif
#else
constexpr std::size_t keptCapacity = 128 * 1024;
#endif

using DocumentStorage = std::unique_ptr<simdjson::dom::document>;

// Set once the thread's spare is gone, for documents released while the thread ends (or after, for
// static ones); trivially destructible, so it can be read then.
thread_local bool t_spareGone = false;

class SpareDocument {
public:
    ~SpareDocument() { t_spareGone = true; }

    DocumentStorage take() { return std::move(m_storage); }
    void keep(DocumentStorage storage) {
        if (!m_storage && storage->capacity() <= keptCapacity) {
            m_storage = std::move(storage);
        }
    }

private:
    DocumentStorage m_storage;
};

SpareDocument& spare() {
    thread_local SpareDocument instance;
    return instance;
}

DocumentStorage documentStorage() {
    DocumentStorage storage = t_spareGone ? nullptr : spare().take();
    return storage ? std::move(storage) : std::make_unique<simdjson::dom::document>();
}

void releaseDocument(simdjson::dom::document* document) {
    DocumentStorage storage(document);
    if (!t_spareGone) {
        spare().keep(std::move(storage));
    }
}

std::string paddedCopy(std::string_view text) {
    std::string copy;
    copy.reserve(text.size() + framePadding);
    copy.assign(text);
    return copy;
}

Json convert(const json::Element& value) {
    using Kind = json::Element::Kind;
    switch (value.kind()) {
    case Kind::array: {
        Json array = Json::array();
        json::forEachElement(
            value, [&](std::size_t, const json::Element& element) { array.push_back(convert(element)); });
        return array;
    }
    case Kind::object: {
        Json object = Json::object();
        json::forEachMember(value, [&](std::size_t, std::string_view key, const json::Element& member) {
            // A repeated key keeps its first position and its last value, as when nlohmann parses.
            object[std::string(key)] = convert(member);
        });
        return object;
    }
    case Kind::integer: {
        // nlohmann's parser makes every non-negative integer unsigned.
        const std::int64_t n = value.integer();
        return n >= 0 ? Json(static_cast<std::uint64_t>(n)) : Json(n);
    }
    case Kind::unsignedInteger:
        return Json(value.unsignedInteger());
    case Kind::fraction:
        return Json(value.fraction());
    case Kind::string:
        return Json(std::string(value.text()));
    case Kind::trueValue:
        return Json(true);
    case Kind::falseValue:
        return Json(false);
    case Kind::null:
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
    DocumentStorage storage = documentStorage();
    const simdjson::error_code error =
        parser().parse_into_document(*storage, payload.data(), payload.size(), false).error();
    const std::shared_ptr<const simdjson::dom::document> document(storage.release(), releaseDocument);
    if (error == simdjson::NUMBER_ERROR && allowRewrite) {
        // simdjson refuses integers beyond 64 bits, which nlohmann reads as fractions. Such text is parsed
        // by nlohmann's rules and read again in its written form, where they are fractions.
        const std::string rewritten = paddedCopy(parseJson(payload).dump());
        return parseText(rewritten, false);
    }
    if (error != simdjson::SUCCESS) {
        throw JsonError(std::string(simdjson::error_message(error)));
    }
    const json::Element root(*document);
    return ParsedJson(std::make_shared<const Node>(Node{document, root}));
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

Json ParsedJson::toJson() const {
    return convert(m_node->value);
}

} // namespace vesko
